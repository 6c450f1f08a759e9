/*
 * Runs the zelkor-cli binary, whose path is fixed at build time as ZELKOR_CLI, as a child process
 * for tests. Start forks and execs the binary: standard output and error go to files in a private
 * temporary directory, and standard input comes from /dev/null. It also applies the one-run
 * settings queued by the setters: a standard-output path, environment variables, ignored signals
 * and a user to run as. Wait polls for the exit until a deadline, reads the captured files into
 * Out and Err, and clears those settings, so each applies to one run only. The destructor kills
 * any child still running and removes the directory.
 */
#include "tests/cli/CliProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace clitest {

namespace {

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string CliProcess::ExecutablePath() {
    return ZELKOR_CLI;
}

// A child still running is killed and reaped so it neither outlives the test nor stays a zombie.
CliProcess::~CliProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

bool CliProcess::Start(const std::vector<std::string>& args) {
    // The directory is created once and reused, so the out and err files are overwritten by each
    // Start.
    if (dir_.empty()) {
        char pattern[] = "/tmp/zelkor-cli-out-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        dir_ = pattern;
    }
    out_.clear();
    err_.clear();
    std::string exe = ExecutablePath();
    std::vector<std::string> copy = args;
    std::vector<char*> argv{exe.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A path set by SetStdout replaces the captured out file for this run only.
    const std::string outPath = stdoutPath_.empty() ? dir_ + "/out" : stdoutPath_;
    const std::string errPath = dir_ + "/err";
    startMs_ = NowMs();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        dup2(in, STDIN_FILENO);
        for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
        for (int signal : ignored_) ::signal(signal, SIG_IGN);
        // After the output files are open: they stay the test's.
        if (runAs_ && (setgroups(0, nullptr) != 0 || setgid(runAs_->second) != 0 ||
                       setuid(runAs_->first) != 0))
            _exit(126);
        // Runs without a display, whatever the test's environment has.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return true;
}

void CliProcess::Signal(int signal) const {
    if (pid_ > 0) kill(pid_, signal);
}

// Polls every 5 ms without blocking. On exit the code is the tool's status, or 128 plus the signal
// number, so SIGINT (2) gives 130. At the deadline the child is killed and reaped, and the result
// stays -1.
int CliProcess::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    const double deadline = NowMs() + timeoutMs;
    int status = 0;
    int code = -1;
    for (;;) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (NowMs() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    elapsedMs_ = NowMs() - startMs_;
    pid_ = -1;
    // When standard output went to a file the caller chose, Out is empty.
    out_ = stdoutPath_.empty() ? Slurp(dir_ + "/out") : std::string();
    stdoutPath_.clear();
    env_.clear();
    ignored_.clear();
    runAs_.reset();
    err_ = Slurp(dir_ + "/err");
    return code;
}

int CliProcess::Run(const std::vector<std::string>& args, int timeoutMs) {
    if (!Start(args)) return -1;
    return Wait(timeoutMs);
}

}  // namespace clitest
