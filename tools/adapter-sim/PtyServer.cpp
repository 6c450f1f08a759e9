#include "tools/adapter-sim/PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>

namespace adaptersim {

namespace {

// Never let more than this wait unread at the slave, so that a program that stops reading
// does not fill the terminal's buffer.
constexpr int kMaxUnread = 2048;
// How often the ready-byte bookkeeping looks at the slave while nothing else happens.
constexpr uint64_t kIdlePollUs = 5'000;
constexpr int kNice = -15;

uint64_t NowUs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t CharUs(uint32_t baud) {
    if (baud == 0) baud = 9600;
    return (10'000'000 + baud - 1) / baud;
}

int Unread(int fd) {
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0) return 0;
    return n;
}

}  // namespace

bool LoadEeprom(const std::string& path, AdapterModel& model, bool& created) {
    created = false;
    if (path.empty()) return true;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        created = true;  // a new file, written once the pty is up
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "adapter-sim: %s is not a regular file\n", path.c_str());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "adapter-sim: cannot read %s\n", path.c_str());
        return false;
    }
    // A short file fills what it has; the rest stays erased. Extra bytes are ignored.
    auto& eeprom = model.Eeprom();
    in.read(reinterpret_cast<char*>(eeprom.data()), static_cast<std::streamsize>(eeprom.size()));
    return true;
}

PtyServer::PtyServer(AdapterModel& model, std::string eepromFile)
    : model_(model), eepromFile_(std::move(eepromFile)) {}

PtyServer::~PtyServer() {
    if (events_ >= 0) close(events_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

bool PtyServer::Create() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        std::fprintf(stderr, "adapter-sim: no pseudo-terminal: %s\n", std::strerror(errno));
        return false;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) return false;
    slavePath_ = name;
    // Our own slave descriptor keeps the terminal alive between programs and lets us see how
    // much the program has not read yet.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0) {
        std::fprintf(stderr, "adapter-sim: cannot open %s: %s\n", name, std::strerror(errno));
        return false;
    }
    // Raw from the start: no echo of our bytes back to us before a program sets the line up.
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(slave_, TCSANOW, &tio);
    return true;
}

bool PtyServer::OpenEventLog(const std::string& path) {
    events_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (events_ < 0) {
        std::fprintf(stderr, "adapter-sim: cannot open %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

void PtyServer::Event(const char* name, uint64_t atUs) {
    if (events_ < 0) return;
    char line[80];
    const int n =
        std::snprintf(line, sizeof line, "%s %llu\n", name, static_cast<unsigned long long>(atUs));
    // One write per line, so that a reader never sees half of one.
    if (write(events_, line, static_cast<size_t>(n)) != n) return;
}

bool PtyServer::Save() {
    if (eepromFile_.empty()) return true;
    std::string tmp = eepromFile_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        const auto& eeprom = model_.Eeprom();
        out.write(reinterpret_cast<const char*>(eeprom.data()),
                  static_cast<std::streamsize>(eeprom.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "adapter-sim: cannot write %s\n", tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), eepromFile_.c_str()) != 0) {
        std::fprintf(stderr, "adapter-sim: cannot replace %s\n", eepromFile_.c_str());
        return false;
    }
    model_.ClearChanged();
    return true;
}

int PtyServer::Run(const std::atomic<bool>& stop) {
    // Pacing needs sleeps of tens of microseconds, and a stand-in for hardware should keep
    // its timing when the machine is busy: ask for a higher priority where that is allowed
    // (it sleeps almost all the time, so it takes little from anyone).
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    setpriority(PRIO_PROCESS, 0, kNice);

    struct Timed {
        uint8_t byte;
        uint64_t atUs;
    };
    std::deque<Timed> toHost;  // bytes of ours on the line, written once they have crossed
    uint64_t toAdapterFreeUs = 0;
    uint64_t toHostFreeUs = 0;
    uint64_t lastChangeUs = 0;
    uint64_t writesSeen = 0;
    bool awaitingAnswer = false;
    model_.PowerOn(NowUs());

    while (!stop.load()) {
        uint64_t now = NowUs();
        const uint32_t baud = TerminalBaud(slave_);

        // Take what the program wrote; each byte reaches the adapter after its 10 bit times.
        uint8_t buffer[256];
        for (;;) {
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            // Each byte reaches the adapter after its 10 bit times. The model learns of it at
            // once, stamped with that arrival, and times its answer from there; this saves a
            // wake-up per byte without letting any answer go out early.
            for (ssize_t i = 0; i < n; ++i) {
                toAdapterFreeUs = std::max(toAdapterFreeUs, now) + CharUs(baud);
                model_.HostByte(buffer[i], toAdapterFreeUs);
                lastChangeUs = now;
            }
        }
        if (targetWanted_ != nullptr && targetWanted_->load() != model_.TargetPresent()) {
            const bool present = targetWanted_->load();
            model_.SetTargetPresent(present, now);
            if (!present) toHost.clear();  // what is still on its way is lost with the target
            awaitingAnswer = present;
            Event(present ? "target-back" : "target-away", now);
        }
        if (model_.WritesStarted() != writesSeen) {
            writesSeen = model_.WritesStarted();
            Event("write-start", now);
        }
        if (model_.WriteComplete()) {
            Event("write-done", now);
            // Saved before the last echo goes out, so the file is complete once the program
            // has seen the transfer succeed.
            model_.ClearWriteComplete();
            if (model_.Changed()) Save();
        }
        if (model_.Disconnected()) break;

        // Our bytes: one on the line at a time, handed to the program when it has crossed.
        const int unread = Unread(slave_);
        model_.HostPending(static_cast<size_t>(unread) + toHost.size(), now);
        if (toHost.empty() && unread < kMaxUnread) {
            // A byte goes on the line when it is due and the line is free, reckoned from those
            // moments rather than from when we woke up, so that late wake-ups do not add up.
            // Answers already decided may be taken ahead; the ready byte only when due, since
            // a command arriving meanwhile must still be able to hold it back.
            std::optional<uint64_t> due = model_.NextDue(now);
            uint8_t byte = 0;
            if (due) {
                const uint64_t start = std::max(*due, toHostFreeUs);
                if ((start <= now || model_.HasQueuedOutput()) &&
                    model_.Take(std::max(start, now), byte)) {
                    toHostFreeUs = start + CharUs(baud);
                    toHost.push_back({byte, toHostFreeUs});
                    if (awaitingAnswer) Event("answer", toHostFreeUs);
                    awaitingAnswer = false;
                }
            }
        }
        while (!toHost.empty() && toHost.front().atUs <= now) {
            uint8_t byte = toHost.front().byte;
            if (write(master_, &byte, 1) != 1) break;
            toHost.pop_front();
        }
        if (model_.Disconnected()) break;

        if (model_.Changed() && now - lastChangeUs > 200'000) Save();

        // Sleep until the next thing to do.
        uint64_t wake = now + kIdlePollUs;
        if (!toHost.empty()) wake = std::min(wake, toHost.front().atUs);
        if (toHost.empty()) {
            std::optional<uint64_t> due = model_.NextDue(now);
            if (due) wake = std::min(wake, std::max(*due, toHostFreeUs));
        }
        uint64_t waitUs = wake > now ? wake - now : 0;
        pollfd pfd{master_, POLLIN, 0};
        timespec ts{static_cast<time_t>(waitUs / 1'000'000),
                    static_cast<long>((waitUs % 1'000'000) * 1000)};
        int r = ppoll(&pfd, 1, &ts, nullptr);
        if (r < 0 && errno != EINTR) break;
    }
    if (model_.Changed()) Save();
    return 0;
}

}  // namespace adaptersim
