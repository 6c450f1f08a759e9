#include "hexedit/CopyBlocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace hexedit {

namespace {

// Each byte as its two digits and a space, four bytes wide so that one store writes a cell.
using Cell = std::array<char, 4>;
constexpr std::array<Cell, 256> MakeCells() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<Cell, 256> cells{};
    for (int b = 0; b < 256; ++b) cells[b] = Cell{digits[b >> 4], digits[b & 0x0F], ' ', ' '};
    return cells;
}
constexpr std::array<Cell, 256> kCells = MakeCells();
constexpr int kCountBytes = 4;
constexpr int kCellChars = 3;

}  // namespace

bool BuildCopyBlocks(const uint8_t* data, uint32_t begin, uint32_t end, uint32_t bytesPerRow,
                     QByteArray& binary, QByteArray& text) {
    if (data == nullptr || end < begin) return false;
    const uint64_t count = uint64_t{end} - begin + 1;
    const uint64_t R = std::max<uint32_t>(1, bytesPerRow);
    // Up to one row and one byte starts at the left margin; longer runs keep their column.
    const uint64_t firstColumn = (end - begin) <= R ? 0 : begin % R;
    // Every byte takes three characters (two digits and a space or the line feed), and the
    // first line three more per skipped column.
    const uint64_t textLength = kCellChars * (firstColumn + count);

    QByteArray newBinary, newText;
    try {
        newBinary = QByteArray(static_cast<qsizetype>(kCountBytes + count), Qt::Uninitialized);
        newText = QByteArray(static_cast<qsizetype>(textLength), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return false;
    }

    char* out = newBinary.data();
    for (int i = 0; i < kCountBytes; ++i) out[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    std::memcpy(out + kCountBytes, data + begin, count);

    char* p = newText.data();
    std::memset(p, ' ', kCellChars * firstColumn);
    p += kCellChars * firstColumn;
    const uint8_t* src = data + begin;
    uint64_t left = count;
    uint64_t column = firstColumn;
    while (left > 0) {
        const uint64_t n = std::min(left, R - column);
        // All but the row's last cell are written four bytes at a time; the spare byte lands
        // on the next cell, which is written next.
        for (uint64_t i = 0; i + 1 < n; ++i) {
            std::memcpy(p, kCells[src[i]].data(), 4);
            p += kCellChars;
        }
        const Cell& last = kCells[src[n - 1]];
        p[0] = last[0];
        p[1] = last[1];
        p[2] = '\n';
        p += kCellChars;
        src += n;
        left -= n;
        column = 0;
    }

    binary = std::move(newBinary);
    text = std::move(newText);
    return true;
}

QByteArrayView BinaryBlockBytes(const QByteArray& block) {
    if (block.size() < kCountBytes) return {};
    const auto* b = reinterpret_cast<const uint8_t*>(block.constData());
    const uint32_t count =
        uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    const uint64_t present = static_cast<uint64_t>(block.size()) - kCountBytes;
    const auto n = static_cast<qsizetype>(std::min<uint64_t>(count, present));
    return QByteArrayView(block.constData() + kCountBytes, n);
}

}  // namespace hexedit
