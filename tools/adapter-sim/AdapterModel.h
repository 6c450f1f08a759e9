#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace adaptersim {

// How the simulated adapter answers one handshake step.
enum class Reply { Ok, Wrong, Missing, Swapped };

// Faults the simulated adapter can show. Byte and block numbers count from 0; -1 is "never".
struct Faults {
    bool silent = false;             // answers nothing, not even the ready byte
    bool neverQuiet = false;         // keeps sending while no command is under way
    Reply wpoReply = Reply::Ok;      // to FF AA 91 08 F7 00 FF (B1)
    Reply helloReply = Reply::Ok;    // to FF AA 85 (A5)
    Reply confirmReply = Reply::Ok;  // to "*C" (8E 0F); Swapped sends 0F 8E
    int stallReadAtBlock = -1;       // "*R" streams only the blocks before this one
    int wrongEchoAtByte = -1;        // "*W" stores and echoes a wrong value for this byte
    int noEchoAtByte = -1;           // "*W" stores this byte but sends no echo
    int disconnectAtByte = -1;       // the adapter vanishes at this byte of "*R" or "*W"
    uint32_t writeTimeUs = 0;        // time to write one EEPROM byte before its echo
};

// Timing of the ready byte: the adapter keeps one byte waiting at the host while no command is
// under way, and sends the next only readyGapUs after the host took the last one. A command
// counts as under way until the host has been quiet for busyTimeoutUs.
struct Timing {
    uint64_t readyGapUs = 200'000;
    uint64_t busyTimeoutUs = 800'000;
};

// The programming adapter as pure logic: bytes from the host in, bytes to the host out, all in
// a time base (microseconds) the caller supplies. Line pacing is the caller's job.
class AdapterModel {
  public:
    static constexpr size_t kEepromSize = 512;
    static constexpr uint8_t kReadyByte = 0x55;
    static constexpr uint8_t kWpoReply = 0xB1;
    static constexpr uint8_t kHelloReply = 0xA5;
    static constexpr uint8_t kConfirmReply[2] = {0x8E, 0x0F};

    explicit AdapterModel(Faults faults = {}, Timing timing = {});

    std::array<uint8_t, kEepromSize>& Eeprom() { return eeprom_; }
    const Faults& GetFaults() const { return faults_; }

    // Starts the adapter afresh at nowUs (its first ready byte comes a gap later).
    void PowerOn(uint64_t nowUs);
    // DTR going low resets the adapter: whatever it was doing and sending is dropped.
    void SetDtr(bool on, uint64_t nowUs);
    // The target board leaves the adapter or comes back. Without a target the adapter answers
    // nothing, not even the ready byte; a target put back starts it afresh (its EEPROM keeps
    // what it holds).
    void SetTargetPresent(bool present, uint64_t nowUs);
    bool TargetPresent() const { return targetPresent_; }
    // A byte from the host has arrived completely.
    void HostByte(uint8_t byte, uint64_t nowUs);
    // How many bytes sent by the adapter the host has not read yet.
    void HostPending(size_t count, uint64_t nowUs);

    // When the next byte to the host becomes due, if any is planned.
    std::optional<uint64_t> NextDue(uint64_t nowUs);
    // Takes the next byte to the host when it is due at nowUs.
    bool Take(uint64_t nowUs, uint8_t& byte);

    // Bytes to the host are already decided (replies, a stream, echoes).
    bool HasQueuedOutput() const { return !out_.empty(); }
    // The adapter vanished (disconnect fault); it sends and takes nothing any more.
    bool Disconnected() const { return disconnected_; }
    // The EEPROM changed since the last ClearChanged.
    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }
    // A "*W" transfer has stored all 512 bytes since the last ClearWriteComplete.
    bool WriteComplete() const { return writeComplete_; }
    void ClearWriteComplete() { writeComplete_ = false; }
    // How many "*W" commands have begun.
    uint64_t WritesStarted() const { return writesStarted_; }

  private:
    struct Out {
        uint8_t byte;
        uint64_t dueUs;
        bool disconnect;
    };
    enum class Mode { Commands, Writing };

    void Reset(uint64_t nowUs);
    void Send(uint8_t byte, uint64_t dueUs) { out_.push_back({byte, dueUs, false}); }
    void Answer(Reply reply, const std::vector<uint8_t>& good, uint64_t nowUs);
    void Command(uint64_t nowUs);
    void WriteByte(uint8_t byte, uint64_t nowUs);
    bool Busy(uint64_t nowUs) const;

    Faults faults_;
    Timing timing_;
    std::array<uint8_t, kEepromSize> eeprom_;
    std::deque<Out> out_;
    std::vector<uint8_t> command_;
    Mode mode_ = Mode::Commands;
    size_t writeIndex_ = 0;
    bool dtr_ = true;
    bool busy_ = false;
    uint64_t lastHostUs_ = 0;
    // Since when the host holds no unread byte of ours; empty while it holds one.
    std::optional<uint64_t> drainedSinceUs_{0};
    bool disconnected_ = false;
    bool changed_ = false;
    bool writeComplete_ = false;
    bool targetPresent_ = true;
    uint64_t writesStarted_ = 0;
};

}  // namespace adaptersim
