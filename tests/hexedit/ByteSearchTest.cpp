// What the Find and Go To boxes accept, and the searches with their wrap.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "hexedit/ByteSearch.h"

namespace hexedit::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Each byte is exactly two hex digits in either case, with an optional 0x before it; blanks may
// surround bytes but not split one. A refused text yields nullopt, and the message is filled in.
TEST(ByteSearch, HexBytesAreReadWithOrWithoutBlanks) {
    struct Case {
        const char* text;
        // nullopt marks a text that must be refused.
        std::optional<Bytes> bytes;
    };
    const Case cases[] = {
        {"DE AD", Bytes{0xDE, 0xAD}},
        {"dead", Bytes{0xDE, 0xAD}},
        {"  de ad  be ", Bytes{0xDE, 0xAD, 0xBE}},
        {"0xDE 0xad", Bytes{0xDE, 0xAD}},
        {"0x0A", Bytes{0x0A}},
        {"00", Bytes{0x00}},
        {"0A0B", Bytes{0x0A, 0x0B}},
        {"DEA", std::nullopt},  // half a byte
        {"D E", std::nullopt},  // a byte split by a blank
        {"DG", std::nullopt},   // not a digit
        {"", std::nullopt},     // nothing
        {"   ", std::nullopt},
        {"\xC3\xA9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const auto parsed = ParseHexBytes(QString::fromUtf8(c.text), &error);
        EXPECT_EQ(parsed, c.bytes);
        // The message is empty exactly when a value came back. It is streamed so that a failing
        // case shows the reason given.
        EXPECT_EQ(error.isEmpty(), c.bytes.has_value()) << error.toStdString();
    }
}

// Surrounding blanks are trimmed and 0x or 0X is optional. Sixteen digits still fit 64 bits, so
// seventeen are refused. A sign, inner blanks or a bare prefix are refused too.
TEST(ByteSearch, AddressesAreHexWithOrWithoutPrefix) {
    struct Case {
        const char* text;
        std::optional<uint64_t> value;
    };
    const Case cases[] = {
        {"1E00", 0x1E00},
        {"0x1fff", 0x1FFF},
        {" 0X10 ", 0x10},
        {"FFFFFFFE", 0xFFFFFFFE},
        {"0", 0},
        {"FFFFFFFFFFFFFFFF", ~uint64_t{0}},
        {"1FFFFFFFFFFFFFFFF", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"12 34", std::nullopt},
        {"-1", std::nullopt},
        {"g", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHexAddress(QString::fromLatin1(c.text)), c.value);
    }
}

// Data: the pattern AB CD at 2 and at 9; a lone AB at 12 and 15 (the last byte).
const Bytes kData{0, 1, 0xAB, 0xCD, 4, 5, 6, 7, 8, 0xAB, 0xCD, 11, 0xAB, 13, 14, 0xAB};
// The lone AB at 15 is the last byte, so a two-byte pattern cannot start there; a forward search
// from 10 must wrap.
const Bytes kPattern{0xAB, 0xCD};

// The start is inclusive: a match beginning at start counts, so 2 gives 2. From 10 no match is
// left before the end, so the search wraps to 2. Starts at or past the size (16, 999) also wrap.
TEST(ByteSearch, ForwardFindsTheNextMatchAndWrapsAtTheEnd) {
    struct Case {
        uint32_t start;
        bool found;
        uint32_t offset;
        bool wrapped;
    };
    const Case cases[] = {
        {0, true, 2, false}, {2, true, 2, false}, {3, true, 9, false}, {9, true, 9, false},
        {10, true, 2, true}, {15, true, 2, true}, {16, true, 2, true}, {999, true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const SearchHit hit = FindForward(kData.data(), 16, c.start, kPattern);
        EXPECT_EQ(hit.found, c.found);
        EXPECT_EQ(hit.offset, c.offset);
        EXPECT_EQ(hit.wrapped, c.wrapped);
    }
}

// A match counts only if it starts before `before`. So 10 finds 9, but 9 finds 2, and 3 finds the
// 2..3 match even though it ends at 3. From 2 or 0 the search wraps to 9. A `before` past the end
// finds 9 without a wrap.
TEST(ByteSearch, BackwardFindsThePreviousMatchAndWrapsAtTheStart) {
    struct Case {
        uint32_t before;
        uint32_t offset;
        bool wrapped;
    };
    const Case cases[] = {
        {16, 9, false}, {10, 9, false}, {9, 2, false},   {3, 2, false},
        {2, 9, true},   {0, 9, true},   {999, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const SearchHit hit = FindBackward(kData.data(), 16, c.before, kPattern);
        EXPECT_TRUE(hit.found);
        EXPECT_EQ(hit.offset, c.offset);
        EXPECT_EQ(hit.wrapped, c.wrapped);
    }
}

// A match that starts before the starting point but runs over it is found only after the wrap;
// a match in the very last bytes is found both ways.
TEST(ByteSearch, MatchesAtTheEdgesAndAcrossTheStartingPoint) {
    const Bytes data{0xAB, 1, 2, 3, 0xEE, 0xFF};
    // The match 4..5 starts before 5, so forward from 5 reaches it only after the wrap.
    SearchHit hit = FindForward(data.data(), 6, 5, {0xEE, 0xFF});
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.offset, 4u);
    EXPECT_TRUE(hit.wrapped);
    hit = FindBackward(data.data(), 6, 6, {0xEE, 0xFF});
    EXPECT_EQ(hit.offset, 4u);
    EXPECT_FALSE(hit.wrapped);
    hit = FindBackward(data.data(), 6, 5, {0xEE, 0xFF});
    EXPECT_EQ(hit.offset, 4u);
    EXPECT_FALSE(hit.wrapped);  // it starts before 5
    // Forward from 1 passes the only AB at 0, so the search wraps back to it.
    hit = FindForward(data.data(), 6, 1, {0xAB});
    EXPECT_EQ(hit.offset, 0u);
    EXPECT_TRUE(hit.wrapped);
    // One byte backward, at either end.
    hit = FindBackward(data.data(), 6, 4, {0xAB});
    EXPECT_EQ(hit.offset, 0u);
    EXPECT_FALSE(hit.wrapped);
    // Nothing starts before 0, so the search wraps and finds the last byte.
    hit = FindBackward(data.data(), 6, 0, {0xFF});
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.offset, 5u);
    EXPECT_TRUE(hit.wrapped);
}

// An empty pattern, no data, a size of 0 and a pattern longer than the data all find nothing.
TEST(ByteSearch, NothingToFind) {
    const Bytes data{1, 2, 3};
    EXPECT_FALSE(FindForward(data.data(), 3, 0, {4}).found);
    EXPECT_FALSE(FindBackward(data.data(), 3, 3, {4}).found);
    EXPECT_FALSE(FindForward(data.data(), 3, 0, {1, 2, 3, 4}).found);  // longer than the data
    EXPECT_FALSE(FindBackward(data.data(), 3, 3, {1, 2, 3, 4}).found);
    EXPECT_FALSE(FindForward(data.data(), 3, 0, {}).found);
    EXPECT_EQ(SearchBytes(data.data(), 3, data.data(), 0), nullptr);  // an empty pattern
    EXPECT_EQ(SearchBytesBackward(data.data(), 3, data.data(), 0), nullptr);
    EXPECT_FALSE(FindForward(nullptr, 3, 0, {1}).found);
    EXPECT_FALSE(FindForward(data.data(), 0, 0, {1}).found);
    EXPECT_TRUE(FindForward(data.data(), 3, 0, {1, 2, 3}).found);  // the whole buffer
    // Backward from 0 finds the whole-buffer match only by wrapping.
    EXPECT_TRUE(FindBackward(data.data(), 3, 0, {1, 2, 3}).found);
}

}  // namespace
}  // namespace hexedit::test
