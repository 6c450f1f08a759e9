// Caret placement, drag selection with auto-scroll, and double-click of CHexEditBase.
#include <algorithm>

#include "hexedit/CHexEditBase.h"

namespace hexedit {

using namespace platform;

namespace {

// The slowest auto-scroll waits this many ticks between steps; every 5 pixels further beyond
// the edge take one tick off, down to 1.
constexpr int kSlowestDelay = 7;
constexpr int kPixelsPerSpeedStep = 5;
constexpr int kFastestSpeedStep = 6;
// Once the pointer has left the drag rectangle, it becomes one that holds no point.
constexpr Rect kNoDragRect{-1, -1, -1, -1};

}  // namespace

bool CHexEditBase::IsShiftDown() const {
    return m_wnd != nullptr && m_wnd->GetKeyState(VK_SHIFT) < 0;
}

void CHexEditBase::ApplyAnchorRule(uint32_t activeByte) {
    m_nSelActive = activeByte;
    if (m_nSelAnchor == kNoIndex) {
        // Without an anchor there is nothing to select from.
        m_nSelBegin = m_nSelEnd = kNoIndex;
        return;
    }
    m_nSelBegin = std::min(m_nSelAnchor, m_nSelActive);
    m_nSelEnd = std::max(m_nSelAnchor, m_nSelActive);
}

bool CHexEditBase::FocusAndPlaceCaretAt(Point pt) {
    if (m_wnd == nullptr) return false;
    m_wnd->SetFocus();
    if (!HasData()) return false;
    if (m_bLayoutDirty) RecalcLayoutOnClient();

    HitTest(pt, m_nCaretOffset, m_bCaretHighNibble);
    ReplaceCaret();
    return true;
}

void CHexEditBase::OnLButtonDown(uint32_t, Point pt) {
    if (!FocusAndPlaceCaretAt(pt)) return;

    // The drag starts only once the pointer leaves a small rectangle around the press.
    const int cx = m_wnd->GetSystemMetrics(SM_CXDRAG);
    const int cy = m_wnd->GetSystemMetrics(SM_CYDRAG);
    m_rcDrag = Rect{pt.x - (cx >> 1), pt.y - (cy >> 1), pt.x + (cx >> 1) + (cx % 2),
                    pt.y + (cy >> 1) + (cy % 2)};

    m_nSelBegin = m_nSelEnd = kNoIndex;
    m_nSelActive = kNoIndex;
    m_nSelAnchor = m_nCaretOffset;
    m_wnd->SetCapture();
}

void CHexEditBase::OnMouseMove(uint32_t flags, Point pt) {
    if (!HasData() || (flags & MK_LBUTTON) == 0 || m_nSelAnchor == kNoIndex) return;
    if (m_rcDrag.Contains(pt)) return;
    m_rcDrag = kNoDragRect;

    const Rect& pr = m_layout.paintRect;
    if (!pr.Contains(pt) && IsMultiLine()) {
        int rowsPerStep = 0;
        int64_t distance = 0;
        if (pt.y < pr.top) {
            rowsPerStep = -1;
            distance = int64_t{pr.top} + 1 - pt.y;
        } else if (pt.y > pr.bottom) {
            rowsPerStep = 1;
            distance = int64_t{pt.y} - pr.bottom + 1;
        }
        if (rowsPerStep != 0) {
            const int64_t step =
                std::min<int64_t>(distance / kPixelsPerSpeedStep, kFastestSpeedStep);
            StartAutoScroll(pt, rowsPerStep, static_cast<uint16_t>(kSlowestDelay - step));
        }
        // Beside the rectangle a running auto-scroll keeps its direction and speed, and follows
        // the pointer sideways.
        m_ptAutoScroll = pt;
    } else {
        StopAutoScroll();
    }

    HitTest(pt, m_nCaretOffset, m_bCaretHighNibble);
    ReplaceCaret();
    ApplyAnchorRule(m_nCaretOffset);
    UpdateIfAsked(true);
}

void CHexEditBase::StartAutoScroll(Point point, int rowsPerStep, uint16_t delay) {
    if (!HasData()) return;
    m_ptAutoScroll = point;
    m_nAutoScrollDelay = delay;
    m_nAutoScrollRows = rowsPerStep;
    // A running timer keeps its countdown; the new speed counts from the next step.
    if (!m_bAutoScrollActive && IsMultiLine()) {
        m_bAutoScrollActive = true;
        m_nAutoScrollCountdown = delay;
        m_wnd->SetTimer(kAutoScrollTimerId, kAutoScrollPeriodMs);
    }
    // The timer runs only while the control holds the mouse: a drag that began without a press
    // of its own (the held second press of a double-click) takes it here, so a release
    // elsewhere, another window taking the mouse, deactivation or hiding all end the scrolling.
    if (m_bAutoScrollActive && !m_wnd->HasCapture()) m_wnd->SetCapture();
}

void CHexEditBase::StopAutoScroll() {
    if (!m_bAutoScrollActive) return;
    m_bAutoScrollActive = false;
    if (m_wnd != nullptr) m_wnd->KillTimer(kAutoScrollTimerId);
}

void CHexEditBase::OnTimer(uintptr_t id) {
    if (!m_bAutoScrollActive || id != kAutoScrollTimerId) return;
    if (!HasData() || m_nSelAnchor == kNoIndex) {
        // The data was removed or replaced during the drag: there is nothing left to extend.
        StopAutoScroll();
        return;
    }
    if (m_nAutoScrollCountdown > 0) {
        --m_nAutoScrollCountdown;
        return;
    }
    m_nAutoScrollCountdown = m_nAutoScrollDelay;
    ScrollRows(m_nAutoScrollRows, false);
    // The hit test clamps the pointer into the rows on screen: above them the caret follows the
    // first row, below them the row after the last.
    HitTest(m_ptAutoScroll, m_nCaretOffset, m_bCaretHighNibble);
    ReplaceCaret();
    ApplyAnchorRule(m_nCaretOffset);
    UpdateIfAsked(true);
}

void CHexEditBase::OnLButtonUp(uint32_t, Point) {
    if (m_wnd == nullptr) return;
    if (m_wnd->HasCapture()) m_wnd->ReleaseCapture();
    StopAutoScroll();
    m_wnd->Invalidate(true);
}

void CHexEditBase::OnCaptureChanged() {
    // Whoever took the mouse ends the drag's scrolling; the selection made so far stays.
    StopAutoScroll();
}

void CHexEditBase::OnLButtonDblClk(uint32_t, Point pt) {
    if (!FocusAndPlaceCaretAt(pt)) return;
    // Unsigned comparisons: a missing highlight (both ends none) never contains the caret.
    if (m_nHighlightBegin <= m_nCaretOffset && m_nCaretOffset <= m_nHighlightEnd) {
        m_nSelBegin = m_nHighlightBegin;
        m_nSelEnd = m_nHighlightEnd;
    } else {
        m_nSelBegin = m_nSelEnd = m_nCaretOffset;
    }
    UpdateIfAsked(true);
}

}  // namespace hexedit
