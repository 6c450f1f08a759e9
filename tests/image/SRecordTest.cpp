#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "image/SRecord.h"

namespace {

using image::ImageBytes;
namespace SRecord = image::SRecord;

ImageBytes Pattern() {
    ImageBytes image;
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
    return image;
}

// A record of type 1, 2 or 3 (or 0, 5-9) with its count and checksum computed.
std::string Record(int type, uint32_t address, std::vector<uint8_t> data) {
    const int addressBytes = type == 2 || type == 8 ? 3 : type == 3 || type == 7 ? 4 : 2;
    std::vector<uint8_t> bytes{static_cast<uint8_t>(addressBytes + data.size() + 1)};
    for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back(uint8_t(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    bytes.push_back(static_cast<uint8_t>(~sum));
    std::string out = "S" + std::to_string(type);
    char text[4];
    for (uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", unsigned(b));
        out += text;
    }
    return out + "\n";
}

const std::string kEnd = "S9030000FC\n";

// The address size follows the highest address: S1/S9 up to 0xFFFF, S2/S8 up to 0xFFFFFF,
// S3/S7 beyond; each reads back to the same image.
TEST(SRecordTest, FormatThenParseGivesTheImageBackAtAnyBase) {
    struct Case {
        uint32_t base;
        char data, end;
    };
    for (const Case& c :
         {Case{0, '1', '9'}, Case{0x1E00, '1', '9'}, Case{0xFE00, '1', '9'}, Case{0xFF00, '2', '8'},
          Case{0x10000, '2', '8'}, Case{0xFFFFFE00, '3', '7'}}) {
        SCOPED_TRACE(c.base);
        const std::string text = SRecord::Format(Pattern(), c.base);
        EXPECT_EQ(text.substr(0, 10), "S0030000FC");
        EXPECT_EQ(text[text.find('\n') + 2], c.data);
        EXPECT_EQ(text[text.rfind('S') + 1], c.end);
        ImageBytes back{};
        std::string error;
        ASSERT_TRUE(SRecord::Parse(text, c.base, back, error)) << error;
        EXPECT_EQ(back, Pattern());
    }
}

TEST(SRecordTest, AcceptsHeadersCountsLowerCaseAndWindowsLineEnds) {
    std::string text = "S00600004844521B\r\n";
    const ImageBytes pattern = Pattern();
    for (uint32_t r = 0; r < 32; ++r) {
        std::vector<uint8_t> data(pattern.begin() + r * 16, pattern.begin() + r * 16 + 16);
        text += Record(r < 16 ? 1 : 2, 0x1E00 + r * 16, data);
    }
    text += Record(5, 32, {}) + "s9031e00de\r\n";
    ImageBytes back{};
    std::string error;
    ASSERT_TRUE(SRecord::Parse(text, 0x1E00, back, error)) << error;
    EXPECT_EQ(back, Pattern());
}

TEST(SRecordTest, RefusesBrokenFilesWithTheLineAndReason) {
    const std::string full = SRecord::Format(Pattern(), 0);
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"S1130000000102030405060708090A0B0C0D0E0F75\n" + kEnd, "line 1: bad checksum"},
        {"\nX1030000FC\n", "line 2: not a record"},
        {"S4030000FC\n", "line 1: unknown record type S4"},
        {"S1030\n", "line 1: record too short or an odd number of digits"},
        {"S1040000FC\n", "line 1: byte count does not match"},
        {"S1030000GG\n", "line 1: not a hexadecimal digit"},
        {"S2030000FC\n", "line 1: record too short for its address"},
        {Record(1, 0x200, {1}) + kEnd, "line 1: address 0x0200 lies outside the image"},
        {Record(1, 0x10, {1}) + Record(1, 0x10, {2}) + kEnd,
         "line 2: address 0x0010 is given twice"},
        {full.substr(0, full.rfind('S')), "no termination record"},
        {Record(1, 0, {1}) + kEnd, "gives 1 of the 512 bytes; the first missing address is 0x0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ImageBytes image = Pattern();
        std::string error;
        EXPECT_FALSE(SRecord::Parse(c.text, 0, image, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(image, Pattern());
    }
}

TEST(SRecordTest, PartialParseFillsOnlyTheBytesGiven) {
    ImageBytes image;
    image.fill(0xEE);
    image::GivenBytes given;
    std::string error;
    const std::string text = Record(1, 0x1E10, {1, 2, 3}) + Record(1, 0x1FFF, {9}) + kEnd;
    ASSERT_TRUE(SRecord::ParsePartial(text, 0x1E00, image, given, error)) << error;
    EXPECT_EQ(given.count(), 4u);
    EXPECT_EQ(image[0x0F], 0xEE);
    EXPECT_EQ(image[0x10], 1);
    EXPECT_EQ(image[0x12], 3);
    EXPECT_EQ(image[0x13], 0xEE);
    EXPECT_EQ(image[0x1FF], 9);

    ImageBytes untouched = Pattern();
    image::GivenBytes none;
    EXPECT_FALSE(SRecord::ParsePartial(Record(1, 0x10, {1}), 0, untouched, none, error));
    EXPECT_EQ(untouched, Pattern());
    EXPECT_EQ(none.count(), 0u);

    const std::string part = SRecord::Format(Pattern(), 0, 17);
    ImageBytes back{};
    ASSERT_TRUE(SRecord::ParsePartial(part, 0, back, given, error)) << error;
    EXPECT_EQ(given.count(), 17u);
    EXPECT_EQ(back[16], Pattern()[16]);
    EXPECT_EQ(back[17], 0);
}

}  // namespace
