// Layout, painting and hit testing of CHexEditBase.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "hexedit/CHexEditBase.h"
#include "platform/Surface.h"

namespace hexedit {

using namespace platform;

namespace {

// Inset of the painted rectangle from the client edges in multi-line mode.
constexpr int kInset = 5;
// Gap after the address and hex columns.
constexpr int kColumnGap = 5;
// Each DrawText call draws one line, and '&' is drawn as itself rather than taken as a prefix.
constexpr uint32_t kTextFlags = DT_SINGLELINE | DT_NOPREFIX;
// Indexed by a nibble value (0 to 15) to get its uppercase hex digit.
constexpr char kHexDigits[] = "0123456789ABCDEF";
// Far outside any screen; points beyond it are clamped so no coordinate overflows. All edges of
// the shapes drawn are horizontal or vertical, so clamping leaves the visible part unchanged.
constexpr int64_t kCoordLimit = int64_t{1} << 30;

// Clamps a 64-bit layout sum into int32 range, so very wide rows cannot wrap the int32_t layout
// fields.
int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Clamps to plus or minus kCoordLimit before narrowing to int.
int Coord(int64_t v) {
    return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

// Only printable ASCII (space through '~') is shown as itself; every other byte becomes '.'.
bool IsPrintable(uint8_t b) {
    return b >= 0x20 && b <= 0x7E;
}

// Cells [from, to) of a text row of textLength cells that start at rowLeft and can be seen in
// the clip band [clipLeft, clipRight): rows wider than the window (single-line mode puts the
// whole buffer on one row) are formatted and drawn only where they can show.
void VisibleCells(int64_t rowLeft, int64_t glyphWidth, int64_t clipLeft, int64_t clipRight,
                  int64_t textLength, int64_t& from, int64_t& to) {
    // With no usable glyph width, the whole row counts as visible.
    from = 0;
    to = textLength;
    if (glyphWidth <= 0) return;
    // Example: rowLeft -100, glyph 8, clipLeft 3, clipRight 400, 100 cells: from = 103/8 = 12
    // (cell 12 starts at -4, partly visible), to = 500/8 + 1 = 63.
    if (clipLeft > rowLeft) from = std::min(textLength, (clipLeft - rowLeft) / glyphWidth);
    to = std::clamp<int64_t>((clipRight - rowLeft) / glyphWidth + 1, from, textLength);
}

}  // namespace

// ---- Layout -----------------------------------------------------------------------------------

void CHexEditBase::RecalcLayout(Surface& dc) {
    // Cleared first, so a layout that finishes is not redone on the next key or paint.
    m_bLayoutDirty = false;
    // The font must be selected for the measurements below; the previous font is restored before
    // the scroll limits are computed.
    const Font previousFont = dc.SelectFont(m_font);

    LayoutMetrics& L = m_layout;
    // A font that measures 0 would make every division below undefined; treat it as 1 pixel.
    L.glyphWidth = std::max(1, dc.GetCharWidth('0'));
    L.lineHeight = std::max(1, dc.GetTextExtent("0").cy);

    const bool multiLine = IsMultiLine();
    // Without a window the layout is computed for an empty rectangle.
    Rect pr = m_wnd != nullptr ? m_wnd->GetClientRect() : Rect{};
    if (multiLine) {
        pr.left += kInset;
        pr.top += kInset;
        pr.right -= kInset;
        pr.bottom -= kInset;
        // A client narrower or shorter than twice the inset collapses to zero size rather than a
        // negative one.
        if (pr.right < pr.left) pr.right = pr.left;
        if (pr.bottom < pr.top) pr.bottom = pr.top;
    }
    L.paintRect = pr;

    const uint32_t h = static_cast<uint32_t>(pr.Height());
    const uint32_t lineHeight = static_cast<uint32_t>(L.lineHeight);
    // Example: 100 pixels of 16-pixel lines give 6 full rows plus a partial seventh 4 pixels high;
    // 96 pixels give exactly 6 rows, the last one full height.
    L.fullRows = static_cast<int32_t>(h / lineHeight);
    const uint32_t rest = h % lineHeight;
    if (rest > 0) {
        L.shownRows = L.fullRows + 1;
        L.lastRowHeight = static_cast<int32_t>(rest);
    } else {
        L.shownRows = L.fullRows;
        L.lastRowHeight = L.lineHeight;
    }

    const int64_t W = L.glyphWidth;
    if (m_bShowAddress) {
        L.addrLeft = 0;
        // The address format prints the digits and a colon, hence one cell more than the digit
        // count. Example: 8 digits, glyph 8: 9 * 8 + 5 = 77 pixels.
        L.addrWidth = Saturate32((int64_t{m_nAddressDigits} + 1) * W + kColumnGap);
    } else {
        L.addrLeft = 0;
        L.addrWidth = 0;
    }

    int64_t bytesPerRow;
    if (m_bAutoBytesPerRow && multiLine) {
        // Width left for the hex and character columns after the address column.
        int64_t a = int64_t{pr.Width()} - L.addrWidth;
        if (m_bShowCharacters) {
            a -= kColumnGap;
            // The last byte of a row has no trailing space, so a remainder that still holds its
            // two digits and its character earns one more byte.
            bytesPerRow = a < 0 ? 1 : a / (4 * W) + ((a % (4 * W)) >= 3 * W ? 1 : 0);
        } else {
            // Without the character column a byte takes 3 cells, and the last byte needs only 2.
            bytesPerRow = a < 0 ? 1 : a / (3 * W) + ((a % (3 * W)) >= 2 * W ? 1 : 0);
        }
    } else {
        bytesPerRow = m_nFixedBytesPerRow;
    }
    // Single-line mode puts the whole buffer on one row, whatever the settings.
    if (!multiLine) bytesPerRow = DataLength();
    // At least 1 byte per row even for an empty buffer or a fixed value of 0, so the divisions
    // below and in hit testing stay defined.
    bytesPerRow = std::clamp<int64_t>(bytesPerRow, 1, std::numeric_limits<int32_t>::max());
    L.bytesPerRow = static_cast<int32_t>(bytesPerRow);

    L.hexLeft = Saturate32(int64_t{L.addrLeft} + L.addrWidth);
    // 3 cells per byte less the space after the last byte.
    const int64_t hexTextWidth = (3 * bytesPerRow - 1) * W;
    int64_t contentRight = L.hexLeft + hexTextWidth;
    L.hexWidth = Saturate32(hexTextWidth + kColumnGap);
    if (m_bShowCharacters) {
        L.textLeft = Saturate32(int64_t{L.hexLeft} + L.hexWidth);
        L.textWidth = Saturate32(bytesPerRow * W);
        contentRight = int64_t{L.textLeft} + L.textWidth;
    } else {
        L.textLeft = 0;
        L.textWidth = 0;
    }

    dc.SelectFont(previousFont);

    // Rows rounded up; an empty buffer has 0 rows.
    const uint64_t rows = (uint64_t{DataLength()} + bytesPerRow - 1) / bytesPerRow;
    const uint64_t fullRows = static_cast<uint64_t>(L.fullRows);
    // The top row can go only as far as leaves the last screen of full rows filled. Example: 100
    // rows and 6 full rows allow top rows 0 to 94.
    m_nMaxTopRow = rows > fullRows ? static_cast<uint32_t>(rows - fullRows) : 0;
    // A resize can lower the limit, so the current top row is pulled back within it.
    if (m_nTopRow > m_nMaxTopRow) m_nTopRow = m_nMaxTopRow;

    // Keep max + page - 1 of the horizontal bar within an int.
    const int64_t width = pr.Width();
    const int64_t maxHorz = std::min<int64_t>(contentRight > width ? contentRight - width : 0,
                                              std::numeric_limits<int32_t>::max() - width);
    m_nMaxHorzPos = static_cast<uint32_t>(std::max<int64_t>(0, maxHorz));
    if (m_nHorzPos > m_nMaxHorzPos) m_nHorzPos = m_nMaxHorzPos;

    // Posted rather than applied here, so the scroll bars are updated after the current message is
    // handled.
    if (m_wnd != nullptr) m_wnd->PostMessage(WM_UPDATE_SCROLLBARS, 0, 0);
}

void CHexEditBase::RecalcLayoutOnClient() {
    if (m_wnd == nullptr) return;
    // If no surface is available the layout stays dirty and is retried on the next key press or
    // paint.
    if (auto dc = m_wnd->GetClientSurface()) RecalcLayout(*dc);
}

// ---- Painting ---------------------------------------------------------------------------------

void CHexEditBase::OnPaint(Surface& dc) {
    const Rect client = m_wnd != nullptr ? m_wnd->GetClientRect() : Rect{};
    // Everything goes to an off-screen image first and reaches the window in one copy (a
    // surface that is already buffered gives no image, and is drawn on directly).
    std::unique_ptr<Surface> memory = dc.CreateCompatible(client.right, client.bottom);
    // Every drawing call below targets mem, so the same code serves the buffered and the direct
    // path.
    Surface& mem = memory ? *memory : dc;
    const Font previousFont = mem.SelectFont(m_font);

    // Recalculated on the surface about to be painted, with the control's font already selected.
    if (m_bLayoutDirty) RecalcLayout(mem);

    // The whole client, the inset border included, is cleared before any column is drawn.
    mem.FillRect(client, m_crBackground);
    Rect clip = m_layout.paintRect;
    // Two pixels of slack each side keep the highlight frame (drawn at left - 2 and right + 2) and
    // the selection's extra pixel from being clipped.
    clip.left -= 2;
    clip.right += 2;
    mem.SetClipRect(clip);

    // Columns are drawn left to right, each filling its own background first.
    if (m_bShowAddress) PaintAddresses(mem);
    PaintHex(mem);
    if (m_bShowCharacters) PaintCharacters(mem);

    mem.SelectFont(previousFont);
    if (memory) dc.BitBlt(0, 0, client.right, client.bottom, *memory);
}

// Returns the first byte of the top row, that row's index, and how many rows hold data. Example:
// top row 10, 16 bytes per row, 7 rows shown, 200 bytes: first byte 160, the last byte clamps from
// 272 to 199, rows 10 to 12, count 3.
CHexEditBase::PaintRows CHexEditBase::RowsToPaint() const {
    const uint64_t B = static_cast<uint64_t>(std::max(1, m_layout.bytesPerRow));
    const uint64_t length = DataLength();
    const uint64_t first = uint64_t{m_nTopRow} * B;
    uint64_t last = first + static_cast<uint64_t>(std::max(0, m_layout.shownRows)) * B;
    // An empty buffer paints no rows.
    if (length == 0) return {first, m_nTopRow, 0};
    if (last >= length) last = length - 1;
    const uint64_t firstRow = first / B;
    const uint64_t lastRow = last / B;
    // A top row that starts past the data paints no rows.
    return {first, firstRow, lastRow >= firstRow ? lastRow - firstRow + 1 : 0};
}

int64_t CHexEditBase::ColumnOrigin(int32_t columnLeft) const {
    // Screen x of a column's left edge after horizontal scrolling; kept 64-bit so it may lie far
    // off screen.
    return int64_t{m_layout.paintRect.left} + columnLeft - int64_t{m_nHorzPos};
}

void CHexEditBase::PaintAddresses(Surface& dc) {
    if (!HasData()) return;
    const LayoutMetrics& L = m_layout;
    char format[16];
    // Builds "%0<digits>X:" so each address is zero-padded to the configured width.
    std::snprintf(format, sizeof format, "%%0%uX:", m_nAddressDigits);

    const int64_t x = ColumnOrigin(L.addrLeft);
    // The column's filled background stops before the gap that separates it from the hex column.
    const Rect column{Coord(x), L.paintRect.top, Coord(x + L.addrWidth - kColumnGap),
                      L.paintRect.bottom};
    dc.FillRect(column, m_crAddressBack);
    dc.SetBkMode(Surface::Opaque);
    dc.SetTextColor(m_crAddressText);
    dc.SetBkColor(m_crAddressBack);

    const PaintRows rows = RowsToPaint();
    const uint64_t B = static_cast<uint64_t>(L.bytesPerRow);
    Rect row{column.left, L.paintRect.top, column.right, L.paintRect.top + L.lineHeight};
    for (uint64_t i = 0; i < rows.rowCount; ++i) {
        // The address is the base plus the row's first byte offset, kept to its low 32 bits.
        const uint32_t address = static_cast<uint32_t>(m_nAddressBase + rows.firstByte + i * B);
        char text[33];  // at most 32 characters, however many digits were asked for
        std::snprintf(text, sizeof text, format, address);
        dc.DrawText(row, text, kTextFlags);
        row.top += L.lineHeight;
        row.bottom += L.lineHeight;
    }
}

void CHexEditBase::PaintHex(Surface& dc) {
    if (!HasData()) return;
    const LayoutMetrics& L = m_layout;
    const int64_t W = L.glyphWidth;
    const int64_t x = ColumnOrigin(L.hexLeft);
    // First spans the whole column height for the background fill, then is narrowed to one line
    // and moved down row by row.
    Rect row{Coord(x), L.paintRect.top, Coord(x + L.hexWidth - kColumnGap), L.paintRect.bottom};
    dc.FillRect(row, m_crHexBack);
    row.bottom = row.top + L.lineHeight;

    // Painting works on ascending ends whatever order the program stored them in.
    const bool highlight = HasHighlight();
    const uint64_t hlBegin = std::min(m_nHighlightBegin, m_nHighlightEnd);
    const uint64_t hlEnd = std::max(m_nHighlightBegin, m_nHighlightEnd);
    const bool focused = m_wnd != nullptr && m_wnd->HasFocus();
    // In single-line mode the selection is drawn only while the control has focus; multi-line
    // shows it either way, in the inactive colours when unfocused.
    const bool selection = HasSelection() && (focused || IsMultiLine());
    const uint64_t selBegin = std::min(m_nSelBegin, m_nSelEnd);
    const uint64_t selEnd = std::max(m_nSelBegin, m_nSelEnd);
    const COLORREF selBack = focused ? m_crActiveSelBack : m_crInactiveSelBack;
    const COLORREF selText = focused ? m_crActiveSelText : m_crInactiveSelText;

    Point outline[8];
    int outlinePoints = 0;
    if (highlight) {
        // The outline is built against the first row's rectangle and filled before any text, so
        // the digits are drawn over the highlight background.
        outlinePoints = BuildHighlightOutline(row, static_cast<uint32_t>(hlBegin),
                                              static_cast<uint32_t>(hlEnd), outline);
        if (outlinePoints > 0)
            dc.Polygon(outline, outlinePoints, m_crHighlightBack, m_crHighlightFrame);
    }

    // Transparent text keeps the highlight fill visible behind the digits.
    dc.SetBkMode(Surface::Transparent);
    const PaintRows rows = RowsToPaint();
    const uint64_t B = static_cast<uint64_t>(L.bytesPerRow);
    const uint64_t length = DataLength();
    const int64_t rowLeft = x;
    // Same band as the clip rectangle set in OnPaint.
    const int64_t clipLeft = int64_t{L.paintRect.left} - 2;
    const int64_t clipRight = int64_t{L.paintRect.right} + 2;
    std::string text;

    // Cells [start, end) of a row that a byte range covers; false when it misses the row.
    auto rangeCells = [&](uint64_t rowStart, uint64_t rowEnd, uint64_t textLength, uint64_t begin,
                          uint64_t end, int64_t& start, int64_t& stop) {
        // Both range ends are inclusive. Example: row bytes 16 to 31, range 20 to 22: cells 12 to
        // 19, the digits of bytes 20 to 22 without the space after 22. A range running past the
        // row reaches the row's last cell.
        if (begin >= rowEnd || end < rowStart) return false;
        start = begin >= rowStart ? static_cast<int64_t>(3 * (begin - rowStart)) : 0;
        stop = end < rowEnd ? static_cast<int64_t>(3 * (end - rowStart) + 2)
                            : static_cast<int64_t>(textLength);
        return true;
    };

    for (uint64_t i = 0; i < rows.rowCount; ++i) {
        const uint64_t rowStart = rows.firstByte + i * B;
        // Stops at the end of the data even if more rows are on screen.
        if (rowStart >= length) break;
        const uint64_t count = std::min(B, length - rowStart);
        const uint64_t rowEnd = rowStart + count;
        const int64_t textLength = static_cast<int64_t>(3 * count - 1);

        int64_t from, to;
        VisibleCells(rowLeft, W, clipLeft, clipRight, textLength, from, to);
        if (from < to) {
            // Filled with spaces first, so the separator cells (every third) need no writing.
            text.assign(static_cast<size_t>(to - from), ' ');
            for (int64_t c = from; c < to; ++c) {
                const int64_t pos = c % 3;
                if (pos == 2) continue;
                const uint8_t b = m_pData[rowStart + static_cast<uint64_t>(c / 3)];
                // The first cell of a byte shows its high nibble, the second its low nibble.
                text[static_cast<size_t>(c - from)] = kHexDigits[pos == 0 ? b >> 4 : b & 0x0F];
            }
            // Cuts [start, stop) down to the visible cells and returns that part of the already
            // formatted text.
            auto part = [&](int64_t start, int64_t stop) {
                start = std::max(start, from);
                stop = std::min(stop, to);
                if (start >= stop) return std::string_view();
                return std::string_view(text).substr(static_cast<size_t>(start - from),
                                                     static_cast<size_t>(stop - start));
            };

            // All visible text is drawn first in plain or mark colours; the highlight and
            // selection then redraw their cells on top.
            DrawMarkedRuns(dc, text, rowStart, from, to, 3, rowLeft, row, m_crHexText);

            int64_t start, stop;
            if (highlight && rangeCells(rowStart, rowEnd, static_cast<uint64_t>(textLength),
                                        hlBegin, hlEnd, start, stop)) {
                const std::string_view s = part(start, stop);
                if (!s.empty()) {
                    const int64_t sx = rowLeft + std::max(start, from) * W;
                    dc.SetTextColor(m_crHighlightText);
                    dc.DrawText(Rect{Coord(sx), row.top, row.right, row.bottom}, s, kTextFlags);
                }
            }
            if (selection && rangeCells(rowStart, rowEnd, static_cast<uint64_t>(textLength),
                                        selBegin, selEnd, start, stop)) {
                const Rect selRect{Coord(rowLeft + start * W), row.top, Coord(rowLeft + stop * W),
                                   row.bottom};
                // The fill starts one pixel below the row top and reaches one pixel past the last
                // cell.
                dc.FillRect(Rect{selRect.left, selRect.top + 1, selRect.right + 1, selRect.bottom},
                            selBack);
                const std::string_view s = part(start, stop);
                if (!s.empty()) {
                    const int64_t sx = rowLeft + std::max(start, from) * W;
                    dc.SetTextColor(selText);
                    dc.DrawText(Rect{Coord(sx), row.top, selRect.right, row.bottom}, s, kTextFlags);
                }
            }
        }
        row.top += L.lineHeight;
        row.bottom += L.lineHeight;
    }

    // The frame is drawn again last, so selection fills painted over it do not hide its edges.
    if (outlinePoints > 0) dc.Polyline(outline, outlinePoints, m_crHighlightFrame);
}

bool CHexEditBase::RowHasMarks(uint64_t rowStart, uint64_t count) const {
    // Without a reference buffer, or for rows past its end, nothing is compared and the row counts
    // as unmarked.
    if (m_pReference == nullptr || rowStart >= m_nReferenceLength) return false;
    const uint64_t n = std::min<uint64_t>(count, m_nReferenceLength - rowStart);
    // Any byte that differs from the reference within the compared length makes the row take the
    // slower run-by-run path.
    return std::memcmp(m_pData + rowStart, m_pReference + rowStart, n) != 0;
}

void CHexEditBase::DrawMarkedRuns(Surface& dc, const std::string& text, uint64_t rowStart,
                                  int64_t from, int64_t to, int64_t cellsPerByte, int64_t rowLeft,
                                  const Rect& row, COLORREF plain) {
    const int64_t W = m_layout.glyphWidth;
    const int64_t firstByte = from / cellsPerByte;
    // Bytes touched by the visible cells. Example: 3 cells per byte, cells 5 to 19: bytes 1 to 6,
    // so 6 bytes.
    const int64_t byteCount = (to - 1) / cellsPerByte - firstByte + 1;
    // A row with no marks is drawn in a single call in the plain colour.
    if (!RowHasMarks(rowStart + static_cast<uint64_t>(firstByte),
                     static_cast<uint64_t>(byteCount))) {
        dc.SetTextColor(plain);
        dc.DrawText(Rect{Coord(rowLeft + from * W), row.top, row.right, row.bottom}, text,
                    kTextFlags);
        return;
    }
    for (int64_t start = from; start < to;) {
        const bool marked = IsMarked(rowStart + static_cast<uint64_t>(start / cellsPerByte));
        // The first run ends at the next byte boundary, even when start falls in the middle of a
        // byte.
        int64_t stop = (start / cellsPerByte + 1) * cellsPerByte;
        // Extends the run one byte at a time while IsMarked gives the same result.
        while (stop < to &&
               IsMarked(rowStart + static_cast<uint64_t>(stop / cellsPerByte)) == marked)
            stop += cellsPerByte;
        stop = std::min(stop, to);
        dc.SetTextColor(marked ? m_crMarkText : plain);
        dc.DrawText(Rect{Coord(rowLeft + start * W), row.top, row.right, row.bottom},
                    std::string_view(text).substr(static_cast<size_t>(start - from),
                                                  static_cast<size_t>(stop - start)),
                    kTextFlags);
        start = stop;
    }
}

// Fills at most 8 points of a stepped outline around bytes begin to end inclusive, with row as the
// rectangle of the first screen row; returns 0 when the range is off screen.
int CHexEditBase::BuildHighlightOutline(const Rect& row, uint32_t begin, uint32_t end,
                                        Point* points) const {
    const int64_t W = m_layout.glyphWidth;
    const int64_t H = m_layout.lineHeight;
    const int64_t B = std::max(1, m_layout.bytesPerRow);
    const int64_t F = int64_t{m_nTopRow} * B;
    const int64_t L = row.left;
    const int64_t T = row.top;
    const int64_t R = row.right;

    const int64_t b = int64_t{begin} - F;
    // e is exclusive, and both ends are made relative to the first byte on screen.
    const int64_t e = int64_t{end} + 1 - F;
    // Ends before the screen, or begins after the last shown row.
    if (e <= 0 || b >= int64_t{m_layout.shownRows} * B) return 0;

    int64_t bRow = b / B;
    int64_t bCol = b % B;
    int64_t eRow = e / B;
    int64_t eCol = e % B;
    // A range that ends exactly at a row boundary stays one rectangle. Example: 16 bytes per row,
    // b = 4, e = 16: row 0 column 16, not row 1 column 0.
    if (eRow == bRow + 1 && eCol == 0) {
        eRow = bRow;
        eCol = B;
    }

    int n = 0;
    auto add = [&](int64_t x, int64_t y) { points[n++] = Point{Coord(x), Coord(y)}; };
    // A begin two or more rows above the screen gives only one point, one pixel above the top.
    if (bRow < -1) {
        add(L - 2, T - 1);
    } else {
        // Division truncates toward zero, so a begin less than one row above the screen comes out
        // as row 0 with a negative column; this moves it to row -1 at the matching column.
        if (bCol < 0 && bRow == 0) {
            bCol += B;
            bRow = -1;
        }
        if (bCol < 0) bCol = 0;
        // Two pixels left of the begin byte's first digit; the bottom of its row is added before
        // the top.
        const int64_t x = L + 3 * bCol * W - 2;
        add(x, T + (bRow + 1) * H);
        add(x, T + bRow * H);
    }

    if (eRow == bRow) {
        // Two pixels right of the end column's last digit. Example: bCol 4, eCol 16, W 8, left 0:
        // x runs from 94 to 378, a 4-point rectangle.
        const int64_t x = L + (3 * eCol - 1) * W + 2;
        add(x, T + eRow * H);
        add(x, T + eRow * H + H);
        return n;
    }

    // Top of the begin row, or the single point's y when the begin was above the screen.
    const int y0 = n == 2 ? points[1].y : points[0].y;
    add(R + 1, y0);
    add(R + 1, T + eRow * H);
    // Steps in to the end column and down one row unless the range stops at a row's end.
    if (eCol > 0) {
        const int64_t x = L + (3 * eCol - 1) * W + 2;
        add(x, T + eRow * H);
        add(x, T + eRow * H + H);
    }
    // The bottom edge runs back to the left margin, then up to the first point's height; the
    // polygon closes along the bottom of the begin row.
    add(L - 2, points[n - 1].y);
    add(L - 2, points[0].y);
    return n;
}

void CHexEditBase::PaintCharacters(Surface& dc) {
    if (!HasData()) return;
    const LayoutMetrics& L = m_layout;
    const int64_t W = L.glyphWidth;
    const int64_t x = ColumnOrigin(L.textLeft);
    // Unlike the other columns, no gap is subtracted, as the character column has none after it.
    const Rect column{Coord(x), L.paintRect.top, Coord(x + L.textWidth), L.paintRect.bottom};
    dc.FillRect(column, m_crCharBack);
    dc.SetBkMode(Surface::Opaque);
    dc.SetTextColor(m_crCharText);
    dc.SetBkColor(m_crCharBack);

    const PaintRows rows = RowsToPaint();
    const uint64_t B = static_cast<uint64_t>(L.bytesPerRow);
    const uint64_t length = DataLength();
    const int64_t clipLeft = int64_t{L.paintRect.left} - 2;
    const int64_t clipRight = int64_t{L.paintRect.right} + 2;
    Rect row{column.left, L.paintRect.top, column.right, L.paintRect.top + L.lineHeight};
    std::string text;
    for (uint64_t i = 0; i < rows.rowCount; ++i) {
        const uint64_t rowStart = rows.firstByte + i * B;
        if (rowStart >= length) break;
        const int64_t count = static_cast<int64_t>(std::min(B, length - rowStart));
        int64_t from, to;
        // One cell per byte here, so cell numbers equal byte offsets within the row.
        VisibleCells(x, W, clipLeft, clipRight, count, from, to);
        if (from < to) {
            text.resize(static_cast<size_t>(to - from));
            for (int64_t c = from; c < to; ++c) {
                const uint8_t b = m_pData[rowStart + static_cast<uint64_t>(c)];
                text[static_cast<size_t>(c - from)] = IsPrintable(b) ? static_cast<char>(b) : '.';
            }
            DrawMarkedRuns(dc, text, rowStart, from, to, 1, x, row, m_crCharText);
        }
        row.top += L.lineHeight;
        row.bottom += L.lineHeight;
    }
}

// ---- Hit test ---------------------------------------------------------------------------------

void CHexEditBase::HitTest(Point pt, uint32_t& index, bool& highNibble) const {
    const LayoutMetrics& L = m_layout;
    const int64_t W = std::max(1, L.glyphWidth);
    const int64_t H = std::max(1, L.lineHeight);
    // Half a cell more, so a click on the right half of a digit selects the following cell.
    int64_t x = int64_t{pt.x} + m_nHorzPos + W / 2 - (IsMultiLine() ? kInset : 0);
    int64_t y = int64_t{pt.y} - L.paintRect.top;
    // y is clamped into the shown rows; a point below them gives the row index one past the last
    // shown row.
    y = std::clamp<int64_t>(y, 0, int64_t{std::max(0, L.shownRows)} * H);
    // x is clamped to the hex digits, without the trailing gap, so points over the address or
    // character columns land on the nearest hex cell.
    x = std::clamp<int64_t>(
        x, L.hexLeft, std::max<int64_t>(L.hexLeft, int64_t{L.hexLeft} + L.hexWidth - kColumnGap));
    x -= L.hexLeft;

    const uint64_t rowIndex = static_cast<uint64_t>(y / H);
    const uint64_t cell = static_cast<uint64_t>(x / W);
    const uint64_t B = static_cast<uint64_t>(std::max(1, L.bytesPerRow));
    // Byte column plus the absolute row from the top row.
    const uint64_t hit = cell / 3 + (rowIndex + m_nTopRow) * B;
    // Cell 0 of a byte means the high nibble; cells 1 and 2 mean the low nibble. Example: W 8,
    // single line, no scroll, x 13: 13 + 4 = 17, cell 2, byte 0, low nibble.
    highNibble = cell % 3 == 0;
    // Without a buffer there is no byte to name: the result is "none".
    const uint32_t length = DataLength();
    // A point past the data lands on the last byte's low nibble.
    if (hit >= length) {
        index = length - 1;
        highNibble = false;
    } else {
        index = static_cast<uint32_t>(hit);
    }
}

}  // namespace hexedit
