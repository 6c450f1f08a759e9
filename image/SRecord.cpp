#include "image/SRecord.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace image::SRecord {

namespace {

constexpr size_t kImageSize = image::EepromImage::kSize;
constexpr size_t kRecordBytes = 16;
// Bytes of the address field of record types 0 to 9 (0: no such type).
constexpr int kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// The record's type and bytes (count, address, data, checksum) from "Stnn...".
bool DecodeLine(const std::string& line, int& type, std::vector<uint8_t>& bytes, std::string& why) {
    if (line.size() < 2 || (line[0] != 'S' && line[0] != 's') || line[1] < '0' || line[1] > '9') {
        why = "not a record (no 'S' and type digit at the start)";
        return false;
    }
    type = line[1] - '0';
    if (kAddressBytes[type] == 0) {
        why = "unknown record type S" + std::string(1, line[1]);
        return false;
    }
    const size_t digits = line.size() - 2;
    if (digits % 2 != 0 || digits < 2) {
        why = "record too short or an odd number of digits";
        return false;
    }
    bytes.clear();
    for (size_t i = 2; i < line.size(); i += 2) {
        const int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) {
            why = "not a hexadecimal digit";
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    if (bytes.size() != size_t{bytes[0]} + 1) {
        why = "byte count does not match the record's length";
        return false;
    }
    if (bytes[0] < kAddressBytes[type] + 1) {
        why = "record too short for its address";
        return false;
    }
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    if (static_cast<uint8_t>(~sum) != bytes.back()) {
        why = "bad checksum";
        return false;
    }
    return true;
}

// Reads every record into `bytes`, noting each byte given; false with the reason otherwise.
bool ParseRecords(const std::string& text, uint32_t base, ImageBytes& bytes, GivenBytes& given,
                  std::string& error) {
    bool ended = false;
    size_t lineNumber = 0;
    std::vector<uint8_t> record;
    for (size_t pos = 0; pos < text.size() && !ended;) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        int type = 0;
        std::string why;
        if (!DecodeLine(line, type, record, why)) return fail(why);
        const int addressBytes = kAddressBytes[type];
        uint64_t address = 0;
        for (int i = 0; i < addressBytes; ++i) address = address << 8 | record[1 + i];
        const size_t first = 1 + static_cast<size_t>(addressBytes);
        const size_t count = record.size() - 1 - first;
        switch (type) {
            case 1:
            case 2:
            case 3:
                for (size_t i = 0; i < count; ++i) {
                    const uint64_t at = address + i;
                    if (at < base || at - base >= kImageSize) {
                        return fail("address " + Hex(at, 4) + " lies outside the image (" +
                                    Hex(base, 4) + "-" + Hex(uint64_t{base} + kImageSize - 1, 4) +
                                    ")");
                    }
                    const size_t index = static_cast<size_t>(at - base);
                    const uint8_t value = record[first + i];
                    if (given[index] && bytes[index] != value)
                        return fail("address " + Hex(at, 4) + " is given twice");
                    given[index] = true;
                    bytes[index] = value;
                }
                break;
            case 7:
            case 8:
            case 9:
                ended = true;  // an EEPROM image has no entry point
                break;
            default:
                break;  // header and record counts carry nothing for the image
        }
    }
    if (!ended) {
        error = "no termination record (S7, S8 or S9; is the file cut short?)";
        return false;
    }
    return true;
}

void AppendRecord(std::string& out, int type, uint64_t address, const uint8_t* data, size_t count) {
    const int addressBytes = kAddressBytes[type];
    char text[16];
    const size_t length = static_cast<size_t>(addressBytes) + count + 1;
    std::snprintf(text, sizeof text, "S%d%02X", type, static_cast<unsigned>(length));
    out += text;
    uint8_t sum = static_cast<uint8_t>(length);
    for (int i = addressBytes - 1; i >= 0; --i) {
        const uint8_t b = static_cast<uint8_t>(address >> (8 * i));
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(b));
        out += text;
        sum = static_cast<uint8_t>(sum + b);
    }
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(data[i]));
        out += text;
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    std::snprintf(text, sizeof text, "%02X\n", static_cast<unsigned>(uint8_t(~sum)));
    out += text;
}

}  // namespace

bool Parse(const std::string& text, uint32_t base, ImageBytes& image, std::string& error) {
    ImageBytes bytes{};
    GivenBytes given;
    if (!ParseRecords(text, base, bytes, given, error)) return false;
    if (!given.all()) {
        size_t first = 0;
        while (given[first]) ++first;
        error = "gives " + std::to_string(given.count()) + " of the " + std::to_string(kImageSize) +
                " bytes; the first missing address is " + Hex(uint64_t{base} + first, 4);
        return false;
    }
    image = bytes;
    return true;
}

bool ParsePartial(const std::string& text, uint32_t base, ImageBytes& image, GivenBytes& given,
                  std::string& error) {
    ImageBytes bytes{};
    GivenBytes found;
    if (!ParseRecords(text, base, bytes, found, error)) return false;
    for (size_t i = 0; i < kImageSize; ++i)
        if (found[i]) image[i] = bytes[i];
    given = found;
    return true;
}

std::string Format(const ImageBytes& image, uint32_t base) {
    return Format(image, base, kImageSize);
}

std::string Format(const ImageBytes& image, uint32_t base, size_t count) {
    const size_t end = std::min(count, kImageSize);
    const uint64_t last = uint64_t{base} + (end > 0 ? end - 1 : 0);
    const int dataType = last <= 0xFFFF ? 1 : last <= 0xFFFFFF ? 2 : 3;
    std::string out;
    AppendRecord(out, 0, 0, nullptr, 0);
    for (size_t i = 0; i < end; i += kRecordBytes)
        AppendRecord(out, dataType, uint64_t{base} + i, image.data() + i,
                     std::min(kRecordBytes, end - i));
    AppendRecord(out, 10 - dataType, 0, nullptr, 0);
    return out;
}

}  // namespace image::SRecord
