#include "hexedit/ByteSearch.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

namespace hexedit {

namespace {

// An address has at most 16 hex digits (64 bits); more cannot name a byte.
constexpr int kMaxAddressDigits = 16;

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(',');
}

// A "0x" or "0X" at i that starts a byte group (not the 0 of a pair like "0A").
bool IsHexPrefix(const QString& text, qsizetype i, bool midByte) {
    return !midByte && i + 1 < text.size() && text[i] == QLatin1Char('0') &&
           (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'));
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseHexBytes(const QString& text, QString* error) {
    QString ignored;
    QString& reason = error != nullptr ? *error : ignored;
    std::vector<uint8_t> bytes;
    int high = -1;  // the first digit of a byte, while its second is awaited
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsBlank(c)) {
            if (high >= 0) {
                reason = QStringLiteral("A byte needs two hex digits");
                return std::nullopt;
            }
            continue;
        }
        if (IsHexPrefix(text, i, high >= 0)) {
            ++i;
            continue;
        }
        const int v = HexValue(c);
        if (v < 0) {
            reason = QStringLiteral("\"%1\" is not a hex digit").arg(c);
            return std::nullopt;
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) {
        reason = QStringLiteral("A byte needs two hex digits");
        return std::nullopt;
    }
    if (bytes.empty()) {
        reason = QStringLiteral("Type the bytes to find");
        return std::nullopt;
    }
    return bytes;
}

std::optional<uint64_t> ParseHexAddress(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) t = t.mid(2);
    if (t.isEmpty() || t.size() > kMaxAddressDigits) return std::nullopt;
    uint64_t value = 0;
    for (const QChar c : t) {
        const int v = HexValue(c);
        if (v < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(v);
    }
    return value;
}

const uint8_t* SearchBytes(const uint8_t* from, size_t n, const uint8_t* pattern, size_t m) {
    if (m == 0 || n < m) return nullptr;
    // The C library's search is the fastest there is for every pattern length.
    return static_cast<const uint8_t*>(memmem(from, n, pattern, m));
}

const uint8_t* SearchBytesBackward(const uint8_t* from, size_t n, const uint8_t* pattern,
                                   size_t m) {
    if (m == 0 || n < m) return nullptr;
    if (m == 1) return static_cast<const uint8_t*>(memrchr(from, pattern[0], n));
    // Searching the reversed buffer for the reversed pattern finds the last match first.
    const std::reverse_iterator<const uint8_t*> rbegin(from + n), rend(from);
    const std::reverse_iterator<const uint8_t*> pbegin(pattern + m), pend(pattern);
    const auto hit = std::search(rbegin, rend, std::boyer_moore_horspool_searcher(pbegin, pend));
    if (hit == rend) return nullptr;
    // hit points at the match's last byte.
    return &*hit - (m - 1);
}

SearchHit FindForward(const uint8_t* data, uint32_t length, uint32_t start,
                      const std::vector<uint8_t>& pattern) {
    const size_t m = pattern.size();
    if (data == nullptr || m == 0 || m > length) return {};
    const size_t s = std::min<size_t>(start, length);
    if (const uint8_t* p = SearchBytes(data + s, length - s, pattern.data(), m))
        return {true, static_cast<uint32_t>(p - data), false};
    // Matches that start before `start` may reach past it.
    const size_t wrapSpan = std::min<size_t>(length, s + m - 1);
    if (const uint8_t* p = SearchBytes(data, wrapSpan, pattern.data(), m))
        return {true, static_cast<uint32_t>(p - data), true};
    return {};
}

SearchHit FindBackward(const uint8_t* data, uint32_t length, uint32_t before,
                       const std::vector<uint8_t>& pattern) {
    const size_t m = pattern.size();
    if (data == nullptr || m == 0 || m > length) return {};
    const size_t b = std::min<size_t>(before, length);
    // Matches that start before `before`, whose bytes may run past it.
    const size_t span = std::min<size_t>(length, b + m - 1);
    if (b > 0) {
        if (const uint8_t* p = SearchBytesBackward(data, span, pattern.data(), m))
            return {true, static_cast<uint32_t>(p - data), false};
    }
    if (const uint8_t* p = SearchBytesBackward(data + b, length - b, pattern.data(), m))
        return {true, static_cast<uint32_t>(p - data), true};
    return {};
}

}  // namespace hexedit
