#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace hexedit {

// What Copy puts on the clipboard for the bytes begin..end (inclusive) of data, shown at
// bytesPerRow bytes per row:
// - binary: the "BinaryData" block, a 32-bit little-endian count followed by the bytes;
// - text: the bytes as upper-case hex pairs, one line per display row, each line ended by a
//   single line feed. The first line is indented by three spaces per column it skips, so its
//   pairs stand under the display's columns, except when the bytes fit on one row plus one.
// Returns false, leaving both untouched, when either block cannot be allocated.
bool BuildCopyBlocks(const uint8_t* data, uint32_t begin, uint32_t end, uint32_t bytesPerRow,
                     QByteArray& binary, QByteArray& text);

// The bytes a "BinaryData" block from the clipboard holds. Another program may have put a block
// there whose count lies: only bytes actually present after the count are taken, so the result
// never runs past the block; a block too short for a whole count holds nothing.
QByteArrayView BinaryBlockBytes(const QByteArray& block);

}  // namespace hexedit
