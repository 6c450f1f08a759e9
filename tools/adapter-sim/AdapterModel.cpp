/*
 * Simulates the programming adapter as a state machine driven by the caller's clock. Host bytes
 * enter through HostByte, which either feeds the write stream or grows command_ until Command
 * matches one of five byte sequences and queues the reply bytes in out_. Each outgoing byte
 * carries a due time, and Take releases a byte only once NextDue says it is due; with nothing
 * queued it produces the ready byte, paced by drainedSinceUs_ (kept by HostPending) and by the
 * busy timeout. Faults alter replies, shorten the read stream, corrupt or drop echoes, or make the
 * adapter vanish.
 */
#include "tools/adapter-sim/AdapterModel.h"

#include <algorithm>

namespace adaptersim {

namespace {
const std::vector<uint8_t> kWpoCommand = {0xFF, 0xAA, 0x91, 0x08, 0xF7, 0x00, 0xFF};
const std::vector<uint8_t> kHelloCommand = {0xFF, 0xAA, 0x85};
const std::vector<uint8_t> kConfirmCommand = {'*', 'C'};
const std::vector<uint8_t> kReadCommand = {'*', 'R'};
const std::vector<uint8_t> kWriteCommand = {'*', 'W'};
const std::vector<const std::vector<uint8_t>*> kCommands = {
    &kWpoCommand, &kHelloCommand, &kConfirmCommand, &kReadCommand, &kWriteCommand};
constexpr size_t kBlockSize = 16;

bool StartsWith(const std::vector<uint8_t>& whole, const std::vector<uint8_t>& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}
}  // namespace

// An erased EEPROM reads as all 0xFF.
AdapterModel::AdapterModel(Faults faults, Timing timing) : faults_(faults), timing_(timing) {
    eeprom_.fill(0xFF);
}

void AdapterModel::Reset(uint64_t nowUs) {
    out_.clear();
    command_.clear();
    mode_ = Mode::Commands;
    writeIndex_ = 0;
    busy_ = false;
    // The ready-byte gap restarts only when the host holds nothing unread; while it holds a byte
    // the empty value stays, so no ready byte is planned.
    if (drainedSinceUs_) drainedSinceUs_ = nowUs;
}

void AdapterModel::PowerOn(uint64_t nowUs) {
    Reset(nowUs);
    // Unlike Reset, this always sets the drain moment, so the first ready byte comes readyGapUs
    // after nowUs.
    drainedSinceUs_ = nowUs;
}

void AdapterModel::SetDtr(bool on, uint64_t nowUs) {
    // Only a falling edge resets, and not once the adapter has vanished.
    if (dtr_ && !on && !disconnected_) Reset(nowUs);
    dtr_ = on;
}

void AdapterModel::SetTargetPresent(bool present, uint64_t nowUs) {
    if (present && !targetPresent_) PowerOn(nowUs);
    if (!present) Reset(nowUs);
    targetPresent_ = present;
}

void AdapterModel::HostPending(size_t count, uint64_t nowUs) {
    if (count > 0) {
        // The drain moment is taken from the first report of zero, so repeated zero reports do not
        // push the next ready byte later.
        drainedSinceUs_.reset();
    } else if (!drainedSinceUs_) {
        drainedSinceUs_ = nowUs;
    }
}

bool AdapterModel::Busy(uint64_t nowUs) const {
    // For example, with the default 800000 µs timeout and the last host byte at 1000000, busy ends
    // at 1800000, but only once out_ is empty.
    return busy_ && (!out_.empty() || nowUs < lastHostUs_ + timing_.busyTimeoutUs);
}

void AdapterModel::Answer(Reply reply, const std::vector<uint8_t>& good, uint64_t nowUs) {
    switch (reply) {
        case Reply::Ok:
            for (uint8_t b : good) Send(b, nowUs);
            break;
        case Reply::Wrong:
            // Each byte is inverted, e.g. B1 becomes 4E.
            for (uint8_t b : good) Send(static_cast<uint8_t>(b ^ 0xFF), nowUs);
            break;
        case Reply::Swapped:
            for (auto it = good.rbegin(); it != good.rend(); ++it) Send(*it, nowUs);
            break;
        case Reply::Missing:
            break;
    }
}

void AdapterModel::Command(uint64_t nowUs) {
    // Drop leading bytes until what is left can still become a command.
    for (;;) {
        bool prefix = false;
        for (const auto* c : kCommands) {
            if (StartsWith(*c, command_)) prefix = true;
        }
        if (prefix || command_.empty()) break;
        command_.erase(command_.begin());
    }
    if (command_ == kWpoCommand) {
        Answer(faults_.wpoReply, {kWpoReply}, nowUs);
    } else if (command_ == kHelloCommand) {
        Answer(faults_.helloReply, {kHelloReply}, nowUs);
    } else if (command_ == kConfirmCommand) {
        Answer(faults_.confirmReply, {kConfirmReply[0], kConfirmReply[1]}, nowUs);
    } else if (command_ == kReadCommand) {
        size_t count = kEepromSize;
        if (faults_.stallReadAtBlock >= 0) {
            // For example, stallReadAtBlock 3 sends 48 bytes; a block past the end leaves all 512.
            count = std::min(count, static_cast<size_t>(faults_.stallReadAtBlock) * kBlockSize);
        }
        bool vanish = false;
        if (faults_.disconnectAtByte >= 0 &&
            static_cast<size_t>(faults_.disconnectAtByte) < count) {
            count = static_cast<size_t>(faults_.disconnectAtByte);
            vanish = true;
        }
        // All bytes share the due time nowUs; the caller paces them on the line.
        for (size_t i = 0; i < count; ++i) Send(eeprom_[i], nowUs);
        // A marker behind the last byte sent: Take turns it into disconnection once the bytes
        // before it have gone, e.g. disconnectAtByte 100 sends bytes 0 to 99.
        if (vanish) out_.push_back({0, nowUs, true});
    } else if (command_ == kWriteCommand) {
        mode_ = Mode::Writing;
        writeIndex_ = 0;
        ++writesStarted_;
    } else {
        // A prefix of a command: keep the bytes and wait for more.
        return;  // not complete yet
    }
    command_.clear();
}

void AdapterModel::WriteByte(uint8_t byte, uint64_t nowUs) {
    const int index = static_cast<int>(writeIndex_);
    // The fault strikes before the byte is stored, so bytes 0 to N-1 are kept and any unsent
    // echoes are dropped.
    if (index == faults_.disconnectAtByte) {
        disconnected_ = true;
        out_.clear();
        return;
    }
    uint8_t stored = index == faults_.wrongEchoAtByte ? static_cast<uint8_t>(byte ^ 0xFF) : byte;
    if (eeprom_[writeIndex_] != stored) changed_ = true;
    eeprom_[writeIndex_] = stored;
    // The echo becomes due writeTimeUs later.
    if (index != faults_.noEchoAtByte) Send(stored, nowUs + faults_.writeTimeUs);
    if (++writeIndex_ == kEepromSize) {
        mode_ = Mode::Commands;
        writeIndex_ = 0;
        writeComplete_ = true;
    }
}

void AdapterModel::HostByte(uint8_t byte, uint64_t nowUs) {
    if (faults_.silent || disconnected_ || !targetPresent_) return;
    // A host quiet for long has given up on whatever was under way.
    if (busy_ && !Busy(nowUs)) {
        command_.clear();
        mode_ = Mode::Commands;
        writeIndex_ = 0;
    }
    busy_ = true;
    lastHostUs_ = nowUs;
    if (mode_ == Mode::Writing) {
        WriteByte(byte, nowUs);
        return;
    }
    command_.push_back(byte);
    Command(nowUs);
}

std::optional<uint64_t> AdapterModel::NextDue(uint64_t nowUs) {
    if (disconnected_ || faults_.silent || !targetPresent_) return std::nullopt;
    if (!out_.empty()) return out_.front().dueUs;
    if (Busy(nowUs)) {
        // The ready byte can come once the command has timed out, unless the host sends.
        if (!drainedSinceUs_) return std::nullopt;
        // For example, last host byte at 1000000 and drained since 1200000 with the defaults give
        // max(1800000, 1200000) + 200000 = 2000000.
        return std::max(lastHostUs_ + timing_.busyTimeoutUs, *drainedSinceUs_) + timing_.readyGapUs;
    }
    // Due now on every call, so ready bytes follow each other as fast as the caller paces the
    // line.
    if (faults_.neverQuiet) return nowUs;
    if (!drainedSinceUs_) return std::nullopt;
    uint64_t from = *drainedSinceUs_;
    // A command whose busy time has run out counts the gap from when it ran out.
    if (busy_) from = std::max(from, lastHostUs_ + timing_.busyTimeoutUs);
    return from + timing_.readyGapUs;
}

bool AdapterModel::Take(uint64_t nowUs, uint8_t& byte) {
    std::optional<uint64_t> due = NextDue(nowUs);
    if (!due || *due > nowUs) return false;
    if (!out_.empty()) {
        Out next = out_.front();
        out_.pop_front();
        if (next.disconnect) {
            disconnected_ = true;
            out_.clear();
            return false;
        }
        byte = next.byte;
    } else {
        byte = kReadyByte;
        // The first ready byte after the busy timeout ends the command and drops any partial
        // input.
        if (busy_ && !Busy(nowUs)) {
            busy_ = false;
            command_.clear();
            mode_ = Mode::Commands;
        }
    }
    // The host now holds a byte of ours until HostPending reports zero again.
    drainedSinceUs_.reset();
    return true;
}

}  // namespace adaptersim
