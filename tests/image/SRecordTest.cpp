/*
 * Tests reading and writing S-record files, choosing an image format from a file name or format
 * name, and the image checksums. Record and FullImage build records by hand, with count and
 * checksum computed, so a test can make both valid files and files broken in one chosen way. The
 * tests round-trip Format through Parse at several bases and check that a refused file names its
 * line and reason and leaves the image as it was. They also check that ParsePartial writes and
 * marks only the bytes a file gives.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "image/ImageDigest.h"
#include "image/ImageFile.h"
#include "image/SRecord.h"

namespace {

using image::ImageBytes;
namespace SRecord = image::SRecord;

// Byte i is i * 37 + 11 modulo 256, so byte 1 is 48 and byte 2 is 85. Neighbouring bytes differ,
// which makes a byte read into the wrong place show up.
ImageBytes Pattern() {
    ImageBytes image;
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
    return image;
}

// One record with its count and checksum computed, for building test files.
std::string Record(char type, uint64_t address, size_t addressBytes, std::vector<uint8_t> data) {
    // The count covers the address bytes, the data and the one checksum byte. A 2-byte address
    // with 16 data bytes gives 0x13.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(addressBytes + data.size() + 1)};
    // Counts i down from addressBytes - 1 to 0, so the address is written most significant byte
    // first: 0x1E00 in 2 bytes gives 1E then 00.
    for (size_t i = addressBytes; i-- > 0;) bytes.push_back(uint8_t(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = uint8_t(sum + b);
    // The checksum is the ones' complement of the low byte of the sum of count, address and data.
    // For the end record below, ~0x03 is 0xFC.
    bytes.push_back(uint8_t(~sum));
    std::string out = std::string("S") + type;
    char text[4];
    for (uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", unsigned(b));
        out += text;
    }
    return out + "\n";
}

// All 512 bytes (value = low address byte) as 32 S1 records from `address`.
std::string FullImage(uint16_t address) {
    std::string out;
    for (int r = 0; r < 32; ++r) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i) data.push_back(uint8_t(r * 16 + i));
        out += Record('1', uint16_t(address + r * 16), 2, data);
    }
    return out;
}

// S9 end record with count 03 and address 0000. Its checksum, traced through Record's rule, is
// 0xFC.
const std::string kEnd = "S9030000FC\n";

// The data record type must grow with the highest address: 0xFFF8 + 0x1FF = 0x101F7 no longer fits
// 16 bits, so it needs S2. 0x12345600 needs 32 bits, so S3. The end record pairs with each: 9, 8,
// 7.
TEST(SRecordTest, FormatThenParseGivesTheImageBackWithTheRecordTypeTheAddressesNeed) {
    struct Case {
        uint32_t base;
        char data;
        char end;
    } cases[] = {{0x0000, '1', '9'},
                 {0x1E00, '1', '9'},
                 {0xFFF8, '2', '8'},
                 {0x123456, '2', '8'},
                 {0x12345600, '3', '7'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const std::string text = SRecord::Format(Pattern(), c.base);
        EXPECT_EQ(text.substr(0, 2), "S0");
        EXPECT_EQ(text.substr(text.find('\n') + 1, 2), std::string("S") + c.data);
        // Searching back from size - 2 skips the final newline and finds the one before the last
        // line.
        const size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
        EXPECT_EQ(text.substr(lastLine, 2), std::string("S") + c.end);
        ImageBytes back{};
        std::string error;
        ASSERT_TRUE(SRecord::Parse(text, c.base, back, error)) << error;
        EXPECT_EQ(back, Pattern());
        // With the base moved up by the image size, every address in the text falls below the
        // image.
        EXPECT_FALSE(SRecord::Parse(text, c.base + 0x200, back, error));
    }
    // A well-known record: the S1 data record of 0x1E00 and the S9 end.
    ImageBytes zeros{};
    const std::string text = SRecord::Format(zeros, 0x1E00);
    // Count 0x13 with address 1E 00 and zero data sums to 0x31, and ~0x31 is 0xCE.
    EXPECT_NE(text.find("S1131E0000000000000000000000000000000000CE\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - kEnd.size()), kEnd);
}

TEST(SRecordTest, AcceptsHeadersCountsEveryDataTypeAndLooseLineEnds) {
    // S2 and S3 records for the halves, a header, a count, CR LF lines and a byte-order mark.
    std::string text = Record('0', 0, 2, {'h', 'i'});
    for (int r = 0; r < 32; ++r) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i) data.push_back(uint8_t(r * 16 + i));
        text +=
            r < 16 ? Record('2', 0x1E00 + r * 16, 3, data) : Record('3', 0x1E00 + r * 16, 4, data);
    }
    // The S5 count must equal the 32 data records, and S7 ends a file that uses 4-byte addresses.
    text += Record('5', 32, 2, {}) + Record('7', 0, 4, {});
    std::string crlf = "\xEF\xBB\xBF";
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ImageBytes image{};
    std::string error;
    ASSERT_TRUE(SRecord::Parse(crlf, 0x1E00, image, error)) << error;
    EXPECT_EQ(image[0x1FF], 0xFF);
}

TEST(SRecordTest, RefusesBrokenFilesWithTheLineAndReason) {
    const std::string full = FullImage(0);
    std::string badChecksum = full;
    // Index 8 is the first data digit after "S1", the count and the 4-digit address. Changing
    // index 9 alters a data byte while leaving the stored checksum, so the checksum no longer
    // matches.
    badChecksum[9] = badChecksum[9] == '0' ? '1' : '0';  // a data digit of line 1
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"bad checksum", badChecksum + kEnd, "line 1: bad checksum"},
        {"outside the image", full + Record('1', 0x200, 2, {1}) + kEnd,
         "line 33: address 0x0200 lies outside the image"},
        {"given twice, differently", full + Record('1', 5, 2, {0xEE}) + kEnd,
         "line 33: address 0x0005 is given twice"},
        {"a gap", Record('1', 0, 2, {1, 2}) + kEnd,
         "gives 2 of the 512 bytes; the first missing address is 0x0002"},
        {"no end record", full, "no end record"},
        {"data after the end", full + kEnd + full + kEnd, "line 34: data after the end record"},
        {"count that does not match", full + Record('5', 31, 2, {}) + kEnd,
         "line 33: count record says 31 data records, the file has 32"},
        {"reserved S4", Record('4', 0, 2, {}), "line 1: unknown record type S4"},
        {"not a record", ":00000001FF\n", "line 1: not an S-record"},
        {"not hex", "S1G3000000\n", "not a hexadecimal digit"},
        {"count does not match", "S1050000FA\n", "byte count does not match"},
        {"end record with data", full + Record('9', 0, 2, {1}), "end record carries data"},
        {"empty", "", "no end record"},
    };
    // Each case starts from a filled image so that any byte written before the refusal would show
    // at index 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBytes image;
        image.fill(0x5A);
        std::string error;
        EXPECT_FALSE(SRecord::Parse(c.text, 0, image, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(image[0], 0x5A);
    }
    ImageBytes image{};
    std::string error;
    // A count that matches, followed by blank lines after the end record, is accepted.
    EXPECT_TRUE(SRecord::Parse(full + Record('5', 32, 2, {}) + kEnd + "\n \n", 0, image, error))
        << error;
}

TEST(ImageFormatTest, NamesAndExtensionsChooseTheFormat) {
    using image::FileFormat;
    namespace ImageFile = image::ImageFile;
    struct Case {
        const char* path;
        FileFormat format;
    } cases[] = {{"a.hex", FileFormat::IntelHex},  {"a.IHX", FileFormat::IntelHex},
                 {"a.ihex", FileFormat::IntelHex}, {"a.s19", FileFormat::SRecord},
                 {"a.S28", FileFormat::SRecord},   {"a.s37", FileFormat::SRecord},
                 {"a.srec", FileFormat::SRecord},  {"a.mot", FileFormat::SRecord},
                 {"a.bin", FileFormat::Raw},       {"dir.s19/a", FileFormat::Raw},
                 {".srec", FileFormat::Raw},       {"-", FileFormat::Raw}};
    // Only the last path component's extension counts, and case is ignored. A name that is only
    // ".srec", or "-", falls back to raw bytes.
    for (const Case& c : cases) EXPECT_EQ(ImageFile::FormatFor(c.path), c.format) << c.path;
    EXPECT_EQ(ImageFile::FormatNamed("srec"), FileFormat::SRecord);
    EXPECT_EQ(ImageFile::FormatNamed("ihex"), FileFormat::IntelHex);
    EXPECT_EQ(ImageFile::FormatNamed("bin"), FileFormat::Raw);
    // No format is named "hex", so FormatNamed gives an empty result instead of guessing.
    EXPECT_FALSE(ImageFile::FormatNamed("hex"));

    // Every format gives its own bytes back.
    for (FileFormat format : {FileFormat::Raw, FileFormat::IntelHex, FileFormat::SRecord}) {
        ImageBytes back{};
        std::string error;
        // ImageFile::Format and ImageFile::Parse pass through the chosen format, so each format
        // must read back its own output.
        ASSERT_TRUE(ImageFile::Parse(format, ImageFile::Format(format, Pattern(), 0x1E00), 0x1E00,
                                     back, error))
            << error;
        EXPECT_EQ(back, Pattern());
    }
}

TEST(ImageDigestTest, ChecksumsMatchTheirPublishedValues) {
    const std::string text = "123456789";
    // Compares Crc32 over the nine ASCII digits, and the hex digests of an all-zero image, with
    // fixed expected strings. Crc32Hex gives eight lowercase digits.
    EXPECT_EQ(image::Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
              0xCBF43926u);
    ImageBytes zeros{};
    EXPECT_EQ(image::Crc32Hex(zeros), "b2aa7578");
    EXPECT_EQ(image::Sha256Hex(zeros),
              "076a27c79e5ace2a3d47f9dd2e83e4ff6ea8872b3c2218f66c92b89b55f36560");
}

TEST(SRecordTest, PartialParseFillsOnlyTheBytesGiven) {
    ImageBytes image;
    image.fill(0xEE);
    image::GivenBytes given;
    std::string error;
    const std::string text = Record('1', 0x1E10, 2, {1, 2, 3}) + Record('1', 0x1FFF, 2, {9}) +
                             Record('9', 0, 2, {});
    // With base 0x1E00, address 0x1E10 lands at index 0x10 and 0x1FFF at 0x1FF. That is three
    // bytes plus one, so four are given.
    ASSERT_TRUE(SRecord::ParsePartial(text, 0x1E00, image, given, error)) << error;
    EXPECT_EQ(given.count(), 4u);
    EXPECT_EQ(image[0x0F], 0xEE);
    EXPECT_EQ(image[0x10], 1);
    EXPECT_EQ(image[0x12], 3);
    EXPECT_EQ(image[0x13], 0xEE);
    EXPECT_EQ(image[0x1FF], 9);

    // A broken file writes nothing.
    ImageBytes untouched = Pattern();
    image::GivenBytes none;
    // The file lacks an end record, so it is refused before any byte is written or marked.
    EXPECT_FALSE(SRecord::ParsePartial(Record('1', 0x10, 2, {1}), 0, untouched, none, error));
    EXPECT_EQ(untouched, Pattern());
    EXPECT_EQ(none.count(), 0u);

    // The first 17 bytes only, written and read back.
    const std::string part = SRecord::Format(Pattern(), 0, 17);
    ImageBytes back{};
    ASSERT_TRUE(SRecord::ParsePartial(part, 0, back, given, error)) << error;
    // given still holds the bit for 0x1FF from the first parse. A count of exactly 17 therefore
    // means ParsePartial starts given afresh.
    EXPECT_EQ(given.count(), 17u);
    EXPECT_EQ(back[16], Pattern()[16]);
    EXPECT_EQ(back[17], 0);
}

}  // namespace
