// adapter-sim: a simulated programming adapter on a pseudo-terminal, for trying the programmer
// without hardware and for the real-time tests.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tools/adapter-sim/AdapterModel.h"
#include "tools/adapter-sim/PtyServer.h"

namespace {

// Set by OnSignal; Run checks it on each pass, then stops and saves.
std::atomic<bool> stopRequested{false};
// PtyServer reads this through FollowTarget. It is written by OnTargetSignal, and by --no-target
// before any handler is installed.
std::atomic<bool> targetPresent{true};
// A handler may store only into a lock-free atomic, so the build fails where this one is not.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int) {
    // Stores the flag and nothing more; shutdown and saving happen in Run.
    stopRequested.store(true);
}

// A production line swaps boards on one adapter: SIGUSR1 takes the target away, SIGUSR2 puts
// it back.
void OnTargetSignal(int signal) {
    // SIGUSR2 puts the target in; SIGUSR1, the only other signal routed here, takes it away.
    targetPresent.store(signal == SIGUSR2);
}

const char kHelp[] =
    "Usage: adapter-sim [options]\n"
    "\n"
    "Serves a simulated EEPROM programming adapter on a pseudo-terminal. The first line on\n"
    "standard output is the terminal's path; point a port at it (settings file, section\n"
    "[PORTS], e.g. COM1=/dev/pts/3). Bytes are paced at the baud rate the program sets.\n"
    "Stops on SIGTERM or SIGINT, saving the EEPROM first. SIGUSR1 takes the target board\n"
    "away (the adapter then answers nothing, not even its ready byte); SIGUSR2 puts it back\n"
    "(its EEPROM keeps what it held).\n"
    "\n"
    "Options:\n"
    "  --eeprom FILE            load the 512-byte EEPROM from FILE (a shorter file fills\n"
    "                           the start, the rest stays erased; a missing file is created\n"
    "                           erased, all FF) and save it there after every \"*W\" and at\n"
    "                           exit. Without it the EEPROM lives in memory only\n"
    "  --silent                 answer nothing at all\n"
    "  --never-quiet            keep sending while no command is under way, so the line\n"
    "                           never falls quiet\n"
    "  --wpo-reply R            answer to FF AA 91 08 F7 00 FF: ok (B1), wrong, missing\n"
    "  --handshake-reply R      answer to FF AA 85: ok (A5), wrong, missing\n"
    "  --confirm-reply R        answer to \"*C\": ok (8E 0F), wrong, missing, swapped (0F 8E)\n"
    "  --stall-read-at-block N  \"*R\" sends only the 16-byte blocks before block N (0-31)\n"
    "  --wrong-echo-at-byte N   \"*W\" stores and echoes a wrong value for data byte N (0-511)\n"
    "  --no-echo-at-byte N      \"*W\" stores data byte N but sends no echo for it\n"
    "  --disconnect-at-byte N   the adapter vanishes at byte N of \"*R\" or \"*W\": the\n"
    "                           terminal closes and the simulator exits\n"
    "  --write-time-us N        time to write one EEPROM byte before its echo (default 0)\n"
    "  --ready-gap-ms N         pause between the host taking the ready byte and the next\n"
    "                           one (default 200)\n"
    "  --no-target              start with the target away (SIGUSR2 puts it in)\n"
    "  --events FILE            append one line per event with its steady-clock time in\n"
    "                           microseconds: target-away, target-back, answer (the first\n"
    "                           byte after the target came back), write-start, write-done\n"
    "  --help                   show this text\n";

// Accepts only a whole non-negative decimal that fits an int: "12" gives 12, while "12x", "", "-1"
// and out-of-range text give false and leave value unchanged.
bool ParseCount(const char* text, int& value) {
    char* end = nullptr;
    // Reset first because strtol reports overflow only through errno.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

// "swapped" is accepted only with allowSwapped, so only the confirm reply can take it; an unknown
// word leaves reply unchanged.
bool ParseReply(const char* text, adaptersim::Reply& reply, bool allowSwapped) {
    using adaptersim::Reply;
    if (std::strcmp(text, "ok") == 0)
        reply = Reply::Ok;
    else if (std::strcmp(text, "wrong") == 0)
        reply = Reply::Wrong;
    else if (std::strcmp(text, "missing") == 0)
        reply = Reply::Missing;
    else if (allowSwapped && std::strcmp(text, "swapped") == 0)
        reply = Reply::Swapped;
    else
        return false;
    return true;
}

int Usage(const char* problem) {
    std::fprintf(stderr, "adapter-sim: %s\nTry 'adapter-sim --help'.\n", problem);
    // Exit status 2 keeps command-line mistakes apart from runtime failures, which return 1.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    adaptersim::Faults faults;
    adaptersim::Timing timing;
    std::string eepromFile;
    std::string eventFile;

    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        // Takes the next argument by advancing i, so the loop skips it; nullptr when the option is
        // last.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (opt == "--help" || opt == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (opt == "--silent") {
            faults.silent = true;
        } else if (opt == "--no-target") {
            targetPresent.store(false);
        } else if (opt == "--events") {
            const char* v = value();
            if (!v) return Usage("--events needs a file");
            eventFile = v;
        } else if (opt == "--never-quiet") {
            faults.neverQuiet = true;
        } else if (opt == "--eeprom") {
            const char* v = value();
            if (!v) return Usage("--eeprom needs a file");
            eepromFile = v;
        } else if (opt == "--wpo-reply" || opt == "--handshake-reply" || opt == "--confirm-reply") {
            const char* v = value();
            adaptersim::Reply* target = opt == "--wpo-reply"         ? &faults.wpoReply
                                        : opt == "--handshake-reply" ? &faults.helloReply
                                                                     : &faults.confirmReply;
            // A missing value and an unknown word fail alike, and main exits with a usage message.
            if (!v || !ParseReply(v, *target, opt == "--confirm-reply"))
                return Usage(("bad value for " + opt).c_str());
        } else if (opt == "--stall-read-at-block" || opt == "--wrong-echo-at-byte" ||
                   opt == "--no-echo-at-byte" || opt == "--disconnect-at-byte" ||
                   opt == "--write-time-us" || opt == "--ready-gap-ms") {
            const char* v = value();
            int n = 0;
            if (!v || !ParseCount(v, n)) return Usage(("bad number for " + opt).c_str());
            // Any non-negative int is taken; a block or byte number past the EEPROM's end never
            // matches, so the read runs in full and the fault never strikes.
            if (opt == "--stall-read-at-block")
                faults.stallReadAtBlock = n;
            else if (opt == "--wrong-echo-at-byte")
                faults.wrongEchoAtByte = n;
            else if (opt == "--no-echo-at-byte")
                faults.noEchoAtByte = n;
            else if (opt == "--disconnect-at-byte")
                faults.disconnectAtByte = n;
            else if (opt == "--write-time-us")
                faults.writeTimeUs = static_cast<uint32_t>(n);
            else
                timing.readyGapUs = uint64_t{static_cast<uint32_t>(n)} * 1000;
        } else {
            return Usage(("unknown option " + opt).c_str());
        }
    }

    adaptersim::AdapterModel model(faults, timing);
    bool created = false;
    // An empty path loads nothing and leaves the EEPROM erased.
    if (!adaptersim::LoadEeprom(eepromFile, model, created)) return 1;

    adaptersim::PtyServer server(model, eepromFile);
    if (!server.Create()) return 1;
    // A missing file is written out erased only after the pty exists.
    if (created && !server.Save()) return 1;
    if (!eventFile.empty() && !server.OpenEventLog(eventFile)) return 1;
    // Hooked up before the handlers are installed, so each target signal reaches a server that
    // already follows the flag.
    server.FollowTarget(&targetPresent);

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    // The same sigaction is reused with its handler swapped; the mask is empty, so no other signal
    // is blocked while a handler runs.
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnTargetSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGUSR2, &sa, nullptr);
    // Ignored so that writing to a closed pipe returns an error instead of ending the process
    // before it saves.
    std::signal(SIGPIPE, SIG_IGN);

    // A caller reads this first stdout line to find the terminal; the flush sends it at once even
    // when stdout is a pipe and buffered.
    std::printf("%s\n", server.SlavePath().c_str());
    std::fflush(stdout);
    // Run returns once a stop is requested or the adapter vanishes, after saving a changed EEPROM.
    return server.Run(stopRequested);
}
