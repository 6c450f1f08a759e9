/*
 * Timeline keeps a mutex-guarded list of events, each stamped with the clock's ticks since the
 * timeline was made. RecordingClock and RecordingDevice pass every call on to the clock or device
 * they wrap and add an entry for it. A run of successful byte reads is merged into one "read N"
 * entry, which any other entry ends. Line settings get one entry, written when RTS is set, using
 * the baud and DTR remembered from the calls before it.
 */
#include "tests/support/RecordingLine.h"

#include <cstdio>

namespace testsupport {

void Timeline::Add(const std::string& what) {
    std::lock_guard<std::mutex> guard(lock_);
    // Ends any run of reads, so that read, read, sleep 10, read is logged as "read 2", "sleep 10",
    // "read 1".
    reading_ = false;
    events_.push_back({clock_.GetTickCount() - start_, what});
}

void Timeline::AddByteRead() {
    std::lock_guard<std::mutex> guard(lock_);
    // The first byte of a run adds an entry stamped with its own time; the bytes after it only
    // rename that entry.
    if (!reading_) {
        events_.push_back({clock_.GetTickCount() - start_, ""});
        readCount_ = 0;
        reading_ = true;
    }
    events_.back().what = "read " + std::to_string(++readCount_);
}

std::vector<Timeline::Event> Timeline::Events() const {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

void RecordingClock::Sleep(uint32_t ms) {
    // A zero sleep is passed on but not logged.
    if (timeline_ && ms > 0) timeline_->Add("sleep " + std::to_string(ms));
    inner_.Sleep(ms);
}

bool RecordingDevice::Open(const std::string& deviceName) {
    const bool ok = inner_->Open(deviceName);
    timeline_.Add(ok ? "open" : "open refused");
    // A refused open counts as closed, so a later Close neither runs onClose_ nor logs "close".
    closed_ = !ok;
    return ok;
}

int RecordingDevice::ReadByte(uint8_t& byte) {
    const int got = inner_->ReadByte(byte);
    if (got > 0) {
        timeline_.AddByteRead();
    } else {
        timeline_.Add(got == 0 ? "read nothing" : "read failed");
    }
    return got;
}

int32_t RecordingDevice::Write(const uint8_t* data, int32_t count, uint32_t timeoutMs) {
    std::string text = "write";
    for (int32_t i = 0; i < count; ++i) {
        char hex[4];
        // The four bytes hold a space, two hex digits and the terminator, so bytes 0x1B 0x05 log
        // as "write 1B 05", before the write is tried.
        std::snprintf(hex, sizeof hex, " %02X", data[i]);
        text += hex;
    }
    timeline_.Add(text);
    return inner_->Write(data, count, timeoutMs);
}

bool RecordingDevice::SetBaud(uint32_t baud) {
    baud_ = baud;
    return inner_->SetBaud(baud);
}

bool RecordingDevice::SetDtr(bool on) {
    dtr_ = on;
    return inner_->SetDtr(on);
}

bool RecordingDevice::SetRts(bool on) {
    timeline_.Add("line " + std::to_string(baud_) + " dtr " + std::to_string(dtr_) + " rts " +
                  std::to_string(on));
    return inner_->SetRts(on);
}

bool RecordingDevice::Close() {
    // A second Close is passed on without an entry; onClose_ runs first, so whatever it logs comes
    // before "close".
    if (closed_) return inner_->Close();
    closed_ = true;
    if (onClose_) onClose_();
    timeline_.Add("close");
    return inner_->Close();
}

}  // namespace testsupport
