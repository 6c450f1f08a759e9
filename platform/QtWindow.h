#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <QTimer>
#include <map>

#include "platform/Window.h"

namespace platform {

// The Qt window a control object attaches to: a scroll area whose viewport is the client area.
// It forwards paint, size, focus, scroll bar, wheel, timer, key, character and mouse events to
// the attached WindowHandler and provides the Window services, among them a blinking caret
// that it draws itself.
class QtWindow : public QAbstractScrollArea, public Window {
    Q_OBJECT
  public:
    QtWindow(QWidget* parent, uint32_t style, int id);
    ~QtWindow() override;

    // Window
    bool Attach(WindowHandler* handler) override;
    WindowHandler* Detach() override;
    WindowHandler* Handler() const override { return handler_; }
    void DestroyWindow() override;
    uint32_t GetStyle() const override { return style_; }
    int GetDlgCtrlID() const override { return id_; }
    bool HasParent() const override { return parentWidget() != nullptr; }
    void NotifyParent(uint16_t code) override;
    Rect GetClientRect() const override;
    Point ClientToScreen(Point pt) const override;
    Point ScreenToClient(Point pt) const override;
    void Invalidate(bool erase) override;
    std::unique_ptr<Surface> GetClientSurface() override;
    bool HasFocus() const override { return hasFocus(); }
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    bool FocusNextTabItem(bool previous) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override { return capture_; }
    int GetSystemMetrics(int index) const override;
    int16_t GetKeyState(uint32_t vk) const override;
    void SetTimer(uintptr_t id, uint32_t periodMs) override;
    void KillTimer(uintptr_t id) override;
    void CreateCaret(int width, int height) override;
    void SetCaretPos(Point pt) override;
    void ShowCaret() override;
    void HideCaret() override;
    void DestroyCaret() override;
    void SetScrollInfo(int bar, const ScrollInfo& info, bool redraw) override;
    bool GetScrollInfo(int bar, ScrollInfo& info) const override;
    int SetScrollPos(int bar, int pos, bool redraw) override;
    void ShowScrollBar(int bar, bool show) override;
    void EnableScrollBar(int bar, uint32_t arrows) override;
    void TrackPopupMenu(const PopupMenu& menu, uint32_t flags, Point screenPt) override;
    void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // Where the caret is and whether it is shown (for tests and accessibility).
    bool CaretExists() const { return caret_.created; }
    bool CaretVisible() const { return caret_.created && caret_.shown; }
    QRect CaretRect() const;

  signals:
    // WM_COMMAND to the parent: the control's id and the notification code.
    void ParentCommand(int id, int code);

  protected:
    bool event(QEvent* e) override;
    // A wheel turn over the window's own scroll bars scrolls as over the client area.
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // Contents are repainted by the attached object, never shifted.
    void scrollContentsBy(int, int) override {}

  private:
    struct BarState {
        ScrollInfo info;
    };
    struct CaretState {
        bool created = false;
        bool shown = false;
        bool blinkOn = true;
        int width = 0;
        int height = 0;
        QPoint pos;
    };

    QScrollBar* Bar(int bar) const;
    void OnBarAction(int bar, int action);
    void RestartBlink();
    void UpdateCaretArea();
    uint32_t MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) const;
    void Notify(WindowHandler* h);
    // The capture goes to someone else: it ends and the object hears of it.
    void CaptureTaken();

    // The one window that holds the mouse capture, as the system keeps it.
    static QtWindow* captureOwner_;

    uint32_t style_;
    int id_;
    WindowHandler* handler_ = nullptr;
    bool capture_ = false;
    bool destroying_ = false;
    Qt::KeyboardModifiers modifiers_;
    bool inInputEvent_ = false;
    BarState bars_[2];
    CaretState caret_;
    QTimer blinkTimer_;
    std::map<uintptr_t, int> timers_;  // control timer id -> Qt timer id
};

}  // namespace platform
