#pragma once

#include <atomic>
#include <string>

#include "tools/adapter-sim/AdapterModel.h"

namespace adaptersim {

// Serves an AdapterModel on a pseudo-terminal in real time. Output is paced at the baud rate
// the program on the slave side set. A pty carries no modem lines, so the adapter keeps one
// ready byte waiting at the slave while no command is under way (see Timing).
class PtyServer {
  public:
    PtyServer(AdapterModel& model, std::string eepromFile);
    ~PtyServer();

    // Creates the pty; false with a message on stderr when that fails.
    bool Create();
    const std::string& SlavePath() const { return slavePath_; }
    // The target follows `present` while running (set from a signal handler).
    void FollowTarget(const std::atomic<bool>* present) { targetWanted_ = present; }
    // Appends "EVENT MICROSECONDS" lines (steady clock) to this file: target-away, target-back,
    // answer (the first byte sent after the target came back), write-start, write-done.
    bool OpenEventLog(const std::string& path);
    // Runs until stop becomes true or the adapter vanishes. Returns the exit status.
    int Run(const std::atomic<bool>& stop);
    // Saves the EEPROM to the file (atomically); false on failure.
    bool Save();

  private:
    void Event(const char* name, uint64_t atUs);

    AdapterModel& model_;
    const std::atomic<bool>* targetWanted_ = nullptr;
    int events_ = -1;
    std::string eepromFile_;
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
};

// Loads an EEPROM image; a missing file leaves the erased state (all 0xFF) and sets created,
// a short one fills what it has. False with a message when the path is not a readable file.
bool LoadEeprom(const std::string& path, AdapterModel& model, bool& created);

uint32_t TerminalBaud(int fd);

}  // namespace adaptersim
