/*
 * Turns Qt events on a scroll area (keys, mouse, wheel, focus, resize, paint, timers, scroll bar
 * actions) into calls on the attached WindowHandler, and gives that handler Win32-style services:
 * capture, caret, timers, scroll info, popup menus and posted messages. A handler call may detach
 * the handler or destroy the window, so code after such a call checks handler_ again and, where
 * needed, a QPointer to the window. Capture is shared by all these windows through one static
 * owner. The caret is drawn by the window itself, after the handler has painted.
 */
#include "platform/QtWindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>

#include "platform/KeyMap.h"
#include "platform/PopupMenu.h"
#include "platform/QtSurface.h"
#include "platform/WindowHandler.h"

namespace platform {

namespace {

// Sets a flag for the duration of an input event so key state reads the event's modifiers.
class InputScope {
  public:
    // The previous flag is restored on exit, so an event nested inside another one does not clear
    // the outer event's flag.
    InputScope(bool& flag, Qt::KeyboardModifiers& stored, Qt::KeyboardModifiers mods)
        : flag_(flag), previous_(flag) {
        flag_ = true;
        stored = mods;
    }
    ~InputScope() { flag_ = previous_; }

  private:
    bool& flag_;
    bool previous_;
};

// Fractional positions are rounded, e.g. (10.5, 3.4) becomes (11, 3).
Point ToPoint(const QPointF& p) {
    return {qRound(p.x()), qRound(p.y())};
}

}  // namespace

// The single window holding the capture among all QtWindows, or nullptr; SetCapture takes the
// capture from it.
QtWindow* QtWindow::captureOwner_ = nullptr;

QtWindow::QtWindow(QWidget* parent, uint32_t style, int id)
    : QAbstractScrollArea(parent), style_(style), id_(id) {
    // The bars are always on or always off by style, never Qt's as-needed policy; ShowScrollBar
    // switches them later.
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                      : Qt::ScrollBarAlwaysOff);
    if (style & WS_BORDER) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    // With WS_TABSTOP the window takes focus by Tab and by click; without it, only by click.
    setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // Tracking delivers OnMouseMove even with no button pressed.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt does not clear the viewport before painting; paintEvent covers all of it, with the base
    // color when no handler is attached.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // With the input method off, typed text reaches keyPressEvent as ordinary key events.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnBarAction(SB_VERT, action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnBarAction(SB_HORZ, action); });
    // The filter sends vertical wheel turns over either bar to the handler. At the end of a drag,
    // OnVScroll or OnHScroll is called with SB_THUMBPOSITION and then SB_ENDSCROLL, the second
    // call only while a handler is still attached.
    for (int bar : {SB_HORZ, SB_VERT}) {
        Bar(bar)->installEventFilter(this);
        connect(Bar(bar), &QScrollBar::sliderReleased, this, [this, bar] {
            if (handler_ == nullptr) return;
            const uint32_t pos = static_cast<uint32_t>(Bar(bar)->sliderPosition());
            if (bar == SB_VERT) {
                handler_->OnVScroll(SB_THUMBPOSITION, pos);
                if (handler_ != nullptr) handler_->OnVScroll(SB_ENDSCROLL, 0);
            } else {
                handler_->OnHScroll(SB_THUMBPOSITION, pos);
                if (handler_ != nullptr) handler_->OnHScroll(SB_ENDSCROLL, 0);
            }
        });
    }

    // The flash time covers a whole on/off cycle, so the caret toggles every half of it, e.g. 1000
    // ms gives a toggle every 500 ms. A time of zero or less gives an interval of 0, which
    // RestartBlink never starts, and the caret stays lit.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    blinkTimer_.setInterval(flash > 0 ? flash / 2 : 0);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        caret_.blinkOn = !caret_.blinkOn;
        UpdateCaretArea();
    });
}

// destroying_ makes Attach refuse any new handler while the handler still attached hears of the
// end. Timers still registered are stopped.
QtWindow::~QtWindow() {
    if (captureOwner_ == this) captureOwner_ = nullptr;
    destroying_ = true;
    Notify(handler_);
    for (const auto& [id, qtId] : timers_) killTimer(qtId);
}

void QtWindow::Notify(WindowHandler* h) {
    // The object hears of the window's end once, and is detached before it may delete itself.
    if (h == nullptr) return;
    // OnDestroy runs while the handler is still attached, so it can still call into the window.
    h->OnDestroy();
    handler_ = nullptr;
    h->PostNcDestroy();
}

// Refuses a null handler, a second handler, or a window being destroyed. The repaint lets the new
// handler draw at once.
bool QtWindow::Attach(WindowHandler* handler) {
    if (handler == nullptr || handler_ != nullptr || destroying_) return false;
    handler_ = handler;
    viewport()->update();
    return true;
}

// The caret belongs to the detached handler, so it goes too; the repaint shows the bare base
// color.
WindowHandler* QtWindow::Detach() {
    WindowHandler* h = handler_;
    handler_ = nullptr;
    DestroyCaret();
    viewport()->update();
    return h;
}

// Runs once only. Hiding happens now, but deletion waits for the event loop, so a call made from
// inside one of this window's own events returns safely. The destructor later finds handler_
// already null and does not notify again.
void QtWindow::DestroyWindow() {
    if (destroying_) return;
    destroying_ = true;
    Notify(handler_);
    hide();
    deleteLater();
}

// Sends the control's id and a notification code to whatever is connected, as a child control's
// notification to its parent.
void QtWindow::NotifyParent(uint16_t code) {
    emit ParentCommand(id_, code);
}

// The client area is the viewport, without the frame and the scroll bars.
Rect QtWindow::GetClientRect() const {
    return {0, 0, viewport()->width(), viewport()->height()};
}

Point QtWindow::ClientToScreen(Point pt) const {
    const QPoint p = viewport()->mapToGlobal(QPoint(pt.x, pt.y));
    return {p.x(), p.y()};
}

Point QtWindow::ScreenToClient(Point pt) const {
    const QPoint p = viewport()->mapFromGlobal(QPoint(pt.x, pt.y));
    return {p.x(), p.y()};
}

// The erase argument is ignored; the whole viewport is repainted.
void QtWindow::Invalidate(bool) {
    viewport()->update();
}

// Qt paints only inside paint events, so outside them the handler gets a surface that can measure
// text but not draw.
std::unique_ptr<Surface> QtWindow::GetClientSurface() {
    return std::make_unique<QtSurface>();
}

// Skips widgets that are hidden, disabled, not taking focus by Tab, in another top-level window,
// or inside this one. Returns false when the walk comes back to this window.
bool QtWindow::FocusNextTabItem(bool previous) {
    QWidget* start = this;
    QWidget* w = previous ? start->previousInFocusChain() : start->nextInFocusChain();
    // Walk the window's focus chain for the next widget that takes the focus by Tab.
    while (w != nullptr && w != start) {
        if (w->isVisibleTo(window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->window() == window() && !isAncestorOf(w)) {
            w->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
        w = previous ? w->previousInFocusChain() : w->nextInFocusChain();
    }
    return false;
}

// Any other owner loses the capture first and hears OnCaptureChanged. The capture is recorded even
// while the viewport is hidden, but the mouse is grabbed only when it is visible.
void QtWindow::SetCapture() {
    if (captureOwner_ != nullptr && captureOwner_ != this) captureOwner_->CaptureTaken();
    capture_ = true;
    captureOwner_ = this;
    if (viewport()->isVisible()) viewport()->grabMouse();
}

void QtWindow::ReleaseCapture() {
    if (capture_ && viewport()->isVisible()) viewport()->releaseMouse();
    capture_ = false;
    if (captureOwner_ == this) captureOwner_ = nullptr;
}

// Does nothing without the capture, so hiding, deactivation and popups can call it freely.
void QtWindow::CaptureTaken() {
    if (!capture_) return;
    ReleaseCapture();
    if (handler_ != nullptr) handler_->OnCaptureChanged();
}

int QtWindow::GetSystemMetrics(int index) const {
    // Both drag thresholds are Qt's start-drag distance; any other metric reads 0.
    if (index == SM_CXDRAG || index == SM_CYDRAG) return QApplication::startDragDistance();
    return 0;
}

// exec runs a nested event loop, so both the menu and the window are held through QPointers. If
// the window is deleted meanwhile, its child menu goes with it and popup.data() is already null.
// Each item's command id travels in its action's data. The flags argument is ignored.
void QtWindow::TrackPopupMenu(const PopupMenu& menu, uint32_t, Point screenPt) {
    // The menu is a child of the window, so it goes if the window goes while it is open.
    QPointer<QMenu> popup = new QMenu(this);
    for (const PopupMenu::Item& item : menu.Items()) {
        if (item.IsSeparator()) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(item.text);
        action->setEnabled(item.IsEnabled());
        action->setData(item.id);
    }
    QPointer<QtWindow> self(this);
    QAction* chosen = popup->exec(QPoint(screenPt.x, screenPt.y));
    const bool picked = chosen != nullptr;
    const uint16_t id = picked ? static_cast<uint16_t>(chosen->data().toUInt()) : 0;
    delete popup.data();
    if (!self || !picked) return;
    // A chosen command arrives after the menu has gone, as a posted WM_COMMAND would.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (handler_ != nullptr) handler_->OnCommand(id, 0);
        },
        Qt::QueuedConnection);
}

int16_t QtWindow::GetKeyState(uint32_t vk) const {
    // During an input event the event's own modifiers are used, so the state matches the event
    // being handled; otherwise the current modifiers are used.
    const Qt::KeyboardModifiers mods =
        inInputEvent_ ? modifiers_ : QGuiApplication::keyboardModifiers();
    bool down = false;
    switch (vk) {
        case VK_SHIFT:
            down = mods & Qt::ShiftModifier;
            break;
        case VK_CONTROL:
            down = mods & Qt::ControlModifier;
            break;
        case VK_MENU:
            down = mods & Qt::AltModifier;
            break;
        default:
            break;
    }
    // Only Shift, Control and Alt can read as down; down sets the high bit, so the value is
    // negative. Every other key reads as up.
    return down ? static_cast<int16_t>(0x8000) : 0;
}

// Setting an id that already runs replaces its timer. The period is capped to fit startTimer's
// int, e.g. 0xFFFFFFFF becomes 0x7FFFFFFF. A timer that fails to start, where startTimer returns
// 0, is not recorded.
void QtWindow::SetTimer(uintptr_t id, uint32_t periodMs) {
    KillTimer(id);
    const int qtId =
        startTimer(static_cast<int>(std::min<uint32_t>(periodMs, 0x7FFFFFFF)), Qt::PreciseTimer);
    if (qtId != 0) timers_[id] = qtId;
}

void QtWindow::KillTimer(uintptr_t id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    killTimer(it->second);
    timers_.erase(it);
}

// Finds the caller's id by Qt's timer id; timers not set through SetTimer go to the base class.
void QtWindow::timerEvent(QTimerEvent* e) {
    for (const auto& [id, qtId] : timers_) {
        if (qtId == e->timerId()) {
            if (handler_ != nullptr) handler_->OnTimer(id);
            return;
        }
    }
    QAbstractScrollArea::timerEvent(e);
}

// ---- Caret ------------------------------------------------------------------------------------

QRect QtWindow::CaretRect() const {
    return QRect(caret_.pos, QSize(caret_.width, caret_.height));
}

// Repaints only the caret's rectangle. Callers call it before a change, to erase the old caret,
// and after, to draw the new one.
void QtWindow::UpdateCaretArea() {
    if (caret_.created) viewport()->update(CaretRect());
}

// Any change makes the caret visible at once and restarts the timer, so a full half-period passes
// before the next toggle.
void QtWindow::RestartBlink() {
    caret_.blinkOn = true;
    if (caret_.created && caret_.shown && blinkTimer_.interval() > 0) {
        blinkTimer_.start();
    } else {
        blinkTimer_.stop();
    }
}

void QtWindow::CreateCaret(int width, int height) {
    // The old caret's area is repainted first, so it disappears. Negative sizes become 0, and
    // paintEvent draws no caret of zero size.
    UpdateCaretArea();
    caret_.created = true;
    caret_.shown = false;  // a new caret starts hidden
    caret_.width = std::max(0, width);
    caret_.height = std::max(0, height);
    RestartBlink();
}

void QtWindow::SetCaretPos(Point pt) {
    if (!caret_.created) return;
    UpdateCaretArea();
    caret_.pos = QPoint(pt.x, pt.y);
    RestartBlink();
    UpdateCaretArea();
}

void QtWindow::ShowCaret() {
    if (!caret_.created) return;
    // Shown is one flag, not a count: one ShowCaret undoes any number of HideCaret calls.
    caret_.shown = true;
    RestartBlink();
    UpdateCaretArea();
}

void QtWindow::HideCaret() {
    if (!caret_.created) return;
    caret_.shown = false;
    RestartBlink();
    UpdateCaretArea();
}

// Works even when no caret exists; every caret field returns to its default.
void QtWindow::DestroyCaret() {
    UpdateCaretArea();
    caret_ = CaretState{};
    blinkTimer_.stop();
}

// ---- Scroll bars ------------------------------------------------------------------------------

QScrollBar* QtWindow::Bar(int bar) const {
    // Any value other than SB_VERT picks the horizontal bar; callers check the value first.
    return bar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
}

// The Win32 values are kept in bars_, and the Qt bar is set from them. nMax is raised to at least
// nMin, and the position is clamped to MaxScrollPos. nPage 0 still gives a page step of 1. The
// redraw flag is ignored. Only with SIF_DISABLENOSCROLL does an unscrollable range disable the
// bar; otherwise its enabled state is left as it was.
void QtWindow::SetScrollInfo(int bar, const ScrollInfo& info, bool) {
    if (bar != SB_HORZ && bar != SB_VERT) return;
    ScrollInfo& s = bars_[bar].info;
    if (info.fMask & SIF_RANGE) {
        s.nMin = info.nMin;
        s.nMax = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) s.nPage = info.nPage;
    if (info.fMask & SIF_POS) s.nPos = info.nPos;
    // Win32 positions run from nMin to nMax - nPage + 1; a Qt bar's range is exactly that.
    const int64_t page = std::max<int64_t>(1, s.nPage);
    const int top = MaxScrollPos(s);
    s.nPos = std::clamp(s.nPos, s.nMin, top);
    QScrollBar* sb = Bar(bar);
    sb->setRange(s.nMin, top);
    sb->setPageStep(static_cast<int>(std::min<int64_t>(page, 0x7FFFFFFF)));
    sb->setSingleStep(1);
    sb->setValue(s.nPos);
    if (info.fMask & SIF_DISABLENOSCROLL) sb->setEnabled(top > s.nMin);
}

// Fills only the fields named in fMask, leaving the rest as the caller had them; any bar other
// than the two returns false.
bool QtWindow::GetScrollInfo(int bar, ScrollInfo& info) const {
    if (bar != SB_HORZ && bar != SB_VERT) return false;
    const ScrollInfo& s = bars_[bar].info;
    if (info.fMask & SIF_RANGE) {
        info.nMin = s.nMin;
        info.nMax = s.nMax;
    }
    if (info.fMask & SIF_PAGE) info.nPage = s.nPage;
    if (info.fMask & SIF_POS) info.nPos = s.nPos;
    // While the thumb is dragged the slider position runs ahead of the set position.
    if (info.fMask & SIF_TRACKPOS) info.nTrackPos = Bar(bar)->sliderPosition();
    return true;
}

// Clamps like SetScrollInfo and returns the position held before the call; an unknown bar returns
// 0.
int QtWindow::SetScrollPos(int bar, int pos, bool) {
    if (bar != SB_HORZ && bar != SB_VERT) return 0;
    ScrollInfo& s = bars_[bar].info;
    const int previous = s.nPos;
    s.nPos = std::clamp(pos, s.nMin, MaxScrollPos(s));
    Bar(bar)->setValue(s.nPos);
    return previous;
}

// The policy is set only when it differs. Any bar value other than the two does nothing.
void QtWindow::ShowScrollBar(int bar, bool show) {
    const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (bar == SB_VERT) {
        if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
    } else if (bar == SB_HORZ) {
        if (horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
    }
}

void QtWindow::EnableScrollBar(int bar, uint32_t arrows) {
    if (bar != SB_HORZ && bar != SB_VERT) return;
    // Only ESB_DISABLE_BOTH disables the bar; any other value enables the whole bar.
    Bar(bar)->setEnabled(arrows != ESB_DISABLE_BOTH);
}

// Maps a Qt slider action to the matching SB_ code and passes the slider position, which the
// action has already moved. Any other action is ignored. Afterwards the thumb is put back at the
// position the handler stored, so a handler that ignores a line step leaves the bar where it was.
void QtWindow::OnBarAction(int bar, int action) {
    if (handler_ == nullptr) return;
    QScrollBar* sb = Bar(bar);
    uint32_t code;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            break;
        default:
            return;
    }
    const uint32_t pos = static_cast<uint32_t>(sb->sliderPosition());
    QPointer<QtWindow> self(this);
    if (bar == SB_VERT) {
        handler_->OnVScroll(code, pos);
    } else {
        handler_->OnHScroll(code, pos);
    }
    if (!self) return;
    // The bar shows what the object set, as a Win32 bar would; a drag keeps its thumb.
    if (code != SB_THUMBTRACK) sb->setSliderPosition(bars_[bar].info.nPos);
}

// The message is delivered later from the event loop. It is dropped if no handler is attached by
// then, or if the window has been deleted, because the window is the context object.
void QtWindow::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    QMetaObject::invokeMethod(
        this,
        [this, message, wParam, lParam] {
            if (handler_ != nullptr) handler_->OnPostedMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

// ---- Events -----------------------------------------------------------------------------------

bool QtWindow::event(QEvent* e) {
    // A window that is no longer active keeps no capture.
    if (e->type() == QEvent::WindowDeactivate) CaptureTaken();
    // Routing Tab and Backtab straight to keyPressEvent keeps Qt from moving the focus.
    if (e->type() == QEvent::KeyPress && handler_ != nullptr) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // A control that wants all keys gets Tab too, instead of the focus chain.
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) &&
            (handler_->OnGetDlgCode() & DLGC_WANTALLKEYS)) {
            keyPressEvent(ke);
            return true;
        }
    }
    // Accepting the override makes Return, Enter and Escape arrive as key presses, so they do not
    // trigger shortcuts or a dialog's default buttons.
    if (e->type() == QEvent::ShortcutOverride && handler_ != nullptr &&
        (handler_->OnGetDlgCode() & DLGC_WANTALLKEYS)) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter ||
            ke->key() == Qt::Key_Escape) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool QtWindow::eventFilter(QObject* watched, QEvent* e) {
    // A vertical wheel turn over a bar goes to the handler instead of scrolling the bar itself; a
    // horizontal-only turn is left to the bar.
    if (e->type() == QEvent::Wheel && handler_ != nullptr &&
        (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        auto* we = static_cast<QWheelEvent*>(e);
        if (we->angleDelta().y() != 0) {
            wheelEvent(we);
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

bool QtWindow::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Resize && handler_ != nullptr) {
        // The base class handles the resize first; then the handler, if still attached, hears the
        // new viewport size.
        const bool result = QAbstractScrollArea::viewportEvent(e);
        if (handler_ != nullptr) handler_->OnSize(0, viewport()->width(), viewport()->height());
        return result;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void QtWindow::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (handler_ == nullptr) {
        painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
        return;
    }
    {
        // The surface is scoped so it is destroyed before the caret is drawn on top.
        QtSurface surface(&painter);
        handler_->OnPaint(surface);
    }
    if (caret_.created && caret_.shown && caret_.blinkOn && caret_.width > 0 && caret_.height > 0) {
        painter.save();
        painter.setClipping(false);
        // XOR with white inverts the pixels under the caret, so it shows on any background.
        // Clipping is off, so a clip left by the handler cannot hide it.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(CaretRect(), Qt::white);
        painter.restore();
    }
}

// A popup menu of the control takes the focus only for a moment, so focus returning from it is not
// reported.
void QtWindow::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // A popup menu of the control takes the focus only for a moment; the control keeps it.
    if (e->reason() == Qt::PopupFocusReason) return;
    if (handler_ != nullptr) handler_->OnSetFocus();
}

void QtWindow::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason) {
        // A popup takes the mouse, and with it the capture, as a system menu would.
        CaptureTaken();
        return;
    }
    if (handler_ != nullptr) handler_->OnKillFocus();
}

void QtWindow::keyPressEvent(QKeyEvent* e) {
    if (handler_ == nullptr) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    // PreTranslateMessage can consume the key, and then neither OnKeyDown nor the characters
    // follow. Each later call checks first that the window and the handler still exist.
    e->accept();
    InputScope scope(inInputEvent_, modifiers_, e->modifiers());
    QPointer<QtWindow> self(this);
    const uint32_t vk = KeyMap::VirtualKey(*e);
    if (vk != 0) {
        if (handler_->PreTranslateMessage(WM_KEYDOWN, vk, 0)) return;
        if (!self || handler_ == nullptr) return;
        // Repeat count 1. An auto-repeat sets bit 30 of the flags, the previous-key-state bit.
        handler_->OnKeyDown(vk, 1, e->isAutoRepeat() ? 0x4000u << 16 : 0);
    }
    // One key press can produce several characters, and each one is sent on its own.
    for (uint32_t ch : KeyMap::Characters(*e)) {
        if (!self || handler_ == nullptr) return;
        handler_->OnChar(ch, 1, 0);
    }
    // The menu key and Shift+F10 ask for the context menu from the keyboard, on every platform
    // (the platform's own keyboard context menu events are dropped in contextMenuEvent).
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (vk == VK_APPS || (vk == VK_F10 && mods == Qt::ShiftModifier)) {
        if (!self || handler_ == nullptr) return;
        handler_->OnContextMenu(Point{-1, -1});
    }
}

void QtWindow::keyReleaseEvent(QKeyEvent* e) {
    modifiers_ = e->modifiers();
    QAbstractScrollArea::keyReleaseEvent(e);
}

// Only the left and right buttons, Shift and Control are reported; the middle button and Alt are
// not.
uint32_t QtWindow::MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) const {
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (mods & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// Only a left press reaches the handler; the right button acts on its release.
void QtWindow::mousePressEvent(QMouseEvent* e) {
    if (handler_ == nullptr) return;
    InputScope scope(inInputEvent_, modifiers_, e->modifiers());
    if (e->button() == Qt::LeftButton)
        handler_->OnLButtonDown(MouseFlags(e->buttons(), e->modifiers()), ToPoint(e->position()));
    e->accept();
}

void QtWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (handler_ == nullptr) return;
    InputScope scope(inInputEvent_, modifiers_, e->modifiers());
    if (e->button() == Qt::LeftButton) {
        handler_->OnLButtonUp(MouseFlags(e->buttons(), e->modifiers()), ToPoint(e->position()));
    } else if (e->button() == Qt::RightButton) {
        // The context menu comes with the right button's release, at the pointer.
        handler_->OnContextMenu(ToPoint(e->globalPosition()));
    }
    e->accept();
}

void QtWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (handler_ == nullptr) return;
    InputScope scope(inInputEvent_, modifiers_, e->modifiers());
    if (e->button() == Qt::LeftButton)
        handler_->OnLButtonDblClk(MouseFlags(e->buttons(), e->modifiers()), ToPoint(e->position()));
    e->accept();
}

void QtWindow::mouseMoveEvent(QMouseEvent* e) {
    if (handler_ == nullptr) return;
    InputScope scope(inInputEvent_, modifiers_, e->modifiers());
    handler_->OnMouseMove(MouseFlags(e->buttons(), e->modifiers()), ToPoint(e->position()));
    e->accept();
}

// The delta is clamped to 16 bits and passed unchanged; a typical notch of 120 stays 120. The
// point is in screen coordinates. A horizontal-only turn is ignored, so it goes on to the parent.
void QtWindow::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (handler_ == nullptr || dy == 0) {
        e->ignore();
        return;
    }
    InputScope scope(inInputEvent_, modifiers_, e->modifiers());
    const int16_t delta = static_cast<int16_t>(std::clamp(dy, -32768, 32767));
    handler_->OnMouseWheel(MouseFlags(e->buttons(), e->modifiers()), delta,
                           ToPoint(e->globalPosition()));
    e->accept();
}

// Accepting the event keeps it from reaching the parent.
void QtWindow::contextMenuEvent(QContextMenuEvent* e) {
    // Platforms differ in when they send these (press or release, which keys); the window makes
    // its own from the right button's release and from the keys, so it opens exactly once.
    if (handler_ == nullptr) {
        e->ignore();
        return;
    }
    e->accept();
}

// A hidden window keeps no capture.
void QtWindow::hideEvent(QHideEvent* e) {
    CaptureTaken();
    QAbstractScrollArea::hideEvent(e);
}

void QtWindow::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    // A font set on the window, or inherited from its parent, arrives as WM_SETFONT.
    if (e->type() == QEvent::FontChange && handler_ != nullptr) {
        // f lives only for this call, so the handler must copy it if it keeps the font. Redraw is
        // asked for.
        const Font f = Font::FromQFont(font());
        handler_->OnSetFont(&f, true);
    }
}

}  // namespace platform
