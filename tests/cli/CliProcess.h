#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace clitest {

// Runs build/zelkor-cli as a child process with its output caught, bounded in time.
class CliProcess {
  public:
    ~CliProcess();

    static std::string ExecutablePath();

    // Starts the tool; its standard output and error go to files read by Wait.
    bool Start(const std::vector<std::string>& args);
    // The running tool's process id; -1 when none runs.
    pid_t Pid() const { return pid_; }
    // Sends a signal to the running tool.
    void Signal(int signal) const;
    // Waits at most timeoutMs for the exit. The exit status (128 + n for a signal), or -1 on
    // timeout (the child is then killed).
    int Wait(int timeoutMs);

    // Start and Wait in one.
    int Run(const std::vector<std::string>& args, int timeoutMs = 60000);

    const std::string& Out() const { return out_; }
    const std::string& Err() const { return err_; }
    // Milliseconds from Start to the exit.
    double ElapsedMs() const { return elapsedMs_; }

  private:
    pid_t pid_ = -1;
    std::string dir_;
    std::string out_;
    std::string err_;
    double startMs_ = 0;
    double elapsedMs_ = 0;
};

}  // namespace clitest
