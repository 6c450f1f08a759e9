#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace hexedit {

// What the Find box looks for and the searches behind Find, F3 and Shift+F3.

// Hex bytes as typed: "DE AD", "dead", "de ad be"; blanks anywhere between the digits, an
// optional 0x before each byte group. nullopt and a reason in *error when the text is not
// whole hex bytes (an odd digit count, any other character, nothing at all).
std::optional<std::vector<uint8_t>> ParseHexBytes(const QString& text, QString* error);

// An address typed into the Go To box: hex, with or without 0x, blanks around it allowed.
std::optional<uint64_t> ParseHexAddress(const QString& text);

struct SearchHit {
    bool found = false;
    uint32_t offset = 0;
    // The match lies on the other side of the wrap: before the start going forward, after it
    // going backward.
    bool wrapped = false;
};

// The first match that starts at or after `start`; when there is none, the first one that
// starts before it.
SearchHit FindForward(const uint8_t* data, uint32_t length, uint32_t start,
                      const std::vector<uint8_t>& pattern);

// The last match that starts before `before`; when there is none, the last one that starts at
// or after it.
SearchHit FindBackward(const uint8_t* data, uint32_t length, uint32_t before,
                       const std::vector<uint8_t>& pattern);

// First match in [from, from + n), or nullptr: the whole-buffer step of FindForward.
const uint8_t* SearchBytes(const uint8_t* from, size_t n, const uint8_t* pattern, size_t m);
// Last match in [from, from + n), or nullptr.
const uint8_t* SearchBytesBackward(const uint8_t* from, size_t n, const uint8_t* pattern, size_t m);

}  // namespace hexedit
