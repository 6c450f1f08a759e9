/*
 * Reads and writes the EEPROM image as Intel HEX text. Parsing decodes each line into checksummed
 * bytes, tracks the upper address from 02 and 04 records, and hands each data byte to
 * RecordImage::Place, which keeps them in a scratch image with a mask of given bytes. Parse then
 * demands the whole image, while ParsePartial copies only the given bytes, so a failure leaves the
 * caller's image unchanged. Format writes 16-byte data records, an 04 record whenever the upper 16
 * address bits change, and a closing end-of-file record.
 */
#include "image/IntelHex.h"

#include "image/RecordImage.h"
#include "image/TextLines.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <vector>

namespace image::IntelHex {

namespace {

constexpr uint8_t kData = 0x00;
constexpr uint8_t kEndOfFile = 0x01;
constexpr uint8_t kExtendedSegment = 0x02;
constexpr uint8_t kStartSegment = 0x03;
constexpr uint8_t kExtendedLinear = 0x04;
constexpr uint8_t kStartLinear = 0x05;
constexpr size_t kRecordBytes = 16;
constexpr size_t kImageSize = image::EepromImage::kSize;

using RecordImage::Hex;
using RecordImage::HexDigit;

// The record's bytes (count, address, type, data, checksum) from ":LLAAAATT...CC".
bool DecodeLine(const std::string& line, std::vector<uint8_t>& bytes, std::string& why) {
    // Callers pass only non-empty lines, so indexing the first character is in range.
    if (line[0] != ':') {
        why = "not a record (no ':' at the start)";
        return false;
    }
    const size_t digits = line.size() - 1;
    // Ten digits are the five fixed bytes (count, two address bytes, type and checksum); an even
    // count keeps each pair of digits one byte.
    if (digits % 2 != 0 || digits < 10) {
        why = "record too short or an odd number of digits";
        return false;
    }
    bytes.clear();
    for (size_t i = 1; i < line.size(); i += 2) {
        int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) {
            why = "not a hexadecimal digit";
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    // A count of 0x10, for example, needs 21 bytes: 16 data bytes plus the five fixed ones.
    if (bytes.size() != size_t{bytes[0]} + 5) {
        why = "byte count does not match the record's length";
        return false;
    }
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    // All bytes of a valid record, the checksum included, sum to zero modulo 256.
    if (sum != 0) {
        why = "bad checksum";
        return false;
    }
    return true;
}

void AppendRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* data,
                  size_t count) {
    char text[16];
    uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
    std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(count),
                  static_cast<unsigned>(address), static_cast<unsigned>(type));
    out += text;
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(data[i]));
        out += text;
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    // 0x100 - sum makes the total zero modulo 256: a sum of 0x12 gives 0xEE, and a sum of 0 gives
    // 0x100, which the uint8_t cast turns into 0x00.
    std::snprintf(text, sizeof text, "%02X\n", static_cast<unsigned>(uint8_t(0x100 - sum)));
    out += text;
}

}  // namespace

namespace {

// Reads every record into `bytes`, noting each byte given; false with the reason otherwise.
bool ParseRecords(const std::string& text, uint32_t base, ImageBytes& bytes, GivenBytes& given,
                  std::string& error) {
    uint64_t upper = 0;  // from the last extended address record
    bool ended = false;
    std::vector<uint8_t> record;
    TextLines lines(text);
    std::string line;
    while (lines.Next(line)) {
        const size_t lineNumber = lines.Number();
        if (line.empty()) continue;
        // A second file glued on after the end would otherwise be dropped without a word.
        if (ended) {
            error = "line " + std::to_string(lineNumber) + ": data after the end-of-file record";
            return false;
        }
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        std::string why;
        if (!DecodeLine(line, record, why)) return fail(why);
        const uint8_t count = record[0];
        const uint16_t offset = static_cast<uint16_t>(record[1] << 8 | record[2]);
        const uint8_t type = record[3];
        const uint8_t* data = record.data() + 4;
        switch (type) {
            case kData:
                for (size_t i = 0; i < count; ++i) {
                    // Offsets wrap within their 64 KiB segment.
                    const uint64_t address = upper + ((offset + i) & 0xFFFF);
                    std::string why;
                    if (!RecordImage::Place(address, data[i], base, bytes, given, why))
                        return fail(why);
                }
                break;
            case kEndOfFile:
                if (count != 0) return fail("end-of-file record carries data");
                ended = true;
                break;
            case kExtendedSegment:
            case kExtendedLinear: {
                if (count != 2) return fail("address record needs 2 data bytes");
                const uint64_t value = uint64_t{data[0]} << 8 | data[1];
                // An 04 record gives bits 16-31 of the address; an 02 record gives a segment
                // counted in 16-byte paragraphs, so 0x01E0 becomes 0x1E00.
                upper = type == kExtendedLinear ? value << 16 : value << 4;
                break;
            }
            case kStartSegment:
            case kStartLinear:
                if (count != 4) return fail("start address record needs 4 data bytes");
                break;  // an EEPROM image has no entry point
            default:
                return fail("unknown record type " + Hex(type, 2));
        }
    }
    // A file cut off between lines still decodes line by line, so only the missing end record
    // reveals it.
    if (!ended) {
        error = "no end-of-file record (is the file cut short?)";
        return false;
    }
    return true;
}

}  // namespace

bool Parse(const std::string& text, uint32_t base, ImageBytes& image, std::string& error) {
    // Records land in a scratch image first, so the caller's image changes only when every byte
    // was given.
    ImageBytes bytes{};
    GivenBytes given;
    return ParseRecords(text, base, bytes, given, error) &&
           RecordImage::TakeWhole(bytes, given, base, image, error);
}

bool ParsePartial(const std::string& text, uint32_t base, ImageBytes& image, GivenBytes& given,
                  std::string& error) {
    ImageBytes bytes{};
    GivenBytes found;
    if (!ParseRecords(text, base, bytes, found, error)) return false;
    RecordImage::TakeGiven(bytes, found, image, given);
    return true;
}

std::string Format(const ImageBytes& image, uint32_t base) {
    return Format(image, base, kImageSize);
}

std::string Format(const ImageBytes& image, uint32_t base, size_t count) {
    std::string out;
    uint64_t currentUpper = 0;
    // A count beyond 512 is clamped, so reads stay within the image.
    const size_t end = std::min(count, kImageSize);
    for (size_t i = 0; i < end;) {
        const uint64_t address = uint64_t{base} + i;
        const uint64_t upper = address & ~uint64_t{0xFFFF};
        // currentUpper starts at 0, so a base below 0x10000 (such as 0x0000 or 0x1E00) needs no 04
        // record; a higher address emits one carrying bits 16-31 before its first data record.
        if (upper != currentUpper) {
            const uint8_t value[2] = {static_cast<uint8_t>(address >> 24),
                                      static_cast<uint8_t>(address >> 16)};
            AppendRecord(out, kExtendedLinear, 0, value, 2);
            currentUpper = upper;
        }
        // A record never crosses a 64 KiB boundary.
        size_t n = std::min(kRecordBytes, end - i);
        // At offset 0xFFF8, for example, only 8 bytes fit before 0x10000, so the record is cut
        // there and the next starts after a new 04 record.
        n = std::min<size_t>(n, 0x10000 - (address & 0xFFFF));
        AppendRecord(out, kData, static_cast<uint16_t>(address & 0xFFFF), image.data() + i, n);
        i += n;
    }
    AppendRecord(out, kEndOfFile, 0, nullptr, 0);
    return out;
}

}  // namespace image::IntelHex
