/*
 * Lays serial numbers into an EEPROM image and hands them out from a counter file shared between
 * processes. The --serial-* options are parsed one at a time and then checked together;
 * SerialLimit caps the number by the field's size and format, and StampSerial writes it into the
 * image. Each SerialCounter step (Prepare before ports open, Take per board, then Commit or
 * Release) runs through Locked, which takes an exclusive flock, parses the counter into State,
 * tidies it, applies the step and replaces the file only when its text changed.
 */
#include "cli/SerialStamp.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "image/EepromImage.h"
#include "storage/SafeFile.h"

namespace cli {

namespace {

constexpr uint32_t kImageSize = image::EepromImage::kSize;
constexpr uint32_t kFirstAddress = image::EepromImage::kBaseAddress;
// A counter file is a few lines; anything longer is not one.
constexpr qint64 kMaxCounterFile = 64 * 1024;
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kWrittenWord = "written";
constexpr const char* kWritingWord = "writing";

// Decimal digits only: a leading zero is no octal prefix here.
bool ParseDecimal(const std::string& text, uint64_t& value) {
    // Twenty digits cover UINT64_MAX; the check before each multiply rejects a larger value
    // instead of letting it wrap. Empty text and signs are refused.
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

// Decimal, or hexadecimal after 0x.
bool ParseAddress(const std::string& text, uint64_t& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // At most eight hex digits follow 0x, so the value fits in 32 bits; a bare "0x" falls
        // through to ParseDecimal and fails there.
        if (text.size() > 10) return false;
        uint64_t v = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) return false;
            v = v * 16 + static_cast<uint64_t>(digit);
        }
        value = v;
        return true;
    }
    return ParseDecimal(text, value);
}

// Exponents reach at most 16 here (eight BCD bytes), and 10^16 fits in 64 bits.
uint64_t PowerOfTen(uint32_t exponent) {
    uint64_t v = 1;
    for (uint32_t i = 0; i < exponent; ++i) v *= 10;
    return v;
}

bool ProcessAlive(long pid) {
    if (pid <= 0) return false;
    // Signal 0 only tests for existence, and EPERM means the process exists under another user.
    // Non-positive pids are refused because kill would then address a process group or every
    // process.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

bool IsSerialOption(const std::string& name) {
    return name == "--serial-at" || name == "--serial-size" || name == "--serial-format" ||
           name == "--serial-file" || name == "--serial-start";
}

bool ParseSerialOption(const std::string& name, const std::string& value, SerialOptions& serial,
                       std::string& error) {
    uint64_t v = 0;
    if (name == "--serial-at") {
        if (!ParseAddress(value, v) ||
            !(v < kImageSize || (v >= kFirstAddress && v < kFirstAddress + kImageSize))) {
            error =
                "--serial-at needs an image offset 0-511 or an EEPROM address 0x1E00-0x1FFF, "
                "not '" +
                value + "'";
            return false;
        }
        serial.enabled = true;
        serial.offset = static_cast<uint32_t>(v >= kFirstAddress ? v - kFirstAddress : v);
    } else if (name == "--serial-size") {
        if (!ParseDecimal(value, v) || v < 1 || v > kMaxSerialSize) {
            error = "--serial-size needs a number of bytes from 1 to 8, not '" + value + "'";
            return false;
        }
        serial.size = static_cast<uint32_t>(v);
        // The Given flags let CheckSerialOptions tell a companion option set on the command line
        // from a default.
        serial.sizeGiven = true;
    } else if (name == "--serial-format") {
        if (value == "le") {
            serial.format = SerialFormat::Le;
        } else if (value == "be") {
            serial.format = SerialFormat::Be;
        } else if (value == "bcd") {
            serial.format = SerialFormat::Bcd;
        } else if (value == "ascii") {
            serial.format = SerialFormat::Ascii;
        } else {
            error = "--serial-format needs le, be, bcd or ascii, not '" + value + "'";
            return false;
        }
        serial.formatGiven = true;
    } else if (name == "--serial-file") {
        if (value.empty()) {
            error = "--serial-file needs a file name";
            return false;
        }
        serial.counterFile = value;
    } else if (name == "--serial-start") {
        if (!ParseDecimal(value, v) || v > kMaxSerial) {
            error = "--serial-start needs a decimal number from 0 to " +
                    std::to_string(kMaxSerial) + ", not '" + value + "'";
            return false;
        }
        serial.start = v;
        serial.startGiven = true;
    }
    return true;
}

bool CheckSerialOptions(const SerialOptions& serial, std::string& error) {
    const bool anyOther =
        serial.sizeGiven || serial.formatGiven || serial.startGiven || !serial.counterFile.empty();
    if (!serial.enabled) {
        if (anyOther) error = "the --serial-* options need --serial-at";
        return !anyOther;
    }
    if (serial.counterFile.empty()) {
        error = "--serial-at needs --serial-file, the counter that hands out the numbers";
        return false;
    }
    // For example, offset kImageSize-2 with the default size 4 reaches two bytes past the image;
    // both values are small, so the sum cannot overflow.
    if (serial.offset + serial.size > kImageSize) {
        error = "a serial number of " + std::to_string(serial.size) + " bytes at image offset " +
                std::to_string(serial.offset) + " runs past the end of the image";
        return false;
    }
    return true;
}

uint64_t SerialLimit(const SerialOptions& serial) {
    uint64_t limit = 0;
    switch (serial.format) {
        case SerialFormat::Le:
        case SerialFormat::Be:
            // Eight bytes take all 64 bits, where a shift by 64 would be undefined; 2 bytes give
            // 65535. Every format is then capped at kMaxSerial.
            limit = serial.size >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * serial.size)) - 1;
            break;
        case SerialFormat::Bcd:
            // 2 digits a byte; 8 bytes would be 16 digits, below 2^63.
            limit = PowerOfTen(2 * serial.size) - 1;
            break;
        case SerialFormat::Ascii:
            // One digit a byte: 3 bytes hold at most 999.
            limit = PowerOfTen(serial.size) - 1;
            break;
    }
    return std::min(limit, kMaxSerial);
}

void StampSerial(uint64_t number, const SerialOptions& serial, image::ImageBytes& image) {
    uint8_t* field = image.data() + serial.offset;
    const uint32_t n = serial.size;
    for (uint32_t i = 0; i < n; ++i) {
        // i counts from the least significant end.
        const uint32_t at = serial.format == SerialFormat::Le ? i : n - 1 - i;
        switch (serial.format) {
            case SerialFormat::Le:
            case SerialFormat::Be:
                // 0x1234 in 2 bytes gives 34 12 for Le and 12 34 for Be.
                field[at] = static_cast<uint8_t>(number >> (8 * i));
                break;
            case SerialFormat::Bcd: {
                // Byte i takes a pair of decimal digits as two nibbles: 1234 in 2 bytes gives 0x12
                // then 0x34.
                const uint64_t pair = (number / PowerOfTen(2 * i)) % 100;
                field[at] = static_cast<uint8_t>(((pair / 10) << 4) | (pair % 10));
                break;
            }
            case SerialFormat::Ascii:
                // 42 in 3 bytes gives the characters 0, 4, 2.
                field[at] = static_cast<uint8_t>('0' + (number / PowerOfTen(i)) % 10);
                break;
        }
    }
}

std::string SerialFieldText(const SerialOptions& serial) {
    std::string text = std::to_string(serial.size) + (serial.size == 1 ? " byte" : " bytes");
    switch (serial.format) {
        case SerialFormat::Le:
            return text + ", little-endian";
        case SerialFormat::Be:
            return text + ", big-endian";
        case SerialFormat::Bcd:
            return text + " of BCD";
        case SerialFormat::Ascii:
            return text + " of ASCII digits";
    }
    return text;
}

// What the counter file holds.
struct SerialCounter::State {
    uint64_t next = 1;
    std::set<uint64_t> written;        // used for good, above next
    std::map<uint64_t, long> writing;  // reserved by a running process

    // Blank lines are skipped anywhere. The first other line must be a bare number of at most
    // kMaxSerial; after it only "written N" and "writing N PID" with nothing following are
    // accepted, and any other line fails with its line number. A repeated writing line for one N
    // keeps the last pid.
    bool Parse(const std::string& text, std::string& error) {
        std::istringstream lines(text);
        std::string line;
        bool first = true;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            // Lets a file saved with CRLF line ends parse.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::istringstream words(line);
            std::string word, value, pid;
            if (!(words >> word)) continue;
            std::string rest;
            uint64_t v = 0;
            if (first) {
                first = false;
                if (!ParseDecimal(word, v) || v > kMaxSerial || (words >> rest)) {
                    error = "line " + std::to_string(number) + " is not a serial number";
                    return false;
                }
                next = v;
                continue;
            }
            words >> value;
            if (word == kWrittenWord && ParseDecimal(value, v) && !(words >> rest)) {
                written.insert(v);
                continue;
            }
            uint64_t p = 0;
            if (word == kWritingWord && ParseDecimal(value, v) && (words >> pid) &&
                ParseDecimal(pid, p) && !(words >> rest)) {
                writing[v] = static_cast<long>(p);
                continue;
            }
            error = "line " + std::to_string(number) + " is not understood";
            return false;
        }
        // An empty file, or one holding only blank lines, is damaged rather than new; only a
        // missing file starts from start_.
        if (first) {
            error = "it holds no number";
            return false;
        }
        return true;
    }

    // Sets and maps iterate in ascending order, so the text is canonical and can be compared with
    // the bytes read.
    std::string Text() const {
        std::string text = std::to_string(next) + "\n";
        for (uint64_t n : written)
            text += std::string(kWrittenWord) + " " + std::to_string(n) + "\n";
        for (const auto& [n, pid] : writing)
            text += std::string(kWritingWord) + " " + std::to_string(n) + " " +
                    std::to_string(pid) + "\n";
        return text;
    }

    // Drops what no longer needs saying: reservations of processes that are gone (they never
    // finished their board), and used numbers the counter has moved past.
    void Tidy() {
        // Dropping a reservation whose process is gone makes its number free again for FirstFree.
        for (auto it = writing.begin(); it != writing.end();)
            it = ProcessAlive(it->second) ? std::next(it) : writing.erase(it);
        while (written.count(next) != 0) written.erase(next++);
        written.erase(written.begin(), written.lower_bound(next));
    }

    uint64_t FirstFree() const {
        uint64_t n = next;
        while (written.count(n) != 0 || writing.count(n) != 0) ++n;
        return n;
    }
};

SerialCounter::SerialCounter(std::string path, uint64_t start)
    : path_(std::move(path)), start_(start) {}

template <typename Change>
bool SerialCounter::Locked(Change change, std::string& error) {
    const std::string lockPath = path_ + kLockSuffix;
    // O_NOFOLLOW refuses a symlink in place of the lock file, and O_CLOEXEC keeps spawned children
    // from holding the lock. The lock file is never removed, so every process locks the same file.
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lock < 0) {
        error = "cannot open the serial number lock " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    int locked = 0;
    // A signal only restarts the wait; any other error ends the step.
    while ((locked = flock(lock, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        error = "cannot lock " + lockPath + ": " + std::strerror(errno);
        close(lock);
        return false;
    }

    const QString path = QFile::decodeName(QByteArray::fromStdString(path_));
    State state;
    bool ok = true;
    const storage::FileRead read = storage::ReadRegularFile(path, kMaxCounterFile);
    // A missing counter starts at start_; the text read counts as empty, so a successful step
    // below creates the file.
    if (read.outcome == storage::ReadOutcome::Missing) {
        state.next = start_;
    } else if (read.outcome != storage::ReadOutcome::Ok) {
        error = "cannot read the serial number counter " + path_ + ": " + read.reason.toStdString();
        ok = false;
    } else if (std::string why; !state.Parse(read.bytes.toStdString(), why)) {
        error = "the serial number counter " + path_ + " is damaged: " + why;
        ok = false;
    }
    if (ok) {
        state.Tidy();
        const std::string before =
            read.outcome == storage::ReadOutcome::Ok ? read.bytes.toStdString() : std::string();
        ok = change(state, error);
        const std::string after = state.Text();
        // The file is replaced only when the step succeeds and its canonical text differs from the
        // bytes read; a refused Prepare or Take writes nothing, not even the tidying.
        if (ok && after != before) {
            QString reason;
            if (!storage::WriteFileAtomically(path, QByteArray::fromStdString(after), &reason)) {
                error = "cannot update the serial number counter " + path_ + ": " +
                        reason.toStdString();
                ok = false;
            }
        }
    }
    // Closing the descriptor lets the next process in.
    close(lock);
    return ok;
}

bool SerialCounter::Prepare(uint64_t limit, uint64_t& next, std::string& error) {
    return Locked(
        [&](State& state, std::string& why) {
            // Nothing is reserved; the file is still created or rewritten when tidying changed its
            // text.
            next = state.FirstFree();
            if (next <= limit) return true;
            why = "the next serial number " + std::to_string(next) + " does not fit";
            return false;
        },
        error);
}

bool SerialCounter::Take(uint64_t limit, uint64_t& number, std::string& error) {
    return Locked(
        [&](State& state, std::string& why) {
            number = state.FirstFree();
            if (number > limit) {
                why = "the next serial number " + std::to_string(number) + " does not fit";
                return false;
            }
            // Keyed by this process's id: if the process dies before Commit or Release, the next
            // Tidy frees the number.
            state.writing[number] = static_cast<long>(getpid());
            return true;
        },
        error);
}

bool SerialCounter::Commit(uint64_t number, std::string& error) {
    return Locked(
        [&](State& state, std::string&) {
            // Example: next 5 and a reservation of 5 give written {5}, and Tidy then moves next to
            // 6 and empties written.
            state.writing.erase(number);
            state.written.insert(number);
            state.Tidy();
            return true;
        },
        error);
}

bool SerialCounter::Release(uint64_t number, std::string& error) {
    return Locked(
        [&](State& state, std::string&) {
            // The number stays at or above next, since Tidy only moves next over used numbers, so
            // FirstFree can hand it out again.
            state.writing.erase(number);
            return true;
        },
        error);
}

}  // namespace cli
