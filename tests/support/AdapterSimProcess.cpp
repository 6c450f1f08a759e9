/*
 * Runs the simulator executable as a child process and manages it for tests. The child is started
 * with fork and execv, and its standard output is read through a pipe until the first newline,
 * which gives the pty path. The child's pid and last exit status are tracked so that Running,
 * WaitExit and Stop can reap it. pid_ is -1 while no child is tracked, and status_ -1 means that
 * no exit status is known. MapToPort stores the pty path as a COM entry in the settings profile,
 * and UseTemporaryConfigHome redirects XDG_CONFIG_HOME to a new temporary folder.
 */
#include "tests/support/AdapterSimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "storage/Profile.h"

namespace testsupport {

namespace {
using Steady = std::chrono::steady_clock;

// Turns a waitpid status into a shell-style code: the exit code, or 128 plus the signal number for
// a killed child. For example, SIGTERM (15) gives 143. Any other status gives -1.
int ExitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
}  // namespace

std::string AdapterSimProcess::ExecutablePath() {
    // A string macro, so the path is fixed when the tests are compiled.
    return ZELKOR_ADAPTER_SIM;
}

AdapterSimProcess::~AdapterSimProcess() {
    Stop();
}

bool AdapterSimProcess::Start(const std::vector<std::string>& options, int timeoutMs) {
    // Any earlier child is stopped first, so one object tracks at most one simulator.
    Stop();
    ptyPath_.clear();
    status_ = -1;
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program. The exception is the copy that
    // dup2 places on stdout, because dup2 clears close-on-exec on the copy.
    if (pipe2(out, O_CLOEXEC) != 0) return false;

    std::string exe = ExecutablePath();
    std::vector<char*> argv;
    argv.push_back(exe.data());
    // execv needs mutable char pointers, so the options are copied into args, whose buffers live
    // until execv runs.
    std::vector<std::string> args = options;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid_ == 0) {
        // The child only redirects stdout and execs. _exit(127) ends a failed exec without running
        // the parent's atexit handlers or flushing the parent's stdio buffers.
        dup2(out[1], STDOUT_FILENO);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its write end so that read sees end of file once the child closes its
    // output.
    close(out[1]);

    // The first line is the pty path.
    std::string line;
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    bool done = false;
    // Each poll waits for the time still left, but at least 1 ms, so the loop ends at the deadline
    // even when the child prints nothing.
    while (!done && Steady::now() < deadline) {
        pollfd pfd{out[0], POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        if (poll(&pfd, 1, static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0) continue;
        char c = 0;
        ssize_t n = read(out[0], &c, 1);
        // End of file or a read error means the child closed its output before a full line
        // arrived.
        if (n <= 0) break;
        if (c == '\n')
            done = true;
        else
            line += c;
    }
    close(out[0]);
    // Without a complete, non-empty first line, the child is stopped and reaped rather than left
    // running.
    if (!done || line.empty()) {
        Stop();
        return false;
    }
    ptyPath_ = line;
    return true;
}

void AdapterSimProcess::MapToPort(int n) const {
    storage::Profile::WriteString("PORTS", QStringLiteral("COM%1").arg(n),
                                   QString::fromStdString(ptyPath_));
    // Flushed right away so that the entry is in the settings store before the caller goes on.
    storage::Profile::Flush();
}

bool AdapterSimProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs and returns its pid once it has ended.
    // In that case the status is kept and pid_ reset, so the child is reaped only once. An error
    // gives -1, which reports not running but keeps pid_.
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = ExitStatus(status);
        pid_ = -1;
        return false;
    }
    return r == 0;
}

int AdapterSimProcess::WaitExit(int timeoutMs) {
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    while (Running()) {
        // The timeout result -1 differs from any exit status, since ExitStatus of a reaped child
        // is 0 or more.
        if (Steady::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

int AdapterSimProcess::Stop() {
    // With no tracked child, returns the status of the last reaped one, or -1.
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    // SIGKILL is sent only if the child is still tracked after 5 s of waiting on SIGTERM.
    if (WaitExit(5000) == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        WaitExit(5000);
    }
    return status_;
}

std::string UseTemporaryConfigHome() {
    char pattern[] = "/tmp/zelkor-test-config-XXXXXX";
    // mkdtemp fills in the XXXXXX of the local array and returns a pointer into it. The path is
    // copied into the returned string before the array ends.
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) return {};
    // The third argument 1 overwrites any value XDG_CONFIG_HOME already has.
    setenv("XDG_CONFIG_HOME", dir, 1);
    return dir;
}

}  // namespace testsupport
