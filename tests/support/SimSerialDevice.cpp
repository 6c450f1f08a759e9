/*
 * SimSerialDevice objects are thin handles onto one SimLine: a handle that is not open fails its
 * calls, and failures set the code LastError returns. SimLine keeps two queues of bytes in flight,
 * each byte carrying the microsecond at which it arrives. Pump moves the AdapterModel forward in
 * virtual time, handing it host bytes at their arrival and taking its output whenever the line
 * towards the host is free. Every line operation first pumps up to the clock's current time. Of
 * these operations, only ReadByte moves the clock, by waiting until the next byte arrives or the
 * read timeout runs out.
 */
#include "tests/support/SimSerialDevice.h"

#include <algorithm>

namespace adaptersim {

namespace {

constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorGenFailure = 31;

class SimSerialDevice : public devlink::SerialDevice {
  public:
    explicit SimSerialDevice(SimLine& line) : line_(line) {}
    // A destroyed handle releases the line if it held it.
    ~SimSerialDevice() override { Close(); }

    bool Open(const std::string&) override {
        opened_ = line_.Open();
        // SimLine::Open refuses while another handle holds the line.
        if (!opened_) error_ = kErrorAccessDenied;
        return opened_;
    }
    int ReadByte(uint8_t& byte) override {
        if (!opened_) return -1;
        int r = line_.ReadByte(byte);
        if (r < 0) error_ = kErrorGenFailure;
        return r;
    }
    int32_t Write(const uint8_t* data, int32_t count, uint32_t) override {
        if (!opened_) return -1;
        int32_t r = line_.Write(data, count);
        if (r < 0) error_ = kErrorGenFailure;
        return r;
    }
    // Fails on a handle that is not open and, through SimLine, for baud 0.
    bool SetBaud(uint32_t baud) override { return opened_ && line_.SetBaud(baud); }
    bool SetDtr(bool on) override {
        if (opened_) line_.SetDtr(on);
        return opened_;
    }
    bool SetRts(bool on) override {
        if (opened_) line_.SetRts(on);
        return opened_;
    }
    bool Close() override {
        if (opened_) line_.Close();
        opened_ = false;
        return true;
    }
    uint32_t LastError() const override { return error_; }

  private:
    SimLine& line_;
    bool opened_ = false;
    uint32_t error_ = 0;
};

}  // namespace

SimLine::SimLine(platform::VirtualClock& clock, Faults faults, Timing timing)
    : clock_(clock), model_(faults, timing) {
    // Line time and the adapter's power-on both begin at the clock's time of construction.
    pumpedUs_ = NowUs();
    model_.PowerOn(pumpedUs_);
}

std::unique_ptr<devlink::SerialDevice> SimLine::MakeDevice() {
    return std::make_unique<SimSerialDevice>(*this);
}

bool SimLine::Open() {
    if (open_) return false;  // held
    open_ = true;
    return true;
}

void SimLine::Close() {
    open_ = false;
}

void SimLine::Pump(uint64_t untilUs, bool stopAtHostByte) {
    // Catches up from where the line was last looked at: it kept going while the host slept.
    for (;;) {
        // nextOut is the moment the adapter has output due, but never before the line towards the
        // host is free, nor before the time already pumped.
        uint64_t nextIn = toAdapter_.empty() ? UINT64_MAX : toAdapter_.front().arrivalUs;
        std::optional<uint64_t> due = model_.NextDue(pumpedUs_);
        uint64_t nextOut = due ? std::max({*due, toHostFreeUs_, pumpedUs_}) : UINT64_MAX;
        uint64_t next = std::min(nextIn, nextOut);
        if (next > untilUs) break;
        pumpedUs_ = std::max(pumpedUs_, next);
        // On a tie, the host byte reaches the adapter before the adapter's output is taken.
        if (nextIn <= nextOut) {
            model_.HostByte(toAdapter_.front().byte, toAdapter_.front().arrivalUs);
            toAdapter_.pop_front();
            continue;
        }
        uint8_t byte = 0;
        // Each byte takes one character time: at 9600 baud CharUs is 1042 us (10,000,000 / 9600
        // rounded up), so a byte taken at 5000 us arrives at 6042.
        if (model_.Take(pumpedUs_, byte)) {
            toHostFreeUs_ = pumpedUs_ + CharUs();
            toHost_.push_back({byte, toHostFreeUs_});
            model_.HostPending(toHost_.size(), pumpedUs_);
            // Time must not run ahead of the reader that waits for this byte.
            if (stopAtHostByte) return;
        } else if (!model_.Disconnected()) {
            break;  // nothing after all
        }
    }
    // Unless an early return stopped it, line time reaches untilUs even when nothing happened.
    pumpedUs_ = std::max(pumpedUs_, untilUs);
}

int SimLine::ReadByte(uint8_t& byte) {
    const uint64_t now = NowUs();
    Pump(now);
    auto take = [&] {
        byte = toHost_.front().byte;
        toHost_.pop_front();
        model_.HostPending(toHost_.size(), NowUs());
        return 1;
    };
    // A byte that has already arrived is returned without moving the clock.
    if (!toHost_.empty() && toHost_.front().arrivalUs <= now) return take();
    if (model_.Disconnected()) return -1;
    // Wait for a byte as the port's 100 ms read timeout would.
    const uint64_t limit = now + devlink::SerialDevice::kReadTimeoutMs * 1000;
    if (toHost_.empty()) Pump(limit, true);
    if (!toHost_.empty() && toHost_.front().arrivalUs <= limit) {
        uint64_t arrival = toHost_.front().arrivalUs;
        // The clock counts whole milliseconds, so the arrival time is rounded up: at now 12000 us,
        // a byte arriving at 12400 makes arrivalMs 13 and advances the clock 1 ms.
        uint64_t arrivalMs = (arrival + 999) / 1000;
        if (arrivalMs * 1000 > now) clock_.Advance(static_cast<uint32_t>(arrivalMs - now / 1000));
        return take();
    }
    if (model_.Disconnected()) return -1;
    // Nothing arrived within the limit: the whole timeout passes, the read counts as empty and
    // returns 0.
    clock_.Advance(devlink::SerialDevice::kReadTimeoutMs);
    ++emptyReads_;
    return 0;
}

int32_t SimLine::Write(const uint8_t* data, int32_t count) {
    // A write never moves the clock; its bytes only get arrival times.
    if (model_.Disconnected()) return -1;
    const uint64_t now = NowUs();
    Pump(now);
    for (int32_t i = 0; i < count; ++i) {
        wire_.push_back({data[i], baud_});
        // Bytes go out one after another: two bytes written at 0 us at 9600 baud arrive at 1042
        // and 2084 us.
        toAdapterFreeUs_ = std::max(toAdapterFreeUs_, now) + CharUs();
        toAdapter_.push_back({data[i], toAdapterFreeUs_});
    }
    return count;
}

bool SimLine::SetBaud(uint32_t baud) {
    // A baud of 0 is refused, which also keeps CharUs from dividing by zero.
    if (baud == 0) return false;
    Pump(NowUs());
    // Only changes are logged; setting the same rate again leaves no entry.
    if (baud != baud_) lineLog_.push_back("baud " + std::to_string(baud));
    baud_ = baud;
    return true;
}

void SimLine::SetDtr(bool on) {
    Pump(NowUs());
    if (on != dtr_) {
        lineLog_.push_back(on ? "dtr 1" : "dtr 0");
        // The model sees the change at the current time; when DTR drops, bytes that have already
        // arrived stay readable.
        model_.SetDtr(on, NowUs());
        // A reset adapter's pending output never reaches the host.
        if (!on)
            toHost_.erase(std::remove_if(toHost_.begin(), toHost_.end(),
                                         [&](const InFlight& f) { return f.arrivalUs > NowUs(); }),
                          toHost_.end());
    }
    dtr_ = on;
}

void SimLine::SetRts(bool on) {
    Pump(NowUs());
    // RTS is logged but not passed to the model.
    if (on != rts_) lineLog_.push_back(on ? "rts 1" : "rts 0");
    rts_ = on;
}

}  // namespace adaptersim
