/*
 * Turns the command line into a CliOptions value and holds the help text. ParseArguments walks the
 * arguments once, turning each option into a field and collecting the rest as positionals. Only
 * afterwards does it settle the command from the first positional, check the file count, reject
 * options the command does not take and run the cross-option checks. ParseUnsigned underlies the
 * numeric options, with ParseBaud and ParseHexBase adding range limits, and BaudError explains a
 * rejected rate. WantsJson and FileFormatOf answer questions that callers ask around the parse.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "image/EepromImage.h"
#include "link/SerialPort.h"

namespace cli {

namespace {

// UsageText returns this text as is. Its option names, ranges and combination rules restate what
// ParseArguments checks, so a change on one side leaves the other describing different behaviour.
const char kUsage[] =
    "Usage: zelkor-cli COMMAND [FILE] [options]\n"
    "\n"
    "Reads, writes and verifies the 512-byte data EEPROM (target addresses 0x1E00-0x1FFF)\n"
    "through the programming adapter, without a display.\n"
    "\n"
    "Commands:\n"
    "  read FILE      read the EEPROM and save it to FILE (512 bytes; replaced atomically).\n"
    "                 With several ports each adapter gets its own file: the port's name\n"
    "                 goes before the extension (image-COM1.bin, image-ttyUSB0.bin)\n"
    "  write FILE     write FILE (exactly 512 bytes) into the EEPROM; every byte is checked\n"
    "                 against the adapter's echo\n"
    "  verify FILE    read the EEPROM and compare it with FILE; never writes\n"
    "  check FILE     validate FILE offline (no adapter, no port): format, size, errors\n"
    "                 with line numbers, SHA-256 and CRC-32 of the 512-byte image. Takes\n"
    "                 --format, --hex-base, --json and --quiet only\n"
    "  ports          list the serial devices present and the devices COM1-COM4 stand for\n"
    "                 (takes --json only)\n"
    "  probe          run the connect sequence only: does an adapter answer at the baud rate?\n"
    "\n"
    "Options:\n"
    "  --port COMn|DEVICE  the adapter's port: COM1-COM4 (as mapped in the settings, section\n"
    "                      [PORTS]) or a device path; repeat it to run on several adapters at\n"
    "                      once. Default: the window program's port setting\n"
    "  --baud N            working baud rate, decimal, 300 to 4000000 (the handshake always\n"
    "                      runs at 9600; below 300 replies miss the link's byte wait).\n"
    "                      Default: the window program's baud setting\n"
    "  --wpo               send the WPO command during the connect sequence\n"
    "  --hex-base ADDR     target address of the first EEPROM byte in Intel HEX and\n"
    "                      S-record files, decimal or with a 0x prefix (a leading 0 is no\n"
    "                      octal); default 0x0000, 0x1E00 for files holding target addresses\n"
    "  --format bin|ihex|srec  the file's format: raw bytes, Intel HEX or Motorola S-record.\n"
    "                      Default: by the name's extension\n"
    "  --verbose, -v       trace each connect step (reset, each sync attempt, ready byte,\n"
    "                      WPO, handshake, baud switch, confirmation) with its time and the\n"
    "                      bytes exchanged on standard error\n"
    "  --json              print one JSON object per adapter (per device for 'ports') on\n"
    "                      standard output instead of text\n"
    "  --quiet, -q         print nothing but errors\n"
    "  --loop              (read, write, verify) board after board: wait for a board, run,\n"
    "                      report, wait until it is gone; Ctrl+C ends after the board\n"
    "                      under way. A read saves each board as FILE-<count>.<ext>\n"
    "  --log FILE          append one JSON line per board to FILE (traceability log)\n"
    "  --serial-at ADDR    (write) stamp a serial number into each board's image at ADDR:\n"
    "                      image offset 0-511 or EEPROM address 0x1E00-0x1FFF\n"
    "  --serial-size N     the field's size, 1-8 bytes (default 4)\n"
    "  --serial-format F   le, be (binary), bcd or ascii (decimal digits); default le\n"
    "  --serial-file PATH  the counter holding the next number; advanced only when a\n"
    "                      write succeeded\n"
    "  --serial-start N    the first number of a counter file that does not exist yet\n"
    "                      (default 1)\n"
    "  --version, -V       show the name, version and commit, and exit\n"
    "  --help, -h          show this text\n"
    "\n"
    "Files: .hex .ihex .ihx are Intel HEX, .s19 .s28 .s37 .srec .mot Motorola S-record,\n"
    "anything else raw bytes (or as --format says). FILE '-' is standard input for write,\n"
    "verify and check, and standard output for read (one port, no --json; raw unless\n"
    "--format says otherwise); messages then go to standard error only.\n"
    "\n"
    "Exit codes (with several ports, the highest of them):\n"
    "  0    success\n"
    "  1    usage error\n"
    "  2    the port cannot be opened (missing, no access, held, not a serial device)\n"
    "  3    no answer from the adapter (the step that got none is named)\n"
    "  4    transfer failed (timeout, failed device read, no answer byte)\n"
    "  5    mismatch (write: an echo differed; verify: the EEPROM differs from the file)\n"
    "  6    file error (cannot read, parse or write the image file, or the report could\n"
    "       not be written to standard output)\n"
    "  129  ended by SIGHUP (the terminal closed)\n"
    "  130  interrupted by Ctrl+C (SIGINT)\n"
    "  143  ended by SIGTERM (kill, timeout)\n"
    "       On any of them every worker stops, its port closes and each adapter is\n"
    "       reported; a write says how many bytes it wrote. A signal the caller set to\n"
    "       be ignored stays ignored.\n"
    "\n"
    "Messages go to standard error as 'zelkor-cli: PORT: text' ('zelkor-cli: text' before\n"
    "a port is chosen). With --json every outcome, a usage error too, is a JSON object on\n"
    "standard output; each carries tool_version.\n";

// Accepts only bare digits: the loop rejects any sign, space or other character before strtoull
// sees it, so strtoull's own leniency (leading blanks, a minus that wraps) never applies. With
// hexPrefix, "0x" or "0X" followed by at least one character selects base 16; otherwise base 10 is
// fixed, so "010" is ten, not octal, and a bare "0x" fails on the 'x'. For example, "0x1E00" gives
// 7680 with hexPrefix and fails without it.
bool ParseUnsigned(const std::string& text, uint64_t& value, bool hexPrefix = false) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    const bool hex =
        hexPrefix && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    for (char c : digits) {
        const bool decimal = c >= '0' && c <= '9';
        const bool hexDigit = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!decimal && !(hex && hexDigit)) return false;
    }
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    // ERANGE from a value above 2^64-1 fails the parse instead of yielding strtoull's clamped
    // maximum.
    if (errno != 0 || end == digits.c_str() || *end != '\0') return false;
    value = v;
    return true;
}

// Unlike --baud, a 0x prefix is allowed here. With a 512-byte image, as the usage text gives, the
// largest base accepted is 0xFFFFFE00, whose last byte lands on 0xFFFFFFFF. On failure, base is
// left untouched.
bool ParseHexBase(const std::string& text, uint32_t& base) {
    uint64_t v = 0;
    if (!ParseUnsigned(text, v, true)) return false;
    // The whole EEPROM must fit below 4 GiB.
    if (v > 0xFFFFFFFFull - (image::EepromImage::kSize - 1)) return false;
    base = static_cast<uint32_t>(v);
    return true;
}

// Loop mode, serial numbers and the log only where they mean something.
bool CheckLineOptions(const CliOptions& options, std::string& error) {
    const Command c = options.command;
    // --loop needs a command that transfers an image. --log is refused only for ports here,
    // because check has already rejected it through its own list of allowed options.
    if (options.loop && c != Command::Read && c != Command::Write && c != Command::Verify) {
        error = "--loop works with read, write and verify";
        return false;
    }
    if (!options.logFile.empty() && c == Command::Ports) {
        error = "--log does not work with ports";
        return false;
    }
    // The serial options are checked among themselves first, so an inconsistent serial field
    // reports that error ahead of the write-only rule.
    if (!CheckSerialOptions(options.serial, error)) return false;
    if (options.serial.enabled && c != Command::Write) {
        error = "--serial-at works with write only";
        return false;
    }
    return true;
}

}  // namespace

const char* UsageText() {
    return kUsage;
}

// Help has no case of its own: it breaks out to the final return, which any value outside the enum
// also reaches.
const char* CommandName(Command command) {
    switch (command) {
        case Command::Read:
            return "read";
        case Command::Write:
            return "write";
        case Command::Verify:
            return "verify";
        case Command::Ports:
            return "ports";
        case Command::Probe:
            return "probe";
        case Command::Version:
            return "version";
        case Command::Check:
            return "check";
        case Command::Help:
            break;
    }
    return "help";
}

// Both bounds are inclusive; when this gives nullopt, ParseArguments asks BaudError for the
// message.
std::optional<uint32_t> ParseBaud(const std::string& text) {
    uint64_t v = 0;
    // Decimal only: "0x2580" is no way to write a baud rate.
    if (!ParseUnsigned(text, v) || v < kMinWorkingBaud || v > devlink::kMaxBaud)
        return std::nullopt;
    return static_cast<uint32_t>(v);
}

// Chooses between two messages. A rate in the port's range but slower than working (from
// devlink::kMinBaud up to, not including, kMinWorkingBaud) is called too slow. Anything else,
// whether malformed, too high or below kMinBaud, gets the general range message.
std::string BaudError(const std::string& text) {
    uint64_t v = 0;
    if (ParseUnsigned(text, v) && v >= devlink::kMinBaud && v < kMinWorkingBaud) {
        return "--baud " + text + " is too slow: below " + std::to_string(kMinWorkingBaud) +
               " baud a character comes too close to the 100 ms the link waits for each byte "
               "of a reply, and transfers time out";
    }
    return "--baud needs a baud rate from " + std::to_string(kMinWorkingBaud) + " to " +
           std::to_string(devlink::kMaxBaud) + ", not '" + text + "'";
}

// Scans the raw arguments without parsing them, so it still answers when ParseArguments fails. It
// stops at "--" because everything after that is positional, and it matches only a bare "--json",
// not "--json=...".
bool WantsJson(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--json") return true;
    }
    return false;
}

// An explicit --format wins. The standard stream has no extension to go by, so it defaults to raw
// bytes; otherwise the file name's extension decides.
image::FileFormat FileFormatOf(const CliOptions& options) {
    if (options.format) return *options.format;
    if (options.file == kStandardStream) return image::FileFormat::Raw;
    return image::ImageFile::FormatFor(options.file);
}

std::optional<CliOptions> ParseArguments(const std::vector<std::string>& args, std::string& error) {
    CliOptions options;
    std::vector<std::string> positional;
    std::vector<std::string> given;  // the options named, for commands that take only some
    bool help = false;
    bool version = false;
    // One pass over all arguments: options may come before, after or between positionals. A
    // repeated option overwrites (baud, format, log) or appends (port), and any option error
    // returns at once.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        // Only long options take the "--name=value" form; a short one such as "-v=1" stays whole
        // and fails later as an unknown option.
        if (arg.rfind("--", 0) == 0) {
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                hasValue = true;
            }
        }
        // Uses the inline value if there was one; otherwise it consumes the next argument whatever
        // it looks like, so "--port --json" sets the port to "--json".
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto noValue = [&]() -> bool {
            if (!hasValue) return true;
            error = arg + " takes no value";
            return false;
        };

        // Records each option-looking argument by name (after any "=value" is cut) for the
        // per-command filter below. A lone "-" is the standard-stream file, not an option, and
        // "--" is the separator.
        if (arg.size() > 1 && arg[0] == '-' && arg != "--") given.push_back(arg);
        if (arg == "--help" || arg == "-h") {
            if (!noValue()) return std::nullopt;
            help = true;
        } else if (arg == "--version" || arg == "-V") {
            if (!noValue()) return std::nullopt;
            version = true;
        } else if (arg == "--port") {
            if (!takeValue()) return std::nullopt;
            if (value.empty()) {
                error = "--port needs a port name or device";
                return std::nullopt;
            }
            options.ports.push_back(value);
        } else if (arg == "--baud") {
            if (!takeValue()) return std::nullopt;
            options.baud = ParseBaud(value);
            if (!options.baud) {
                error = BaudError(value);
                return std::nullopt;
            }
        } else if (arg == "--hex-base") {
            if (!takeValue()) return std::nullopt;
            if (!ParseHexBase(value, options.hexBase)) {
                error = "--hex-base needs an address such as 0x1E00, not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--format") {
            if (!takeValue()) return std::nullopt;
            options.format = image::ImageFile::FormatNamed(value);
            if (!options.format) {
                error = "--format needs bin, ihex or srec, not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--verbose" || arg == "-v") {
            if (!noValue()) return std::nullopt;
            options.verbose = true;
        } else if (arg == "--wpo") {
            if (!noValue()) return std::nullopt;
            options.wpo = true;
        } else if (arg == "--json") {
            if (!noValue()) return std::nullopt;
            options.json = true;
        } else if (arg == "--quiet" || arg == "-q") {
            if (!noValue()) return std::nullopt;
            options.quiet = true;
        } else if (arg == "--loop") {
            if (!noValue()) return std::nullopt;
            options.loop = true;
        } else if (arg == "--log") {
            if (!takeValue()) return std::nullopt;
            if (value.empty()) {
                error = "--log needs a file name";
                return std::nullopt;
            }
            options.logFile = value;
        } else if (IsSerialOption(arg)) {
            if (!takeValue() || !ParseSerialOption(arg, value, options.serial, error))
                return std::nullopt;
        } else if (arg == "--") {
            for (++i; i < args.size(); ++i) positional.push_back(args[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    // Help outranks version, and both outrank the command checks, so "--help" with no command or a
    // bad one still succeeds. Errors in the options themselves have already returned by this
    // point.
    if (help) {
        options.command = Command::Help;
        return options;
    }
    if (version) {
        options.command = Command::Version;
        return options;
    }
    if (positional.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    const std::string& name = positional[0];
    size_t wantFiles = 0;
    if (name == "read") {
        options.command = Command::Read;
        wantFiles = 1;
    } else if (name == "write") {
        options.command = Command::Write;
        wantFiles = 1;
    } else if (name == "verify") {
        options.command = Command::Verify;
        wantFiles = 1;
    } else if (name == "check") {
        options.command = Command::Check;
        wantFiles = 1;
    } else if (name == "ports") {
        options.command = Command::Ports;
    } else if (name == "probe") {
        options.command = Command::Probe;
    } else {
        error = "unknown command '" + name + "'";
        return std::nullopt;
    }
    // A command that never opens a port takes no port's options: one given by mistake must not
    // look obeyed.
    if (options.command == Command::Ports || options.command == Command::Check) {
        // check keeps the file-format options and quiet, while ports keeps only --json. -h and -V
        // never reach this point because help and version returned earlier. For example, "ports
        // --port COM1" fails with "ports takes no --port".
        const std::vector<std::string> taken =
            options.command == Command::Ports
                ? std::vector<std::string>{"--json"}
                : std::vector<std::string>{"--json", "--format", "--hex-base", "--quiet", "-q"};
        for (const std::string& option : given) {
            if (std::find(taken.begin(), taken.end(), option) == taken.end()) {
                error = name + " takes no " + option;
                return std::nullopt;
            }
        }
    }
    // positional[0] is the command, so the rest must match wantFiles exactly: "read" alone gives
    // "read needs exactly one FILE", and "probe x" gives "probe takes no FILE".
    if (positional.size() - 1 != wantFiles) {
        error = wantFiles ? name + " needs exactly one FILE" : name + " takes no FILE";
        return std::nullopt;
    }
    if (wantFiles) {
        options.file = positional[1];
        // Catches an empty argument such as "" passed as the file.
        if (options.file.empty()) {
            error = name + " needs a FILE name";
            return std::nullopt;
        }
        // The image on standard output leaves no room for the JSON report.
        if (options.command == Command::Read && options.file == kStandardStream && options.json) {
            error = "read - writes the image to standard output; --json cannot share it";
            return std::nullopt;
        }
        // Several adapters would each produce an image, and standard output is a single stream.
        if (options.command == Command::Read && options.file == kStandardStream &&
            options.ports.size() > 1) {
            error = "read - writes one image to standard output; give one --port";
            return std::nullopt;
        }
    }
    // Runs last, on the complete options, because the line checks depend on the command and on
    // every serial option seen.
    if (!CheckLineOptions(options, error)) return std::nullopt;
    return options;
}

}  // namespace cli
