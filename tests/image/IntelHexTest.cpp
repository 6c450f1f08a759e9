#include <gtest/gtest.h>

#include "image/IntelHex.h"

namespace {

using image::ImageBytes;
namespace IntelHex = image::IntelHex;

ImageBytes Pattern() {
    ImageBytes image;
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
    return image;
}

// A record with its checksum computed, for building test files.
std::string Record(uint8_t type, uint16_t address, std::vector<uint8_t> data) {
    char text[16];
    std::string out = ":";
    uint8_t sum = static_cast<uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
    std::snprintf(text, sizeof text, "%02X%04X%02X", unsigned(data.size()), unsigned(address),
                  unsigned(type));
    out += text;
    for (uint8_t b : data) {
        std::snprintf(text, sizeof text, "%02X", unsigned(b));
        out += text;
        sum = static_cast<uint8_t>(sum + b);
    }
    std::snprintf(text, sizeof text, "%02X", unsigned(uint8_t(0x100 - sum)));
    return out + text + "\n";
}

// All 512 bytes (value = low address byte) as 32 records from `address`.
std::string FullImage(uint16_t address) {
    std::string out;
    for (int r = 0; r < 32; ++r) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i) data.push_back(uint8_t(r * 16 + i));
        out += Record(0, uint16_t(address + r * 16), data);
    }
    return out;
}

const std::string kEnd = ":00000001FF\n";

TEST(IntelHexTest, FormatThenParseGivesTheImageBackAtAnyBase) {
    // 0xFFF8 puts the image across a 64 KiB boundary: records split there and an extended
    // linear address record follows.
    for (uint32_t base : {0x0000u, 0x1E00u, 0xFFF8u, 0x12345600u}) {
        SCOPED_TRACE(base);
        const ImageBytes image = Pattern();
        const std::string text = IntelHex::Format(image, base);
        ImageBytes back{};
        std::string error;
        ASSERT_TRUE(IntelHex::Parse(text, base, back, error)) << error;
        EXPECT_EQ(back, image);
        // The same text read with another base lies outside the image.
        EXPECT_FALSE(IntelHex::Parse(text, base + 0x200, back, error));
    }
    const std::string text = IntelHex::Format(Pattern(), 0x1E00);
    EXPECT_EQ(text.substr(0, 9), ":101E0000");
    EXPECT_EQ(text.substr(text.size() - kEnd.size()), kEnd);
}

TEST(IntelHexTest, AcceptsAddressRecordsStartRecordsAndWindowsLineEnds) {
    // The image at 0x00011E00 through an extended linear record, in CRLF lines, with a start
    // address record and a blank line.
    std::string text =
        Record(4, 0, {0x00, 0x01}) + Record(5, 0, {0, 0, 0, 0}) + "\n" + FullImage(0x1E00) + kEnd;
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ImageBytes image{};
    std::string error;
    ASSERT_TRUE(IntelHex::Parse(crlf, 0x11E00, image, error)) << error;
    EXPECT_EQ(image[0x1FF], 0xFF);

    // An extended segment record (02) shifts by 16: segment 0x01E0 is address 0x1E00.
    text = Record(2, 0, {0x01, 0xE0}) + FullImage(0x0000) + kEnd;
    ASSERT_TRUE(IntelHex::Parse(text, 0x1E00, image, error)) << error;
    EXPECT_EQ(image[0x10], 0x10);
}

TEST(IntelHexTest, RefusesBrokenFilesWithTheLineAndReason) {
    std::string full = FullImage(0);
    std::string badChecksum = full;
    badChecksum[9 + 2 * 16 + 1] = badChecksum[9 + 2 * 16 + 1] == '0' ? '1' : '0';  // line 1
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"bad checksum", badChecksum + kEnd, "line 1: bad checksum"},
        {"outside the image", full + Record(0, 0x0200, {1}) + kEnd,
         "line 33: address 0x0200 lies outside the image"},
        {"no end record", full, "no end-of-file record"},
        {"a gap", Record(0, 0, {1, 2}) + kEnd,
         "gives 2 of the 512 bytes; the first missing address is 0x0002"},
        {"given twice, differently", full + Record(0, 5, {0xEE}) + kEnd,
         "line 33: address 0x0005 is given twice"},
        {"not a record", "hello\n", "line 1: not a record"},
        {"not hex", ":0G0000000000\n", "not a hexadecimal digit"},
        {"count does not match", ":0200000001FD\n", "byte count does not match"},
        {"unknown type", Record(7, 0, {}) + kEnd, "unknown record type 0x07"},
        {"end record with data", Record(1, 0, {1}), "end-of-file record carries data"},
        {"empty", "", "no end-of-file record"},
        // Two files glued together (cat a.hex b.hex): the second must not vanish unseen.
        {"a second file after the end", full + kEnd + full + kEnd,
         "line 34: data after the end-of-file record"},
        {"anything after the end", full + kEnd + "\n  \njunk\n",
         "line 36: data after the end-of-file record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBytes image;
        image.fill(0x5A);
        std::string error;
        EXPECT_FALSE(IntelHex::Parse(c.text, 0, image, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(image[0], 0x5A);  // nothing taken from a refused file
    }
    // The same byte given twice with one value is no conflict; blank lines may end the file.
    ImageBytes image{};
    std::string error;
    EXPECT_TRUE(IntelHex::Parse(full + Record(0, 5, {5}) + kEnd + "\n \r\n\t\n", 0, image, error))
        << error;
}

TEST(IntelHexTest, AcceptsAByteOrderMarkLoneCarriageReturnsAndBlanksAroundRecords) {
    const std::string full = FullImage(0) + kEnd;
    auto replaceNewlines = [](const std::string& text, const std::string& by) {
        std::string out;
        for (char c : text) out += c == '\n' ? by : std::string(1, c);
        return out;
    };
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + full},
        {"lone CR line ends", replaceNewlines(full, "\r")},
        {"blanks around records", replaceNewlines(full, " \t\n  ")},
        {"no line end after the last record", full.substr(0, full.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBytes image{};
        std::string error;
        EXPECT_TRUE(IntelHex::Parse(c.text, 0, image, error)) << error;
        EXPECT_EQ(image[0x1FF], 0xFF);
    }
    // A mark anywhere but at the start is no part of a record, and says where it is.
    ImageBytes image{};
    std::string error;
    EXPECT_FALSE(IntelHex::Parse(FullImage(0) + "\xEF\xBB\xBF" + kEnd, 0, image, error));
    EXPECT_NE(error.find("line 33: not a record"), std::string::npos) << error;
}

// The window's partial mode: only the bytes given are written and reported; the rest keep
// their values; every check of the complete mode still refuses, and writes nothing.
TEST(IntelHexTest, PartialParseFillsOnlyTheBytesGiven) {
    ImageBytes image;
    image.fill(0xEE);
    image::GivenBytes given;
    std::string error;
    const std::string text = Record(0, 0x0010, {1, 2, 3}) + Record(0, 0x01FF, {9}) + kEnd;
    ASSERT_TRUE(IntelHex::ParsePartial(text, 0, image, given, error)) << error;
    EXPECT_EQ(given.count(), 4u);
    EXPECT_TRUE(given[0x10] && given[0x12] && given[0x1FF]);
    EXPECT_EQ(image[0x0F], 0xEE);
    EXPECT_EQ(image[0x10], 1);
    EXPECT_EQ(image[0x12], 3);
    EXPECT_EQ(image[0x13], 0xEE);
    EXPECT_EQ(image[0x1FF], 9);

    // The complete mode refuses the same file, naming the first byte missing.
    ImageBytes complete = Pattern();
    EXPECT_FALSE(IntelHex::Parse(text, 0, complete, error));
    EXPECT_NE(error.find("first missing address is 0x0000"), std::string::npos) << error;
    EXPECT_EQ(complete, Pattern());

    const std::string broken[] = {
        Record(0, 0x0010, {1, 2, 3}),                            // no end record
        Record(0, 0x0010, {1}) + Record(0, 0x0010, {2}) + kEnd,  // given twice
        Record(0, 0x0200, {1}) + kEnd,                           // outside
        Record(0, 0x0010, {1}) + ":0100110002ED\n" + kEnd,       // bad checksum
    };
    for (const std::string& b : broken) {
        SCOPED_TRACE(b);
        ImageBytes untouched = Pattern();
        image::GivenBytes none;
        EXPECT_FALSE(IntelHex::ParsePartial(b, 0, untouched, none, error));
        EXPECT_EQ(untouched, Pattern());
        EXPECT_EQ(none.count(), 0u);
    }
}

// A partial image is written up to its length and reads back to exactly those bytes.
TEST(IntelHexTest, FormatOfTheFirstBytesRoundTrips) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{17}, size_t{512}, size_t{600}}) {
        SCOPED_TRACE(count);
        const std::string text = IntelHex::Format(Pattern(), 0x1E00, count);
        ImageBytes back;
        back.fill(0);
        image::GivenBytes given;
        std::string error;
        ASSERT_TRUE(IntelHex::ParsePartial(text, 0x1E00, back, given, error)) << error;
        const size_t n = std::min<size_t>(count, 512);
        EXPECT_EQ(given.count(), n);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(back[i], Pattern()[i]) << i;
    }
    EXPECT_EQ(IntelHex::Format(Pattern(), 0), IntelHex::Format(Pattern(), 0, 512));
}

}  // namespace
