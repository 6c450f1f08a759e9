#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hexedit {

// Undo and redo of overwrites in a byte buffer whose length never changes.
//
// Each step keeps only the bytes that are not in the buffer right now: before an undo these are
// the bytes the step replaced, after it the bytes it wrote. Undo and redo swap them with the
// buffer, so one copy serves both directions. A step costs its 8-byte record plus one byte per
// byte changed: 9 bytes for a typed byte. The oldest steps are dropped when either bound is
// passed, so the history never holds more than kMaxSteps steps or kMaxBytes bytes.
class EditHistory {
  public:
    static constexpr size_t kMaxSteps = 100000;
    // 16 bytes per step on average at the step bound.
    static constexpr size_t kMaxBytes = 16 * kMaxSteps;

    struct Range {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    // Records a step that is about to overwrite `length` bytes at `offset`; `before` holds the
    // bytes there now. Drops the redo steps. A step larger than the byte bound is not kept
    // and clears the history, since older steps could no longer be undone in order.
    void Record(uint32_t offset, const uint8_t* before, uint32_t length);

    bool CanUndo() const { return cursor_ > head_; }
    bool CanRedo() const { return cursor_ < steps_.size(); }
    // Swaps the last step's bytes back into data (of dataLength bytes); returns the range
    // changed, or a zero-length range when there is nothing to undo.
    Range Undo(uint8_t* data, uint32_t dataLength);
    Range Redo(uint8_t* data, uint32_t dataLength);
    void Clear();

    size_t StepCount() const { return steps_.size() - head_; }
    size_t UndoCount() const { return cursor_ - head_; }
    // Bytes the steps hold: records and saved bytes.
    size_t StoredBytes() const { return StepCount() * sizeof(Step) + (bytes_.size() - byteHead_); }
    // Bytes the history has allocated, room for further steps included.
    size_t AllocatedBytes() const { return steps_.capacity() * sizeof(Step) + bytes_.capacity(); }

  private:
    struct Step {
        uint32_t offset;
        uint32_t length;
    };
    static_assert(sizeof(Step) == 8);

    void DropRedo();
    void DropOldest();
    // Exchanges a step's saved bytes with the buffer's; false when they no longer fit it.
    bool Swap(const Step& step, size_t bytePos, uint8_t* data, uint32_t dataLength);
    void Compact();

    // Live steps are steps_[head_, size); the bytes of step i follow those of step i - 1.
    std::vector<Step> steps_;
    std::vector<uint8_t> bytes_;
    size_t head_ = 0;
    size_t byteHead_ = 0;
    // steps_[head_, cursor_) can be undone, steps_[cursor_, size) redone.
    size_t cursor_ = 0;
    // Where the bytes of steps_[cursor_] start.
    size_t byteCursor_ = 0;
};

}  // namespace hexedit
