#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// Runs build/adapter-sim (the simulated programming adapter on a pseudo-terminal) for a
// real-time test. Typical use:
//
//     testsupport::UseTemporaryConfigHome();           // once, first thing in main()
//     testsupport::AdapterSimProcess sim;
//     ASSERT_TRUE(sim.Start({"--eeprom", file}));
//     sim.MapToPort(1);                                 // COM1 now leads to the pty
//     ... run a transfer on COM1 ...
//     sim.Stop();                                       // also done by the destructor
//
// Options are those of `adapter-sim --help`. Linux only.
class AdapterSimProcess {
  public:
    AdapterSimProcess() = default;
    ~AdapterSimProcess();
    AdapterSimProcess(const AdapterSimProcess&) = delete;
    AdapterSimProcess& operator=(const AdapterSimProcess&) = delete;

    // The simulator binary the tests were built with.
    static std::string ExecutablePath();

    // Starts the simulator and waits (at most timeoutMs) for the pty path it prints.
    // False when it did not start or printed nothing in time.
    bool Start(const std::vector<std::string>& options, int timeoutMs = 10000);
    // The pty's slave path, e.g. "/dev/pts/3"; empty before Start.
    const std::string& PtyPath() const { return ptyPath_; }
    // Writes settings "PORTS"/"COMn" = PtyPath() and flushes them.
    void MapToPort(int n = 1) const;

    bool Running();
    // Waits until the simulator exits by itself; its exit status, or -1 after timeoutMs.
    int WaitExit(int timeoutMs);
    // SIGTERM, then SIGKILL if it has not ended within 5 s. Returns the exit status (or -1).
    int Stop();
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string ptyPath_;
};

// Points XDG_CONFIG_HOME at a new temporary directory, so that the settings store used by the
// test never touches the user's own. Call before the first settings access. Returns the path.
std::string UseTemporaryConfigHome();

}  // namespace testsupport
