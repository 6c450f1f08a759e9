#include "cli/CliOptions.h"

#include <cerrno>
#include <cstdlib>

#include "image/EepromImage.h"
#include "link/SerialPort.h"

namespace cli {

namespace {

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
    "  ports          list the serial devices present and the devices COM1-COM4 stand for\n"
    "  probe          run the connect sequence only: does an adapter answer at the baud rate?\n"
    "\n"
    "Options:\n"
    "  --port COMn|DEVICE  the adapter's port: COM1-COM4 (as mapped in the settings, section\n"
    "                      [PORTS]) or a device path; repeat it to run on several adapters at\n"
    "                      once. Default: the window program's port setting\n"
    "  --baud N            working baud rate (the handshake always runs at 9600). Default:\n"
    "                      the window program's baud setting\n"
    "  --wpo               send the WPO command during the connect sequence\n"
    "  --hex-base ADDR     target address of the first EEPROM byte in Intel HEX files\n"
    "                      (default 0x0000; 0x1E00 for files holding target addresses)\n"
    "  --json              print one JSON object per adapter (per device for 'ports') on\n"
    "                      standard output instead of text\n"
    "  --quiet             print nothing but errors\n"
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
    "  --help              show this text\n"
    "\n"
    "Files: a name ending in .hex (or .ihex, .ihx) is Intel HEX, anything else raw bytes.\n"
    "\n"
    "Exit codes (with several ports, the highest of them):\n"
    "  0    success\n"
    "  1    usage error\n"
    "  2    the port cannot be opened\n"
    "  3    no answer from the adapter (sync, handshake or confirmation failed)\n"
    "  4    transfer failed (timeout, failed device read, no answer byte)\n"
    "  5    mismatch (write: an echo differed; verify: the EEPROM differs from the file)\n"
    "  6    file error (cannot read, parse or write the image file)\n"
    "  130  interrupted (Ctrl+C); the ports are closed\n";

bool ParseUnsigned(const std::string& text, uint64_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    value = v;
    return true;
}

bool ParseHexBase(const std::string& text, uint32_t& base) {
    uint64_t v = 0;
    if (!ParseUnsigned(text, v)) return false;
    // The whole EEPROM must fit below 4 GiB.
    if (v > 0xFFFFFFFFull - (image::EepromImage::kSize - 1)) return false;
    base = static_cast<uint32_t>(v);
    return true;
}

// Loop mode, serial numbers and the log only where they mean something.
bool CheckLineOptions(const CliOptions& options, std::string& error) {
    const Command c = options.command;
    if (options.loop && c != Command::Read && c != Command::Write && c != Command::Verify) {
        error = "--loop works with read, write and verify";
        return false;
    }
    if (!options.logFile.empty() && c == Command::Ports) {
        error = "--log does not work with ports";
        return false;
    }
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
        case Command::Help:
            break;
    }
    return "help";
}

std::optional<uint32_t> ParseBaud(const std::string& text) {
    uint64_t v = 0;
    // Decimal only: "0x2580" is no way to write a baud rate.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    if (!ParseUnsigned(text, v) || v < devlink::kMinBaud || v > devlink::kMaxBaud)
        return std::nullopt;
    return static_cast<uint32_t>(v);
}

std::optional<CliOptions> ParseArguments(const std::vector<std::string>& args, std::string& error) {
    CliOptions options;
    std::vector<std::string> positional;
    bool help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0) {
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                hasValue = true;
            }
        }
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

        if (arg == "--help" || arg == "-h") {
            if (!noValue()) return std::nullopt;
            help = true;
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
                error = "--baud needs a baud rate from " + std::to_string(devlink::kMinBaud) +
                        " to " + std::to_string(devlink::kMaxBaud) + ", not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--hex-base") {
            if (!takeValue()) return std::nullopt;
            if (!ParseHexBase(value, options.hexBase)) {
                error = "--hex-base needs an address such as 0x1E00, not '" + value + "'";
                return std::nullopt;
            }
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
    if (help) {
        options.command = Command::Help;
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
    } else if (name == "ports") {
        options.command = Command::Ports;
    } else if (name == "probe") {
        options.command = Command::Probe;
    } else {
        error = "unknown command '" + name + "'";
        return std::nullopt;
    }
    if (positional.size() - 1 != wantFiles) {
        error = wantFiles ? name + " needs exactly one FILE" : name + " takes no FILE";
        return std::nullopt;
    }
    if (wantFiles) {
        options.file = positional[1];
        if (options.file.empty()) {
            error = name + " needs a FILE name";
            return std::nullopt;
        }
    }
    if (!CheckLineOptions(options, error)) return std::nullopt;
    return options;
}

}  // namespace cli
