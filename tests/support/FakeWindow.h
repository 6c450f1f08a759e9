#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/PopupMenu.h"
#include "platform/Window.h"
#include "tests/support/RecordingSurface.h"

namespace platform {

// Test window: every service is plain state that tests set and read. Events are delivered by
// calling the attached handler directly; posted messages wait until DeliverPosted().
class FakeWindow : public Window {
  public:
    struct Bar {
        ScrollInfo info;   // nMin, nMax, nPage, nPos as last set
        int trackPos = 0;  // what SIF_TRACKPOS reads back
        bool visible = true;
        bool enabled = true;
        uint32_t arrows = ESB_ENABLE_BOTH;
        int setCount = 0;  // SetScrollInfo calls
    };
    struct Caret {
        bool created = false;
        int width = 0;
        int height = 0;
        Point pos;
        bool shown = false;
        int createCount = 0;
    };
    struct Posted {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    struct ShownMenu {
        std::vector<PopupMenu::Item> items;
        uint32_t flags = 0;
        Point screenPt;
    };

    FakeWindow(uint32_t style, int width, int height, int id = 1029);
    ~FakeWindow() override;

    // Test controls.
    void Resize(int width, int height);  // new client size and OnSize
    void GiveFocus();                    // focus and OnSetFocus
    void TakeFocus();                    // focus gone and OnKillFocus
    void SetKeyDown(uint32_t vk, bool down) { keys_[vk] = down; }
    // Delivers queued posted messages (and those they post) to the handler; returns how many.
    // A posted WM_COMMAND (a chosen menu item) goes to OnCommand.
    int DeliverPosted();
    // Another window takes the mouse capture: capture ends and OnCaptureChanged follows.
    void LoseCapture();
    // Delivers n ticks of timer id, each only while that timer runs; returns how many arrived.
    int Tick(uintptr_t id, int n = 1);
    // Paints into a recording surface of the client size and returns it.
    std::unique_ptr<RecordingSurface> Paint();

    int invalidations = 0;
    Caret caret;
    Bar bars[2];
    std::deque<Posted> posted;
    std::vector<uint16_t> notifications;   // codes sent to the parent
    std::map<uintptr_t, uint32_t> timers;  // running timers: id -> period
    int timerStarts = 0;                   // SetTimer calls
    int dragCx = 4;                        // SM_CXDRAG
    int dragCy = 4;                        // SM_CYDRAG
    std::vector<ShownMenu> menus;          // every popup shown, in order
    uint16_t menuChoice = 0;               // item the user picks in the next popup; 0 dismisses
    bool destroyed = false;
    bool hasParent = true;
    bool focus = false;
    bool capture = false;
    Point screenOrigin{100, 200};
    int glyphWidth = 8;
    int lineHeight = 16;

    // Window
    bool Attach(WindowHandler* handler) override;
    WindowHandler* Detach() override;
    WindowHandler* Handler() const override { return handler_; }
    void DestroyWindow() override;
    uint32_t GetStyle() const override { return style_; }
    int GetDlgCtrlID() const override { return id_; }
    bool HasParent() const override { return hasParent; }
    void NotifyParent(uint16_t code) override;
    Rect GetClientRect() const override { return {0, 0, width_, height_}; }
    Point ClientToScreen(Point pt) const override;
    Point ScreenToClient(Point pt) const override;
    void Invalidate(bool erase) override;
    std::unique_ptr<Surface> GetClientSurface() override;
    bool HasFocus() const override { return focus; }
    void SetFocus() override;
    bool FocusNextTabItem(bool previous) override;
    // Tab moves recorded: +1 forward, -1 backward; hasNextTabItem decides the result.
    std::vector<int> tabMoves;
    bool hasNextTabItem = true;
    void SetCapture() override { capture = true; }
    void ReleaseCapture() override { capture = false; }
    bool HasCapture() const override { return capture; }
    int GetSystemMetrics(int index) const override;
    int16_t GetKeyState(uint32_t vk) const override;
    void SetTimer(uintptr_t id, uint32_t periodMs) override {
        timers[id] = periodMs;
        ++timerStarts;
    }
    void KillTimer(uintptr_t id) override { timers.erase(id); }
    void CreateCaret(int width, int height) override;
    void SetCaretPos(Point pt) override { caret.pos = pt; }
    void ShowCaret() override { caret.shown = caret.created; }
    void HideCaret() override { caret.shown = false; }
    void DestroyCaret() override { caret = Caret{false, 0, 0, {}, false, caret.createCount}; }
    void SetScrollInfo(int bar, const ScrollInfo& info, bool redraw) override;
    bool GetScrollInfo(int bar, ScrollInfo& info) const override;
    int SetScrollPos(int bar, int pos, bool redraw) override;
    void ShowScrollBar(int bar, bool show) override;
    void EnableScrollBar(int bar, uint32_t arrows) override;
    void TrackPopupMenu(const PopupMenu& menu, uint32_t flags, Point screenPt) override;
    void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // Fails GetScrollInfo, as a bar without scroll information would.
    bool failGetScrollInfo = false;

  private:
    static int ClampPos(const ScrollInfo& info, int pos);

    uint32_t style_;
    int width_;
    int height_;
    int id_;
    WindowHandler* handler_ = nullptr;
    std::map<uint32_t, bool> keys_;
};

}  // namespace platform
