#pragma once

namespace cli {

// The tool's exit codes. Scripts rely on them: change them only with a note in the README.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,
    kExitPortOpen = 2,       // the port cannot be opened
    kExitNoAnswer = 3,       // sync, handshake or confirmation failed
    kExitTransfer = 4,       // timeout, failed device read, no answer byte
    kExitMismatch = 5,       // write: an echo differed; verify: the EEPROM differs from the file
    kExitFile = 6,           // the image file cannot be read, parsed or written
    kExitHangup = 129,       // SIGHUP: the terminal closed (128 + the signal's number)
    kExitInterrupted = 130,  // Ctrl+C (the shell's code for SIGINT)
    kExitTerminated = 143,   // SIGTERM (kill, timeout)
};

}  // namespace cli
