#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace clitest {

// Runs build/zelkor-cli as a child process with its output caught, bounded in time.
class CliProcess {
  public:
    ~CliProcess();

    static std::string ExecutablePath();

    // For the next Start: standard output goes to this file instead (e.g. /dev/full).
    void SetStdout(const std::string& path) { stdoutPath_ = path; }
    // For the next Start: an environment variable of the tool.
    void SetEnv(const std::string& name, const std::string& value) {
        env_.push_back({name, value});
    }
    // For the next Start: the tool runs as this user and group (the test must be root).
    void RunAs(uid_t user, gid_t group) { runAs_ = {user, group}; }
    // For the next Start: the tool starts with this signal ignored, as under nohup.
    void IgnoreSignal(int signal) { ignored_.push_back(signal); }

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
    std::string stdoutPath_;
    std::vector<std::pair<std::string, std::string>> env_;
    std::vector<int> ignored_;
    std::optional<std::pair<uid_t, gid_t>> runAs_;
};

}  // namespace clitest
