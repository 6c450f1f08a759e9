// Keyboard navigation, Shift selection, Tab and typing of hex digits in CHexEditBase.
#include <algorithm>
#include <limits>

#include "hexedit/CHexEditBase.h"

namespace hexedit {

using namespace platform;

namespace {

// Home and End move by these fixed distances, which reach the ends of any buffer up to 128 MiB.
constexpr int32_t kEndDistance = 0x7FFFFFF;
constexpr int32_t kHomeDistance = -0x8000000;
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kLargestCharacter = 0xFF;

// A row-based distance in bytes; single-line rows hold the whole buffer, so it may not fit.
int32_t RowDistance(int64_t rows, int64_t bytesPerRow) {
    return static_cast<int32_t>(std::clamp<int64_t>(rows * bytesPerRow,
                                                    -std::numeric_limits<int32_t>::max(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Value of a hex digit, either case; -1 for anything else.
int HexDigitValue(uint16_t ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

void CHexEditBase::OnKeyDown(uint32_t vk, uint32_t, uint32_t) {
    // The first key that comes with Shift down (normally Shift's own) fixes the anchor. A caret
    // placed beyond the data anchors on the last byte, so the selection never leaves the data.
    if (IsShiftDown() && m_nSelAnchor == kNoIndex)
        m_nSelAnchor = HasData() ? std::min(m_nCaretOffset, m_nLength - 1) : m_nCaretOffset;
    if (m_bLayoutDirty) RecalcLayoutOnClient();

    const int64_t B = std::max(1, m_layout.bytesPerRow);
    // A page is the rows on screen less one; with no row on screen it is no move at all, as
    // with one, never a move the other way.
    const int64_t pageRows = std::max<int64_t>(0, int64_t{m_layout.shownRows} - 1);
    const bool high = m_bCaretHighNibble;
    switch (vk) {
        case VK_TAB:
            if (m_wnd != nullptr) m_wnd->FocusNextTabItem(IsShiftDown());
            break;
        case VK_PRIOR:
            MoveCaret(RowDistance(-pageRows, B), high);
            break;
        case VK_NEXT:
            MoveCaret(RowDistance(pageRows, B), high);
            break;
        case VK_END:
            MoveCaret(kEndDistance, false);
            break;
        case VK_HOME:
            MoveCaret(kHomeDistance, true);
            break;
        case VK_LEFT:
            if (high)
                MoveCaret(-1, false);
            else
                MoveCaret(0, true);
            break;
        case VK_UP:
            MoveCaret(RowDistance(-1, B), high);
            break;
        case VK_RIGHT:
            if (high)
                MoveCaret(0, false);
            else
                MoveCaret(1, true);
            break;
        case VK_DOWN:
            MoveCaret(RowDistance(1, B), high);
            break;
        default:
            break;
    }
}

intptr_t CHexEditBase::OnChar(uint32_t ch, uint32_t, uint32_t) {
    if (ch == kBackspace) return 1;
    if (ch > kLargestCharacter) return 1;
    return TypeHexDigit(static_cast<uint16_t>(ch)) ? 0 : 1;
}

void CHexEditBase::MoveCaret(int32_t delta, bool highBits) {
    const bool shift = IsShiftDown();
    if (!HasData()) return;
    // A caret placed beyond the data (PlaceCaret takes any offset) moves from the last byte.
    uint32_t pos = std::min(m_nCaretOffset, m_nLength - 1);
    if (!shift) {
        m_nSelAnchor = m_nSelActive = kNoIndex;
        m_nSelBegin = m_nSelEnd = kNoIndex;
    }
    if (delta > 0) {
        if (uint64_t{pos} + static_cast<uint32_t>(delta) >= m_nLength) {
            pos = m_nLength - 1;
            highBits = false;
        } else {
            pos += static_cast<uint32_t>(delta);
        }
    } else if (delta < 0) {
        const uint64_t back = static_cast<uint64_t>(-int64_t{delta});
        if (back > pos) {
            pos = 0;
            highBits = true;
        } else {
            pos -= static_cast<uint32_t>(back);
        }
    }
    if (shift && m_nSelAnchor != kNoIndex) ApplyAnchorRule(pos);
    MakeRangeVisible(pos, pos, true);
    PlaceCaret(pos, highBits);
}

bool CHexEditBase::TypeHexDigit(uint16_t ch) {
    if (ch > kLargestCharacter || !HasData() || m_bReadOnly) return false;
    // Only a caret on a byte of the data writes; PlaceCaret accepts any offset.
    if (m_nCaretOffset >= m_nLength) return false;
    const int value = HexDigitValue(ch);
    if (value < 0) return false;

    uint8_t& byte = m_pData[m_nCaretOffset];
    m_nLastChangeEnd = m_nCaretOffset + 1;
    if (m_bCaretHighNibble) {
        byte = static_cast<uint8_t>((byte & 0x0F) | (value << 4));
        MoveCaret(0, false);
    } else {
        byte = static_cast<uint8_t>((byte & 0xF0) | value);
        MoveCaret(1, true);
    }
    if (m_wnd != nullptr) m_wnd->Invalidate(true);
    NotifyParent(EN_CHANGE);
    return true;
}

}  // namespace hexedit
