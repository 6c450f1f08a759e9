#pragma once

#include <cstdint>

#include "platform/Font.h"
#include "platform/WinTypes.h"

namespace platform {

class Surface;

// The object attached to a window: the window forwards each event to it as the handler of the
// corresponding Win32 message. Every handler has a neutral default, so an object overrides
// only what it handles. Points are client coordinates unless stated otherwise.
class WindowHandler {
  public:
    virtual ~WindowHandler() = default;

    // WM_PAINT: dc draws on the window's client area.
    virtual void OnPaint(Surface& dc) { (void)dc; }
    // WM_SIZE with the new client size.
    virtual void OnSize(uint32_t type, int cx, int cy) { (void)type, (void)cx, (void)cy; }
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    // WM_VSCROLL / WM_HSCROLL: request code and the position carried by the message.
    virtual void OnVScroll(uint32_t code, uint32_t pos) { (void)code, (void)pos; }
    virtual void OnHScroll(uint32_t code, uint32_t pos) { (void)code, (void)pos; }
    // WM_MOUSEWHEEL: delta in 1/120 notches, point in screen coordinates.
    virtual bool OnMouseWheel(uint32_t flags, int16_t delta, Point screenPt) {
        (void)flags, (void)delta, (void)screenPt;
        return false;
    }
    virtual void OnTimer(uintptr_t id) { (void)id; }
    // Seen before a key message is dispatched; true consumes it (no WM_KEYDOWN, no WM_CHAR).
    virtual bool PreTranslateMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        (void)message, (void)wParam, (void)lParam;
        return false;
    }
    virtual void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) {
        (void)vk, (void)repeat, (void)flags;
    }
    // WM_CHAR; returns the message result.
    virtual intptr_t OnChar(uint32_t ch, uint32_t repeat, uint32_t flags) {
        (void)ch, (void)repeat, (void)flags;
        return 1;
    }
    // WM_GETDLGCODE: DLGC_WANTALLKEYS makes the window receive Tab, Enter and Escape.
    virtual uint32_t OnGetDlgCode() { return 0; }
    virtual void OnLButtonDown(uint32_t flags, Point pt) { (void)flags, (void)pt; }
    virtual void OnLButtonUp(uint32_t flags, Point pt) { (void)flags, (void)pt; }
    virtual void OnLButtonDblClk(uint32_t flags, Point pt) { (void)flags, (void)pt; }
    virtual void OnMouseMove(uint32_t flags, Point pt) { (void)flags, (void)pt; }
    // WM_CAPTURECHANGED: the mouse capture was taken away (not given up by ReleaseCapture).
    virtual void OnCaptureChanged() {}
    // WM_CONTEXTMENU: screen point, (-1, -1) when asked for from the keyboard.
    virtual void OnContextMenu(Point screenPt) { (void)screenPt; }
    // WM_COMMAND addressed to this window (menu commands).
    virtual bool OnCommand(uint16_t id, uint16_t code) {
        (void)id, (void)code;
        return false;
    }
    // A message posted with Window::PostMessage, delivered after the current event.
    virtual intptr_t OnPostedMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        (void)message, (void)wParam, (void)lParam;
        return 0;
    }
    // WM_SETFONT: font is the sender's, valid only during the call.
    virtual void OnSetFont(const Font* font, bool redraw) { (void)font, (void)redraw; }
    virtual const Font* OnGetFont() { return nullptr; }
    // WM_DESTROY: the window is about to go.
    virtual void OnDestroy() {}
    // The window is gone and has detached the object; the object may delete itself here.
    virtual void PostNcDestroy() {}
};

}  // namespace platform
