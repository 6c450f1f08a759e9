#include "tests/support/FakeWindow.h"

#include <algorithm>

#include "platform/WindowHandler.h"

namespace platform {

FakeWindow::FakeWindow(uint32_t style, int width, int height, int id)
    : style_(style), width_(width), height_(height), id_(id) {
    // Each scroll bar starts visible only when its WS_HSCROLL or WS_VSCROLL style bit is set.
    bars[SB_HORZ].visible = (style & WS_HSCROLL) != 0;
    bars[SB_VERT].visible = (style & WS_VSCROLL) != 0;
}

FakeWindow::~FakeWindow() {
    // Destroys the window unless that already happened, so an attached handler still gets
    // OnDestroy and PostNcDestroy.
    if (!destroyed) DestroyWindow();
}

void FakeWindow::Resize(int width, int height) {
    // Negative sizes become 0 before the handler sees them. The first argument of OnSize is 0 on
    // every resize here.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (handler_ != nullptr) handler_->OnSize(0, width_, height_);
}

void FakeWindow::GiveFocus() {
    // Only a real change of focus reaches the handler, so a repeated GiveFocus does nothing.
    if (focus) return;
    focus = true;
    if (handler_ != nullptr) handler_->OnSetFocus();
}

void FakeWindow::TakeFocus() {
    if (!focus) return;
    focus = false;
    if (handler_ != nullptr) handler_->OnKillFocus();
}

int FakeWindow::DeliverPosted() {
    int n = 0;
    // Messages posted during delivery join the queue and are delivered in the same call. The cap
    // of 1000 ends a loop in which a handler keeps posting. Without a handler, messages are still
    // taken off the queue and so are dropped.
    while (!posted.empty() && n < 1000) {
        Posted p = posted.front();
        posted.pop_front();
        if (handler_ != nullptr) {
            if (p.message == WM_COMMAND) {
                // The command id is taken from the low 16 bits of wParam and the code from the
                // high 16 bits. For example, 0x000103E9 gives id 1001 and code 1.
                handler_->OnCommand(static_cast<uint16_t>(p.wParam & 0xFFFF),
                                    static_cast<uint16_t>((p.wParam >> 16) & 0xFFFF));
            } else {
                handler_->OnPostedMessage(p.message, p.wParam, p.lParam);
            }
        }
        ++n;
    }
    return n;
}

void FakeWindow::LoseCapture() {
    if (!capture) return;
    capture = false;
    if (handler_ != nullptr) handler_->OnCaptureChanged();
}

int FakeWindow::Tick(uintptr_t id, int n) {
    int delivered = 0;
    // Delivers up to n timer calls. It stops early once the id is no longer in timers or once no
    // handler is attached.
    for (int i = 0; i < n && timers.count(id) != 0 && handler_ != nullptr; ++i) {
        handler_->OnTimer(id);
        ++delivered;
    }
    return delivered;
}

std::unique_ptr<RecordingSurface> FakeWindow::Paint() {
    // Each paint gets a new RecordingSurface, sized by glyphWidth and lineHeight, which is
    // returned so the test can inspect what OnPaint drew.
    auto dc = std::make_unique<RecordingSurface>(glyphWidth, lineHeight);
    if (handler_ != nullptr) handler_->OnPaint(*dc);
    return dc;
}

bool FakeWindow::Attach(WindowHandler* handler) {
    // Refuses a null handler, a second handler, and any handler after destruction.
    if (handler == nullptr || handler_ != nullptr || destroyed) return false;
    handler_ = handler;
    return true;
}

WindowHandler* FakeWindow::Detach() {
    // Returns the handler that was attached, or nullptr, without calling any callback.
    WindowHandler* h = handler_;
    handler_ = nullptr;
    return h;
}

void FakeWindow::DestroyWindow() {
    if (destroyed) return;
    destroyed = true;
    // handler_ is cleared before PostNcDestroy, so the handler may delete itself there without the
    // window keeping a pointer to it.
    if (WindowHandler* h = handler_) {
        h->OnDestroy();
        handler_ = nullptr;
        h->PostNcDestroy();
    }
}

void FakeWindow::NotifyParent(uint16_t code) {
    if (hasParent) notifications.push_back(code);
}

Point FakeWindow::ClientToScreen(Point pt) const {
    return {pt.x + screenOrigin.x, pt.y + screenOrigin.y};
}

Point FakeWindow::ScreenToClient(Point pt) const {
    return {pt.x - screenOrigin.x, pt.y - screenOrigin.y};
}

// The erase flag is ignored, and only the number of calls is kept.
void FakeWindow::Invalidate(bool) {
    ++invalidations;
}

std::unique_ptr<Surface> FakeWindow::GetClientSurface() {
    return std::make_unique<RecordingSurface>(glyphWidth, lineHeight);
}

void FakeWindow::SetFocus() {
    GiveFocus();
}

// Only when hasNextTabItem is set does it record the direction (-1 back, 1 forward) and take focus
// away, as a real move would.
bool FakeWindow::FocusNextTabItem(bool previous) {
    if (!hasNextTabItem) return false;
    tabMoves.push_back(previous ? -1 : 1);
    TakeFocus();
    return true;
}

int16_t FakeWindow::GetKeyState(uint32_t vk) const {
    auto it = keys_.find(vk);
    // A pressed key gives 0x8000 as int16_t, which is negative, so callers can test the sign. Keys
    // that are released or unknown give 0.
    return (it != keys_.end() && it->second) ? static_cast<int16_t>(0x8000) : 0;
}

void FakeWindow::CreateCaret(int width, int height) {
    caret.created = true;
    caret.width = width;
    caret.height = height;
    // Each new caret starts hidden and must be shown again. createCount counts the creations.
    caret.shown = false;
    ++caret.createCount;
}

int FakeWindow::GetSystemMetrics(int index) const {
    // Only the drag thresholds are modelled, and every other metric reads 0.
    if (index == SM_CXDRAG) return dragCx;
    if (index == SM_CYDRAG) return dragCy;
    return 0;
}

void FakeWindow::TrackPopupMenu(const PopupMenu& menu, uint32_t flags, Point screenPt) {
    menus.push_back(ShownMenu{menu.Items(), flags, screenPt});
    // menuChoice applies to one menu only. It is cleared whether or not it matched an item, so the
    // next menu picks nothing unless the test sets it again.
    const PopupMenu::Item* chosen = menuChoice != 0 ? menu.Find(menuChoice) : nullptr;
    menuChoice = 0;
    // As with a real menu, the command comes after the menu has gone.
    if (chosen != nullptr && chosen->IsEnabled()) PostMessage(WM_COMMAND, chosen->id, 0);
}

int FakeWindow::ClampPos(const ScrollInfo& info, int pos) {
    // Keeps the position between nMin and the highest position that MaxScrollPos allows for this
    // info.
    return std::clamp(pos, info.nMin, MaxScrollPos(info));
}

void FakeWindow::SetScrollInfo(int bar, const ScrollInfo& info, bool) {
    if (bar != SB_HORZ && bar != SB_VERT) return;
    Bar& b = bars[bar];
    // Only the parts flagged in fMask change. The position is then clamped even when SIF_POS is
    // not set, so a smaller range pulls the old position in.
    if (info.fMask & SIF_RANGE) {
        b.info.nMin = info.nMin;
        b.info.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE) b.info.nPage = info.nPage;
    if (info.fMask & SIF_POS) b.info.nPos = info.nPos;
    b.info.nPos = ClampPos(b.info, b.info.nPos);
    // trackPos follows every set, as if no drag were in progress.
    b.trackPos = b.info.nPos;
    ++b.setCount;
}

bool FakeWindow::GetScrollInfo(int bar, ScrollInfo& info) const {
    // failGetScrollInfo lets a test make every query fail.
    if (failGetScrollInfo || (bar != SB_HORZ && bar != SB_VERT)) return false;
    const Bar& b = bars[bar];
    // Only the fields requested by the caller's fMask are filled, and the rest of info keeps what
    // the caller put there.
    const uint32_t mask = info.fMask;
    if (mask & SIF_RANGE) {
        info.nMin = b.info.nMin;
        info.nMax = b.info.nMax;
    }
    if (mask & SIF_PAGE) info.nPage = b.info.nPage;
    if (mask & SIF_POS) info.nPos = b.info.nPos;
    if (mask & SIF_TRACKPOS) info.nTrackPos = b.trackPos;
    return true;
}

int FakeWindow::SetScrollPos(int bar, int pos, bool) {
    if (bar != SB_HORZ && bar != SB_VERT) return 0;
    Bar& b = bars[bar];
    const int previous = b.info.nPos;
    b.info.nPos = ClampPos(b.info, pos);
    b.trackPos = b.info.nPos;
    // Returns the position before the change, and the new position is clamped to the range.
    return previous;
}

void FakeWindow::ShowScrollBar(int bar, bool show) {
    if (bar == SB_HORZ || bar == SB_VERT) bars[bar].visible = show;
}

void FakeWindow::EnableScrollBar(int bar, uint32_t arrows) {
    if (bar != SB_HORZ && bar != SB_VERT) return;
    bars[bar].arrows = arrows;
    // Any arrows value other than ESB_DISABLE_BOTH counts as enabled.
    bars[bar].enabled = arrows != ESB_DISABLE_BOTH;
}

void FakeWindow::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The message is only queued here, and DeliverPosted later hands it to the handler.
    posted.push_back({message, wParam, lParam});
}

}  // namespace platform
