#include "hexedit/EditHistory.h"

#include <algorithm>
#include <utility>

namespace hexedit {

namespace {

// Dropped steps leave the front of the vectors in batches of this many, so the room they
// keep is small and the cost of moving the rest is spread over as many new steps.
constexpr size_t kCompactSteps = 4096;

// Grows a vector by a quarter at a time instead of doubling it, so that the room kept for
// further steps stays small beside the steps themselves.
template <class V>
void Reserve(V& v, size_t extra) {
    if (v.size() + extra <= v.capacity()) return;
    v.reserve(v.size() + extra + v.size() / 4);
}

}  // namespace

void EditHistory::Record(uint32_t offset, const uint8_t* before, uint32_t length) {
    if (length == 0 || before == nullptr) return;
    DropRedo();
    if (size_t{length} + sizeof(Step) > kMaxBytes) {
        Clear();
        return;
    }
    Reserve(steps_, 1);
    Reserve(bytes_, length);
    steps_.push_back(Step{offset, length});
    bytes_.insert(bytes_.end(), before, before + length);
    cursor_ = steps_.size();
    byteCursor_ = bytes_.size();
    while (StepCount() > kMaxSteps || StoredBytes() > kMaxBytes) DropOldest();
    Compact();
}

EditHistory::Range EditHistory::Undo(uint8_t* data, uint32_t dataLength) {
    if (!CanUndo()) return {};
    const Step step = steps_[cursor_ - 1];
    const size_t pos = byteCursor_ - step.length;
    if (!Swap(step, pos, data, dataLength)) {
        Clear();
        return {};
    }
    --cursor_;
    byteCursor_ = pos;
    return {step.offset, step.length};
}

EditHistory::Range EditHistory::Redo(uint8_t* data, uint32_t dataLength) {
    if (!CanRedo()) return {};
    const Step step = steps_[cursor_];
    if (!Swap(step, byteCursor_, data, dataLength)) {
        Clear();
        return {};
    }
    ++cursor_;
    byteCursor_ += step.length;
    return {step.offset, step.length};
}

void EditHistory::Clear() {
    steps_.clear();
    bytes_.clear();
    steps_.shrink_to_fit();
    bytes_.shrink_to_fit();
    head_ = byteHead_ = cursor_ = byteCursor_ = 0;
}

void EditHistory::DropRedo() {
    steps_.resize(cursor_);
    bytes_.resize(byteCursor_);
}

void EditHistory::DropOldest() {
    byteHead_ += steps_[head_].length;
    ++head_;
}

bool EditHistory::Swap(const Step& step, size_t bytePos, uint8_t* data, uint32_t dataLength) {
    if (data == nullptr || step.offset >= dataLength || step.length > dataLength - step.offset)
        return false;
    std::swap_ranges(data + step.offset, data + step.offset + step.length,
                     bytes_.begin() + static_cast<std::ptrdiff_t>(bytePos));
    return true;
}

void EditHistory::Compact() {
    if (head_ < kCompactSteps) return;
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(head_));
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(byteHead_));
    cursor_ -= head_;
    byteCursor_ -= byteHead_;
    head_ = byteHead_ = 0;
}

}  // namespace hexedit
