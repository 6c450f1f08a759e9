// Scrolling, sizing, focus and the caret of CHexEditBase.
#include <algorithm>
#include <limits>

#include "hexedit/CHexEditBase.h"

namespace hexedit {

using namespace platform;

namespace {
constexpr int kInset = 5;
constexpr int kWheelDelta = 120;
// Scroll bar values are ints; positions beyond that are not representable on a bar.
int BarValue(int64_t v) {
    // Negatives become 0 and values over 2147483647 become 2147483647.
    return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}
}  // namespace

// Runs UpdateScrollBars for the posted refresh request, so callers can defer it to the message
// loop; returns 0 for every message.
intptr_t CHexEditBase::OnPostedMessage(uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_UPDATE_SCROLLBARS) UpdateScrollBars();
    return 0;
}

// Multi-line only. A bar whose maximum is 0 is hidden; otherwise it is shown and enabled, its
// stored position is cut back to the maximum, and it is given range, page and position.
void CHexEditBase::UpdateScrollBars() {
    if (!IsMultiLine()) return;
    const uint32_t mask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;

    if (m_nMaxTopRow == 0) {
        m_wnd->ShowScrollBar(SB_VERT, false);
    } else {
        m_wnd->ShowScrollBar(SB_VERT, true);
        m_wnd->EnableScrollBar(SB_VERT, ESB_ENABLE_BOTH);
        if (m_nTopRow > m_nMaxTopRow) m_nTopRow = m_nMaxTopRow;
        ScrollInfo si;
        si.fMask = mask;
        si.nMin = 0;
        // nMax is the maximum plus one page less one, so the thumb's top position is exactly
        // m_nMaxTopRow: with 90 and 10 whole rows, nMax 99 and page 10 stop the thumb at 99 - 10 +
        // 1 = 90.
        si.nMax = BarValue(int64_t{m_nMaxTopRow} + m_layout.fullRows - 1);
        si.nPage = static_cast<uint32_t>(std::max(0, m_layout.fullRows));
        si.nPos = BarValue(m_nTopRow);
        m_wnd->SetScrollInfo(SB_VERT, si, true);
    }

    if (m_nMaxHorzPos == 0) {
        m_wnd->ShowScrollBar(SB_HORZ, false);
    } else {
        m_wnd->EnableScrollBar(SB_HORZ, ESB_ENABLE_BOTH);
        m_wnd->ShowScrollBar(SB_HORZ, true);
        if (m_nHorzPos > m_nMaxHorzPos) m_nHorzPos = m_nMaxHorzPos;
        const int width = m_layout.paintRect.Width();
        ScrollInfo si;
        si.fMask = mask;
        si.nMin = 0;
        si.nMax = BarValue(int64_t{m_nMaxHorzPos} + width - 1);
        si.nPage = static_cast<uint32_t>(std::max(0, width));
        si.nPos = BarValue(m_nHorzPos);
        m_wnd->SetScrollInfo(SB_HORZ, si, true);
    }
}

// Caps the row at m_nMaxTopRow; only a real change with bUpdate repaints, otherwise the row is
// just stored. The caret is replaced either way, since its place on screen follows the top row.
void CHexEditBase::SetTopRow(uint32_t row, bool bUpdate) {
    if (!IsMultiLine()) return;
    row = std::min(row, m_nMaxTopRow);
    m_wnd->SetScrollPos(SB_VERT, BarValue(row), true);
    if (row != m_nTopRow && bUpdate && m_wnd != nullptr) {
        m_nTopRow = row;
        m_wnd->Invalidate(true);
    }
    m_nTopRow = row;
    ReplaceCaret();
}

// Pixel counterpart of SetTopRow, except that the caret is replaced only along with the repaint;
// with bUpdate false it keeps its place.
void CHexEditBase::SetHorzScrollPos(uint32_t pixels, bool bUpdate) {
    pixels = std::min(pixels, m_nMaxHorzPos);
    if (m_wnd != nullptr) m_wnd->SetScrollPos(SB_HORZ, BarValue(pixels), true);
    if (pixels != m_nHorzPos && bUpdate && m_wnd != nullptr) {
        m_nHorzPos = pixels;
        m_wnd->Invalidate(true);
        ReplaceCaret();
    }
    m_nHorzPos = pixels;
}

void CHexEditBase::ScrollRows(int32_t delta, bool bUpdate) {
    // In 64 bits a negative target is cut to 0 instead of wrapping: from row 3, a page of 10 rows
    // up goes to row 0.
    const int64_t target = int64_t{m_nTopRow} + delta;
    SetTopRow(static_cast<uint32_t>(std::clamp<int64_t>(target, 0, 0xFFFFFFFF)), bUpdate);
}

void CHexEditBase::ScrollPixels(int32_t delta, bool bUpdate) {
    const int64_t target = int64_t{m_nHorzPos} + delta;
    SetHorzScrollPos(static_cast<uint32_t>(std::clamp<int64_t>(target, 0, 0xFFFFFFFF)), bUpdate);
}

void CHexEditBase::OnVScroll(uint32_t code, uint32_t) {
    if (m_pData == nullptr) return;
    switch (code) {
        case SB_LINEUP:
            ScrollRows(-1, true);
            break;
        case SB_LINEDOWN:
            ScrollRows(1, true);
            break;
        case SB_PAGEUP:
            ScrollRows(-m_layout.fullRows, true);
            break;
        case SB_PAGEDOWN:
            ScrollRows(m_layout.fullRows, true);
            break;
        // Reads the 32-bit track position back from the bar; if that fails, this drag step is
        // skipped.
        case SB_THUMBTRACK: {
            if (m_wnd == nullptr) break;
            ScrollInfo si;
            si.fMask = SIF_TRACKPOS;
            if (m_wnd->GetScrollInfo(SB_VERT, si))
                SetTopRow(static_cast<uint32_t>(std::max(0, si.nTrackPos)), true);
            break;
        }
        default:
            break;
    }
}

void CHexEditBase::OnHScroll(uint32_t code, uint32_t pos) {
    if (m_pData == nullptr) return;
    const int32_t width = m_layout.paintRect.Width();
    switch (code) {
        case SB_LINELEFT:
            ScrollPixels(-m_layout.glyphWidth, true);
            break;
        case SB_LINERIGHT:
            ScrollPixels(m_layout.glyphWidth, true);
            break;
        case SB_PAGELEFT:
            ScrollPixels(-width, true);
            break;
        case SB_PAGERIGHT:
            ScrollPixels(width, true);
            break;
        case SB_THUMBTRACK: {
            // The message carries only 16 bits; wide content needs the bar's full track
            // position, so read it back when the bar can give it.
            uint32_t target = pos & 0xFFFF;
            ScrollInfo si;
            si.fMask = SIF_TRACKPOS;
            if (m_wnd != nullptr && m_wnd->GetScrollInfo(SB_HORZ, si))
                target = static_cast<uint32_t>(std::max(0, si.nTrackPos));
            SetHorzScrollPos(target, true);
            break;
        }
        default:
            break;
    }
}

// At 120 per notch, +240 scrolls two rows up and -120 one row down; a delta under 120 in size
// scrolls nothing.
bool CHexEditBase::OnMouseWheel(uint32_t, int16_t delta, Point) {
    // One notch scrolls one row; turning forward scrolls toward the start.
    ScrollRows(-(delta / kWheelDelta), true);
    return true;
}

// The layout is recomputed from the new size first, so the caret and the bars are placed against
// it.
void CHexEditBase::OnSize(uint32_t, int, int) {
    RecalcLayoutOnClient();
    ReplaceCaret();
    UpdateScrollBars();
}

// The caret exists only with focus; gaining focus rebuilds it, when data is set, and repaints.
void CHexEditBase::OnSetFocus() {
    if (m_pData == nullptr) return;
    ReplaceCaret();
    if (m_wnd != nullptr) m_wnd->Invalidate(true);
}

void CHexEditBase::OnKillFocus() {
    DestroyEditCaret();
    if (m_wnd != nullptr) m_wnd->Invalidate(true);
}

// Scrolls without repainting so that bytes begin..end show as far as the view allows, rows first,
// then pixels; UpdateIfAsked repaints at the end. first and stop bound the bytes of the whole rows
// now shown, and a row width under 1 counts as 1.
void CHexEditBase::MakeRangeVisible(uint32_t begin, uint32_t end, bool bUpdate) {
    if (m_wnd == nullptr) return;
    if (m_bLayoutDirty) RecalcLayoutOnClient();
    const LayoutMetrics& L = m_layout;
    const uint64_t B = static_cast<uint64_t>(std::max(1, L.bytesPerRow));
    const uint64_t first = uint64_t{m_nTopRow} * B;
    const uint64_t full = static_cast<uint64_t>(std::max(0, L.fullRows)) * B;
    const uint64_t stop = first + full;

    if (!(begin <= first && end >= stop)) {
        // The length is taken unsigned: ends given in reverse order count as a long range.
        const uint64_t span = static_cast<uint32_t>(end - begin);
        // Scrolling to (end - full + B) / B makes the end's row the last whole row. A view with
        // no whole row counts as one row, so the end's row becomes the (partly) shown one.
        const auto rowOfEnd = [&] {
            // With 16 bytes per row and 10 whole rows (full 160), end 310 gives (310 - 160 + 16) /
            // 16 = 10: rows 10 to 19 show, and 310 is in row 19, the last whole one.
            const int64_t v =
                int64_t{end} - static_cast<int64_t>(std::max(full, B)) + static_cast<int64_t>(B);
            return static_cast<uint32_t>(std::max<int64_t>(0, v) / static_cast<int64_t>(B));
        };
        // A range longer than the view: its start goes to the top if it begins below the view's
        // first byte, otherwise its end goes to the last row if it ends before the view does.
        if (span > full) {
            if (first < begin)
                SetTopRow(static_cast<uint32_t>(begin / B), false);
            else if (stop > end)
                SetTopRow(rowOfEnd(), false);
        } else {
            // A range that fits scrolls only when part of it lies outside: up to its start's row,
            // or down until its end's row is last.
            if (first > begin)
                SetTopRow(static_cast<uint32_t>(begin / B), false);
            else if (stop < end)
                SetTopRow(rowOfEnd(), false);
        }
    }

    const int64_t W = L.glyphWidth;
    const int64_t left = L.paintRect.left;
    const int64_t right = L.paintRect.right;
    // Column c's hex pair starts 3 * c glyphs after x0 and is two glyphs wide, so x1 starts
    // begin's pair and x2 ends end's. With 8-pixel glyphs, column 2 starts 48 pixels in and column
    // 5's pair ends at 17 * 8 = 136. Columns are taken per row, so the two may come in reverse
    // order.
    const int64_t x0 = left - int64_t{m_nHorzPos} + L.hexLeft;
    int64_t x1 = x0 + 3 * static_cast<int64_t>(begin % B) * W;
    int64_t x2 = x0 + (3 * static_cast<int64_t>(end % B) + 2) * W;
    if (x1 > x2) std::swap(x1, x2);
    if (!(x1 <= left && x2 >= right)) {
        // A cut-off left edge is brought to the paint area's left; only when the left edge shows
        // is a cut-off right edge scrolled in.
        if (x1 < left) {
            SetHorzScrollPos(
                static_cast<uint32_t>(std::max<int64_t>(0, int64_t{m_nHorzPos} + x1 - left)),
                false);
        } else if (x2 >= right) {
            SetHorzScrollPos(static_cast<uint32_t>(std::clamp<int64_t>(
                                 int64_t{m_nHorzPos} + x2 - L.paintRect.Width(), 0, 0xFFFFFFFF)),
                             false);
        }
    }
    UpdateIfAsked(bUpdate);
}

// Stores the caret's byte and nibble even when no caret can be shown. A caret is drawn only for a
// byte in a shown row, with focus, and when it reaches into the band from two pixels left of the
// paint area to its right edge; otherwise any caret is removed.
void CHexEditBase::PlaceCaret(uint32_t offset, bool highNibble) {
    m_nCaretOffset = offset;
    m_bCaretHighNibble = highNibble;
    if (!HasData() || m_wnd == nullptr) return;
    if (m_bLayoutDirty) RecalcLayoutOnClient();

    const LayoutMetrics& L = m_layout;
    const uint64_t B = static_cast<uint64_t>(std::max(1, L.bytesPerRow));
    const uint64_t first = uint64_t{m_nTopRow} * B;
    const uint64_t shownEnd = (uint64_t{m_nTopRow} + std::max(0, L.shownRows)) * B;
    if (offset < first || offset >= shownEnd) {
        DestroyEditCaret();
        return;
    }
    if (!m_wnd->HasFocus()) {
        DestroyEditCaret();
        return;
    }

    const uint64_t r = offset - first;
    const int64_t row = static_cast<int64_t>(r / B);
    const int64_t column = static_cast<int64_t>(r % B);
    int64_t w = L.glyphWidth;
    // The last shown row may be partial and uses its own height.
    const int h = row == L.shownRows - 1 ? L.lastRowHeight : L.lineHeight;
    // The high digit's caret sits on the pair's first glyph, the low digit's on the second: column
    // 3, low digit lands 3 * 3 + 1 = 10 glyphs after hexLeft.
    int64_t x = int64_t{L.paintRect.left} - m_nHorzPos + L.hexLeft +
                (3 * column + (highNibble ? 0 : 1)) * L.glyphWidth;
    // One pixel below the row's top, matching the caret height of h - 1 used when it is created.
    const int64_t y = int64_t{L.paintRect.top} + row * L.lineHeight + 1;

    const int64_t left = L.paintRect.left;
    const int64_t right = L.paintRect.right;
    if (x + w <= left - 2 || x > right) {
        DestroyEditCaret();
        return;
    }
    // Keep the caret inside the painted band.
    if (x < left - 2) {
        w -= (left - 2) - x;
        x = left - 2;
    }
    // Trimmed on the right as on the left, so the caret reaches at most two pixels past either
    // edge of the paint rect.
    if (x + w > right + 2) w = right + 2 - x;

    CreateEditCaret(h - 1, static_cast<int>(w));
    m_wnd->SetCaretPos(Point{static_cast<int>(x), static_cast<int>(y)});
    m_wnd->ShowCaret();
}

// Skips recreating a caret of the same size; DestroyEditCaret clears the flag, so the next call
// creates one anew.
void CHexEditBase::CreateEditCaret(int height, int width) {
    if (m_bCaretCreated && height == m_nCaretHeight && width == m_nCaretWidth) return;
    m_bCaretCreated = true;
    m_nCaretHeight = height;
    m_nCaretWidth = width;
    if (m_wnd != nullptr) m_wnd->CreateCaret(width, height);
}

void CHexEditBase::DestroyEditCaret() {
    m_bCaretCreated = false;
    if (m_wnd != nullptr) m_wnd->DestroyCaret();
}

}  // namespace hexedit
