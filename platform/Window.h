#pragma once

#include <cstdint>
#include <memory>

#include "platform/WinTypes.h"

namespace platform {

class PopupMenu;
class Surface;
class WindowHandler;

// The services of a window that a control object attaches to, in Win32 terms. The window
// forwards its events to the attached WindowHandler. Coordinates are client pixels.
class Window {
  public:
    virtual ~Window() = default;

    // Attaches the object that handles this window's events; false when one is attached already
    // or handler is null.
    virtual bool Attach(WindowHandler* handler) = 0;
    // Detaches and returns the object (nullptr when none was attached).
    virtual WindowHandler* Detach() = 0;
    virtual WindowHandler* Handler() const = 0;
    // Destroys the window; an attached object gets OnDestroy and PostNcDestroy first.
    virtual void DestroyWindow() = 0;

    virtual uint32_t GetStyle() const = 0;
    virtual int GetDlgCtrlID() const = 0;
    virtual bool HasParent() const = 0;
    // Sends the parent WM_COMMAND with this control's id and the code.
    virtual void NotifyParent(uint16_t code) = 0;

    virtual Rect GetClientRect() const = 0;
    virtual Point ClientToScreen(Point pt) const = 0;
    virtual Point ScreenToClient(Point pt) const = 0;
    // Marks the whole client area for repainting.
    virtual void Invalidate(bool erase) = 0;
    // A surface for measuring text with (GetDC on the client area).
    virtual std::unique_ptr<Surface> GetClientSurface() = 0;

    virtual bool HasFocus() const = 0;
    virtual void SetFocus() = 0;
    // Moves the focus to the next (or previous) tab stop of the parent dialog after this window
    // (GetNextDlgTabItem + SetFocus); false when there is none.
    virtual bool FocusNextTabItem(bool previous) = 0;
    // Mouse capture: while held, every mouse event goes to this window. Another window taking
    // it, or the window losing activation, ends it with OnCaptureChanged (not ReleaseCapture).
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    // SM_CXDRAG, SM_CYDRAG; 0 for anything else.
    virtual int GetSystemMetrics(int index) const = 0;
    // Key state of a virtual key: high bit set (negative) while the key is down.
    virtual int16_t GetKeyState(uint32_t vk) const = 0;

    // Starts or restarts timer id; OnTimer(id) follows every period.
    virtual void SetTimer(uintptr_t id, uint32_t periodMs) = 0;
    virtual void KillTimer(uintptr_t id) = 0;

    // One solid caret per window, created hidden.
    virtual void CreateCaret(int width, int height) = 0;
    virtual void SetCaretPos(Point pt) = 0;
    virtual void ShowCaret() = 0;
    virtual void HideCaret() = 0;
    virtual void DestroyCaret() = 0;

    // Scroll bars with Win32 semantics: range nMin..nMax, page nPage, position clamped to
    // nMin..nMax - nPage + 1; bar SB_HORZ or SB_VERT.
    virtual void SetScrollInfo(int bar, const ScrollInfo& info, bool redraw) = 0;
    // Fills the fields named in info.fMask; SIF_TRACKPOS gives the live thumb position.
    virtual bool GetScrollInfo(int bar, ScrollInfo& info) const = 0;
    // Returns the previous position.
    virtual int SetScrollPos(int bar, int pos, bool redraw) = 0;
    virtual void ShowScrollBar(int bar, bool show) = 0;
    virtual void EnableScrollBar(int bar, uint32_t arrows) = 0;

    // Shows a popup menu owned by this window at a screen point (flags TPM_*) and returns once
    // it has closed; a chosen item arrives afterwards as the handler's OnCommand(id, 0).
    virtual void TrackPopupMenu(const PopupMenu& menu, uint32_t flags, Point screenPt) = 0;

    // Queues a message for the attached object's OnPostedMessage, after the current event.
    virtual void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

}  // namespace platform
