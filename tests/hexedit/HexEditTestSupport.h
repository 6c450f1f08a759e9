#pragma once

#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "hexedit/CHexEditBase.h"
#include "tests/support/FakeWindow.h"

namespace hexedit::test {

using platform::FakeWindow;
using platform::Point;
using platform::RecordingSurface;
using platform::Rect;

// Gives tests read access to the control's state.
class Probe : public CHexEditBase {
  public:
    using CHexEditBase::BuildHighlightOutline;
    using CHexEditBase::m_bAutoDelete;
    using CHexEditBase::m_bCaretCreated;
    using CHexEditBase::m_bCaretHighNibble;
    using CHexEditBase::m_bLayoutDirty;
    using CHexEditBase::m_bOwnsData;
    using CHexEditBase::m_crActiveSelBack;
    using CHexEditBase::m_crActiveSelText;
    using CHexEditBase::m_crInactiveSelBack;
    using CHexEditBase::m_crInactiveSelText;
    using CHexEditBase::m_font;
    using CHexEditBase::m_layout;
    using CHexEditBase::m_nCaretHeight;
    using CHexEditBase::m_nCaretOffset;
    using CHexEditBase::m_nCaretWidth;
    using CHexEditBase::m_nHorzPos;
    using CHexEditBase::m_nLength;
    using CHexEditBase::m_nMaxHorzPos;
    using CHexEditBase::m_nMaxTopRow;
    using CHexEditBase::m_nTopRow;
    using CHexEditBase::m_pData;
    using CHexEditBase::m_bAutoScrollActive;
    using CHexEditBase::m_nAutoScrollDelay;
    using CHexEditBase::m_nSelActive;
    using CHexEditBase::m_nSelAnchor;
    using CHexEditBase::MoveCaret;
    using CHexEditBase::TypeHexDigit;

    // The selection as a pair, {none, none} when there is none.
    std::pair<uint32_t, uint32_t> Selection() const {
        uint32_t b, e;
        GetSelectionRange(b, e);
        return {b, e};
    }
};

// A client point on the given digit of a byte shown at the fixtures' metrics (glyph 8 x 16,
// multi-line inset 5, no address column, 16 bytes per row), relative to the top row shown.
inline Point DigitPoint(uint32_t index, bool high = true, uint32_t topRow = 0) {
    const int row = static_cast<int>(index / 16) - static_cast<int>(topRow);
    const int col = static_cast<int>(index % 16);
    return Point{5 + (3 * col + (high ? 0 : 1)) * 8 + 2, 5 + row * 16 + 8};
}

// The configuration the main dialog gives its control.
inline void ConfigureLikeMainDialog(CHexEditBase& c, uint8_t* image) {
    constexpr COLORREF kGrey = RGB(208, 208, 208);
    constexpr COLORREF kBlack = RGB(0, 0, 0);
    c.SetDataPointer(image, 512, false);
    c.SetAddressDigits(4, false);
    c.SetShowAddress(true, false);
    c.SetShowCharacters(true, false);
    c.SetBytesPerRow(16, false, true);
    c.SetAddressColors(kGrey, kBlack, true);
    c.SetHexColors(kGrey, kBlack, true);
    c.SetCharacterColors(kGrey, kBlack, true);
    c.SetHighlightColors(RGB(255, 0, 0), kGrey, kBlack, true);
}

constexpr uint32_t kMultiLine = platform::ES_MULTILINE | platform::WS_VSCROLL;

inline std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
    return v;
}

// A control on a fake window whose client height gives `rows` whole rows of 16 pixels in
// multi-line mode (5-pixel inset on each side).
struct Fixture {
    explicit Fixture(int width = 600, int height = 5 * 16 + 10, uint32_t style = kMultiLine)
        : window(style, width, height) {
        control.SubclassWindow(&window);
    }
    void Load(std::vector<uint8_t> bytes) {
        data = std::move(bytes);
        control.SetDataPointer(data.data(), static_cast<uint32_t>(data.size()), false);
    }
    // Runs the size handler and the posted scroll bar update, as the window would.
    void Layout() {
        window.Resize(window.GetClientRect().right, window.GetClientRect().bottom);
        window.DeliverPosted();
    }
    ~Fixture() { control.UnsubclassWindow(); }

    FakeWindow window;
    Probe control;
    std::vector<uint8_t> data;
};

}  // namespace hexedit::test
