#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/SerialStamp.h"
#include "image/ImageFile.h"

namespace cli {

enum class Command { Help, Version, Read, Write, Verify, Ports, Probe, Check };

// The command line, checked for form only; ports and files are looked at later.
struct CliOptions {
    Command command = Command::Help;
    std::string file;                // read, write, verify
    std::vector<std::string> ports;  // as given: "COM2" or a device path; empty: the stored one
    std::optional<uint32_t> baud;    // empty: the stored rate
    bool wpo = false;
    bool json = false;
    bool quiet = false;
    uint32_t hexBase = 0;  // target address of image byte 0 in Intel HEX and S-record files
    std::optional<image::FileFormat> format;  // --format; empty: by the name's extension
    bool verbose = false;                     // -v: trace the connect sequence on stderr
    // Production line: board after board, a serial number each, a traceability log.
    bool loop = false;
    std::string logFile;
    SerialOptions serial;
};

// The FILE that stands for standard input (write, verify, check) or output (read).
constexpr const char* kStandardStream = "-";

// The format of the command's file: --format, else by extension ("-" without --format: raw).

// Whether the arguments ask for JSON (--json before any "--"), so that even a usage error is
// reported as JSON.
bool WantsJson(const std::vector<std::string>& args);

image::FileFormat FileFormatOf(const CliOptions& options);

// Parses the arguments after the program name. Empty with `error` filled for a usage error.
std::optional<CliOptions> ParseArguments(const std::vector<std::string>& args, std::string& error);

// The --help text.
const char* UsageText();

// The lowest working rate the tool takes. The link waits 100 ms for each next byte of a reply;
// a character takes 33 ms at 300 baud, but 91 ms at 110, where a block read times out now and
// then, and at 75 baud the confirmation never arrives in time.
constexpr uint32_t kMinWorkingBaud = 300;

// A baud rate the tool accepts ("115200", decimal only); empty when the text is not one.
std::optional<uint32_t> ParseBaud(const std::string& text);
// Why `text` is no baud rate the tool accepts, as the usage error says it.
std::string BaudError(const std::string& text);

// The operation's name as reports show it ("read", "write", ...).
const char* CommandName(Command command);

}  // namespace cli
