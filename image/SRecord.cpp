/*
 * Reads and writes Motorola S-record text for the EEPROM image. ParseRecords takes lines from
 * TextLines and checks each one with DecodeLine, using AddressBytes for the width of the address
 * field. It puts each data byte into a scratch image through RecordImage::Place, counts data
 * records for the S5/S6 check, and requires one end record. Parse then needs the whole image
 * (TakeWhole), while ParsePartial copies only the bytes given (TakeGiven), so a failed parse never
 * touches the caller's image. Format chooses the narrowest data record type for the image's last
 * address and builds every line through AppendRecord.
 */
#include "image/SRecord.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <vector>

#include "image/RecordImage.h"
#include "image/TextLines.h"

namespace image::SRecord {

namespace {

constexpr size_t kImageSize = image::EepromImage::kSize;
// Data bytes per record that Format writes; the last record of an image may be shorter.
constexpr size_t kRecordBytes = 16;
// What the header record of a saved file says.
constexpr char kHeaderText[] = "EEPROM";
// The largest address each data record type can hold.
constexpr uint64_t kMax16 = 0xFFFF;
constexpr uint64_t kMax24 = 0xFFFFFF;

using RecordImage::HexDigit;

// Bytes of the address field for each record type; 0 for a type that does not exist.
size_t AddressBytes(char type) {
    // A 0 here makes DecodeLine reject the line, so S4 and unknown types never reach the switch in
    // ParseRecords.
    switch (type) {
        case '0':
        case '1':
        case '5':
        case '9':
            return 2;
        case '2':
        case '6':
        case '8':
            return 3;
        case '3':
        case '7':
            return 4;
        default:
            return 0;
    }
}

// One Record is reused for every line in ParseRecords; each successful DecodeLine overwrites all
// three fields.
struct Record {
    char type = 0;
    uint64_t address = 0;
    std::vector<uint8_t> data;
};

// "SnCC" + address + data + checksum, checked.
bool DecodeLine(const std::string& line, Record& record, std::string& why) {
    // A lowercase 's' is accepted as well.
    if (line.size() < 2 || (line[0] != 'S' && line[0] != 's')) {
        why = "not an S-record (no 'S' at the start)";
        return false;
    }
    record.type = line[1];
    const size_t addressBytes = AddressBytes(record.type);
    if (addressBytes == 0) {
        why = std::string("unknown record type S") + record.type;
        return false;
    }
    const size_t digits = line.size() - 2;
    // An even count of at least two hex digits keeps every digit paired and ensures bytes[0], the
    // count byte, exists.
    if (digits % 2 != 0 || digits < 2) {
        why = "record too short or an odd number of digits";
        return false;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 2; i < line.size(); i += 2) {
        const int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) {
            why = "not a hexadecimal digit";
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    // The count byte covers the address, data and checksum but not itself. For example, an S1
    // record with 3 data bytes has count 06 and 7 bytes in all.
    if (bytes.size() != size_t{bytes[0]} + 1) {
        why = "byte count does not match the record's length";
        return false;
    }
    // The count must hold at least the address and the checksum. S1 with count 03 is the shortest
    // valid S1 and has no data.
    if (bytes[0] < addressBytes + 1) {
        why = "record too short for its address";
        return false;
    }
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    // The checksum is the ones' complement of the low byte of the sum of the count, address and
    // data. For example, bytes 03 00 05 sum to 08 and need F7.
    if (static_cast<uint8_t>(~sum) != bytes.back()) {
        why = "bad checksum";
        return false;
    }
    record.address = 0;
    // The address is big-endian, most significant byte first.
    for (size_t i = 0; i < addressBytes; ++i) record.address = record.address << 8 | bytes[1 + i];
    record.data.assign(bytes.begin() + 1 + static_cast<std::ptrdiff_t>(addressBytes),
                       bytes.end() - 1);
    return true;
}

// Builds the same layout that DecodeLine checks. For example, an S5 with address 5 comes out as
// S5030005F7: count 03, address 0005, then ~(03+00+05) = F7. Address bits above the field's width
// are dropped.
void AppendRecord(std::string& out, char type, uint64_t address, const uint8_t* data,
                  size_t count) {
    const size_t addressBytes = AddressBytes(type);
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(addressBytes + count + 1));
    // i counts down from addressBytes-1 to 0, so the high byte goes out first.
    for (size_t i = addressBytes; i-- > 0;)
        bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data, data + count);
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    bytes.push_back(static_cast<uint8_t>(~sum));
    out += 'S';
    out += type;
    // Two hex digits plus the terminator.
    char text[4];
    for (uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(b));
        out += text;
    }
    out += '\n';
}

// Reads every record and checks it; the bytes given land in `bytes`, marked in `given`.
bool ParseRecords(const std::string& text, uint32_t base, ImageBytes& bytes, GivenBytes& given,
                  std::string& error) {
    // A running total, so a count record is checked against the data records before it, wherever
    // it stands.
    uint64_t dataRecords = 0;
    bool ended = false;
    TextLines lines(text);
    std::string line;
    Record record;
    while (lines.Next(line)) {
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lines.Number()) + ": " + why;
            return false;
        };
        // Blank lines are skipped anywhere, including after the end record.
        if (line.empty()) continue;
        if (ended) return fail("data after the end record");
        std::string why;
        if (!DecodeLine(line, record, why)) return fail(why);
        switch (record.type) {
            case '0':
                break;  // a header: a name or a comment, nothing for the image
            case '1':
            case '2':
            case '3':
                ++dataRecords;
                for (size_t i = 0; i < record.data.size(); ++i) {
                    std::string why;
                    // Each byte is placed at its own address, so a record may cross any boundary
                    // that Place allows; a rejection fails with Place's reason and the line
                    // number.
                    if (!RecordImage::Place(record.address + i, record.data[i], base, bytes, given,
                                            why))
                        return fail(why);
                }
                break;
            case '5':
            case '6':
                if (!record.data.empty()) return fail("count record carries data");
                // The count record's address field carries the count.
                if (record.address != dataRecords) {
                    return fail("count record says " + std::to_string(record.address) +
                                " data records, the file has " + std::to_string(dataRecords) +
                                " before it");
                }
                break;
            case '7':
            case '8':
            case '9':
                if (!record.data.empty()) return fail("end record carries data");
                ended = true;
                break;
            default:  // S4 is reserved
                return fail(std::string("unknown record type S") + record.type);
        }
    }
    // A file cut off before S7/S8/S9 fails even when all of its data parsed.
    if (!ended) {
        error = "no end record (S7, S8 or S9; is the file cut short?)";
        return false;
    }
    return true;
}

}  // namespace

bool Parse(const std::string& text, uint32_t base, ImageBytes& image, std::string& error) {
    // Scratch buffers: the caller's image is written only by TakeWhole, after every record has
    // parsed.
    ImageBytes bytes{};
    GivenBytes given;
    return ParseRecords(text, base, bytes, given, error) &&
           RecordImage::TakeWhole(bytes, given, base, image, error);
}

bool ParsePartial(const std::string& text, uint32_t base, ImageBytes& image, GivenBytes& given,
                  std::string& error) {
    ImageBytes bytes{};
    GivenBytes read;
    // On failure both image and given are left as they were.
    if (!ParseRecords(text, base, bytes, read, error)) return false;
    RecordImage::TakeGiven(bytes, read, image, given);
    return true;
}

std::string Format(const ImageBytes& image, uint32_t base) {
    return Format(image, base, kImageSize);
}

std::string Format(const ImageBytes& image, uint32_t base, size_t count) {
    count = std::min(count, kImageSize);
    // Computed in 64 bits so that a base near the top of the 32-bit range does not wrap.
    const uint64_t last = uint64_t{base} + kImageSize - 1;
    // The type follows the full image's last address even when count is smaller, so whole and
    // partial saves with one base use the same type. For example, a last address of 0x100FF is
    // above 0xFFFF, which gives S2 and S8.
    const char dataType = last <= kMax16 ? '1' : last <= kMax24 ? '2' : '3';
    // Each data type has its own end type: S1 ends with S9, S2 with S8, S3 with S7.
    const char endType = dataType == '1' ? '9' : dataType == '2' ? '8' : '7';
    std::string out;
    // The header holds the text without its terminating NUL, at address 0.
    AppendRecord(out, '0', 0, reinterpret_cast<const uint8_t*>(kHeaderText),
                 sizeof kHeaderText - 1);
    size_t records = 0;
    // For example, count 40 gives records of 16, 16 and 8 bytes, and records ends at 3.
    for (size_t i = 0; i < count; i += kRecordBytes, ++records) {
        AppendRecord(out, dataType, uint64_t{base} + i, image.data() + i,
                     std::min(kRecordBytes, count - i));
    }
    // The S5 count sits in a 16-bit address field, the value ParseRecords compares with its own
    // count.
    AppendRecord(out, '5', records, nullptr, 0);
    AppendRecord(out, endType, 0, nullptr, 0);
    return out;
}

}  // namespace image::SRecord
