/*
 * Implements the hex control's lifetime, window attachment, buffer ownership, byte ranges and
 * option setters. The constructor fills every field with defaults, registers the clipboard format
 * and the two window classes; Create or the self-creating class then binds the object to a
 * QtWindow through SubclassWindow, and PostNcDestroy undoes that binding and deletes controls
 * marked auto-delete. Both data setters funnel into ReplaceData, which clears every range, frees a
 * buffer only when m_bOwnsData says it is owned, and puts the caret on byte 0. Setters that change
 * geometry mark m_bLayoutDirty and re-place the caret, while colour setters only repaint when
 * bUpdate asks.
 */
#include "hexedit/CHexEditBase.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/ClipboardFormat.h"
#include "platform/QtWindow.h"
#include "platform/SysColor.h"
#include "platform/Trace.h"
#include "platform/WindowClassRegistry.h"

namespace hexedit {

using namespace platform;

namespace {

// Default colours of a freshly constructed control.
constexpr COLORREF kDefaultAddressBack = RGB(90, 0, 0);
constexpr COLORREF kDefaultAddressText = RGB(255, 0, 0);
constexpr COLORREF kDefaultCharBack = RGB(0, 20, 0);
constexpr COLORREF kDefaultCharText = RGB(0, 255, 0);
constexpr COLORREF kDefaultHighlightBack = RGB(0, 90, 210);
constexpr COLORREF kDefaultHighlightText = RGB(0, 200, 0);
constexpr COLORREF kDefaultHighlightFrame = RGB(0, 255, 255);
constexpr COLORREF kDefaultHexText = RGB(0, 0, 255);
constexpr COLORREF kDefaultHexBack = RGB(180, 210, 190);
constexpr COLORREF kDefaultBackground = RGB(210, 210, 210);
// Changed bytes: a dark red on light palettes, a light coral on dark ones.
constexpr COLORREF kMarkOnLight = RGB(176, 0, 0);
constexpr COLORREF kMarkOnDark = RGB(255, 128, 112);
// Below this luminance (0-255) the palette's window colour counts as dark.
constexpr int kDarkLuminance = 128;
// Used while m_bAutoBytesPerRow is false; the constructor leaves it false, so new controls show 16
// bytes per row.
constexpr uint32_t kDefaultBytesPerRow = 16;
constexpr uint32_t kDefaultAddressDigits = 8;

}  // namespace

// Every range starts as kNoIndex and the layout starts dirty, so the first paint or caret
// placement computes it; the selection colours are read from the system palette once, here.
CHexEditBase::CHexEditBase()
    : m_bAutoDelete(false),
      m_bOwnsData(true),
      m_layout(),
      m_pData(nullptr),
      m_nFixedBytesPerRow(kDefaultBytesPerRow),
      m_nAddressDigits(kDefaultAddressDigits),
      m_nHighlightEnd(kNoIndex),
      m_nHighlightBegin(kNoIndex),
      m_nSelBegin(kNoIndex),
      m_nSelEnd(kNoIndex),
      m_nCaretOffset(0),
      m_nCaretHeight(0),
      m_nLength(0),
      m_nTopRow(0),
      m_nMaxTopRow(0),
      m_nHorzPos(0),
      m_nMaxHorzPos(0),
      m_nCaretWidth(0),
      m_nSelAnchor(kNoIndex),
      m_nSelActive(kNoIndex),
      m_nClipboardFormat(0),
      m_bLayoutDirty(true),
      m_bCaretCreated(false),
      m_bCaretHighNibble(true),
      m_bAutoBytesPerRow(false),
      m_bShowAddress(false),
      m_bShowCharacters(false),
      m_bReadOnly(false),
      m_crAddressBack(kDefaultAddressBack),
      m_crAddressText(kDefaultAddressText),
      m_crCharBack(kDefaultCharBack),
      m_crCharText(kDefaultCharText),
      m_crHighlightBack(kDefaultHighlightBack),
      m_crHighlightText(kDefaultHighlightText),
      m_crHighlightFrame(kDefaultHighlightFrame),
      m_crHexText(kDefaultHexText),
      m_crHexBack(kDefaultHexBack),
      m_crBackground(kDefaultBackground),
      m_crInactiveSelText(GetSysColor(COLOR_WINDOWTEXT)),
      m_crInactiveSelBack(GetSysColor(COLOR_BTNFACE)),
      m_crActiveSelText(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_crActiveSelBack(GetSysColor(COLOR_HIGHLIGHT)),
      m_strMenuCopy(QStringLiteral("Copy")),
      m_strMenuPaste(QStringLiteral("Paste")),
      m_font(Font::StockFixed()),
      m_rcDrag{0, 0, 0, 0},
      m_ptAutoScroll{0, 0},
      m_nAutoScrollRows(0),
      m_nAutoScrollDelay(0),
      m_nAutoScrollCountdown(0),
      m_bAutoScrollActive(false) {
    // The format id is kept so that copy writes the exact bytes under it and paste accepts nothing
    // else.
    m_nClipboardFormat = RegisterClipboardFormat(QStringLiteral("BinaryData"));
    // Run from each constructor; it registers only the classes still missing, so many controls
    // still register each class once.
    RegisterWindowClasses();
}

CHexEditBase::~CHexEditBase() {
    FreeOwnedData();
    StopAutoScroll();
    // m_wnd is cleared before Detach and DestroyWindow, so any member reached during the teardown
    // finds no window.
    if (Window* w = m_wnd) {
        m_wnd = nullptr;
        w->Detach();
        w->DestroyWindow();
    }
}

void CHexEditBase::RegisterWindowClasses() {
    if (!WindowClassRegistry::IsRegistered(kClassName)) {
        // A window that does nothing until an object attaches to it.
        WindowClassRegistry::Register(kClassName, [](QWidget* parent, uint32_t style, int id) {
            return static_cast<QWidget*>(new QtWindow(parent, style, id));
        });
    }
    if (!WindowClassRegistry::IsRegistered(kSelfCreatingClassName)) {
        // A window that brings its own control, which lives exactly as long as the window.
        WindowClassRegistry::Register(
            kSelfCreatingClassName, [](QWidget* parent, uint32_t style, int id) -> QWidget* {
                auto* window = new QtWindow(parent, style, id);
                // Allocation of the control may fail without throwing; the window made just before
                // is then deleted, since nothing else holds it.
                auto* control = new (std::nothrow) CHexEditBase;
                if (control == nullptr) {
                    delete window;
                    return nullptr;
                }
                // Set before attaching so that PostNcDestroy deletes the control together with its
                // window.
                control->m_bAutoDelete = true;
                if (!control->SubclassWindow(window)) {
                    Trace("CHexEditBase::WndProc: ERROR: couldn't subclass window (WM_NCCREATE)\n");
                    // Cleared so the object is deleted once, here, instead of being left to delete
                    // itself.
                    control->m_bAutoDelete = false;
                    delete control;
                    delete window;
                    return nullptr;
                }
                return window;
            });
    }
}

bool CHexEditBase::SubclassWindow(Window* window) {
    // One window per control: a null window or a second attach is refused without touching the
    // current one.
    if (window == nullptr || m_wnd != nullptr) return false;
    if (!window->Attach(this)) return false;
    m_wnd = window;
    // The new window's size and font are unknown to the layout, so it is recomputed before the
    // next use.
    m_bLayoutDirty = true;
    return true;
}

// Hands back the window that was attached, or nullptr when there was none; the window itself is
// not destroyed.
Window* CHexEditBase::UnsubclassWindow() {
    Window* w = m_wnd;
    if (w != nullptr) {
        // The drag's timer belongs to this window; it must not tick on without the control.
        StopAutoScroll();
        if (w->HasCapture()) w->ReleaseCapture();
        DestroyEditCaret();
        w->Detach();
    }
    m_wnd = nullptr;
    return w;
}

bool CHexEditBase::Create(uint32_t style, const Rect& rect, QWidget* parent, int id) {
    // Fails at once if the control already has a window, before any widget is created.
    if (m_wnd != nullptr) return false;
    QWidget* widget = WindowClassRegistry::Create(kClassName, parent, style, id);
    // The registry may return any QWidget; only a QtWindow can carry the control, and the widget
    // is deleted on every failure path because nothing else holds it.
    auto* window = dynamic_cast<QtWindow*>(widget);
    if (window == nullptr) {
        delete widget;
        return false;
    }
    window->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    if (!SubclassWindow(window)) {
        delete widget;
        return false;
    }
    // Shown with its parent (at once if the parent is shown already) only when asked to be;
    // otherwise it stays hidden until shown.
    window->setVisible((style & WS_VISIBLE) != 0);
    return true;
}

bool CHexEditBase::CreateEx(uint32_t, uint32_t style, int x, int y, int width, int height,
                            QWidget* parent, int id) {
    // The extended style is ignored; width and height become exclusive right and bottom edges,
    // e.g. x 10 and width 100 give left 10, right 110.
    return Create(style, Rect{x, y, x + width, y + height}, parent, id);
}

void CHexEditBase::PostNcDestroy() {
    // The caret and the auto-scroll timer died with the window, so their flags are reset for a
    // later window.
    m_wnd = nullptr;
    m_bCaretCreated = false;
    // The timer went with the window; a later window must be able to start its own.
    m_bAutoScrollActive = false;
    if (m_bAutoDelete) {
        m_bAutoDelete = false;
        // Nothing after this line may touch a member; the flag is cleared first so the object
        // cannot delete itself twice.
        delete this;
    }
}

bool CHexEditBase::IsMultiLine() const {
    // Without a window the control counts as single-line.
    return m_wnd != nullptr && (m_wnd->GetStyle() & ES_MULTILINE) != 0;
}

void CHexEditBase::UpdateIfAsked(bool bUpdate) {
    if (bUpdate && m_wnd != nullptr) m_wnd->Invalidate(true);
}

void CHexEditBase::FreeOwnedData() {
    // Only buffers made by SetDataCopy are deleted; the pointer is cleared in both cases, and the
    // initial state (owning, null) deletes nothing.
    if (m_bOwnsData) delete[] m_pData;
    m_pData = nullptr;
}

// ---- Data -------------------------------------------------------------------------------------

void CHexEditBase::ReplaceData(uint8_t* data, uint32_t length, bool owns, bool bUpdate) {
    // The old ranges index the old buffer, so all three pairs are reset before the buffer changes.
    m_nHighlightBegin = m_nHighlightEnd = kNoIndex;
    m_nSelBegin = m_nSelEnd = kNoIndex;
    m_nSelAnchor = m_nSelActive = kNoIndex;
    FreeOwnedData();
    m_pData = data;
    m_nLength = length;
    m_bOwnsData = owns;
    m_bLayoutDirty = true;
    UpdateIfAsked(bUpdate);
    // The caret goes to the first byte's high digit after the optional repaint.
    PlaceCaret(0, true);
}

void CHexEditBase::SetDataCopy(const uint8_t* data, uint32_t length, bool bUpdate) {
    if (data == nullptr) {
        ReplaceData(nullptr, 0, false, bUpdate);
        return;
    }
    // An empty copy still gets one byte, so a non-null pointer separates "empty copy" from "no
    // data"; HasData and DataLength still report nothing because the length is 0.
    auto* copy = new uint8_t[length == 0 ? 1 : length];
    if (length != 0) std::memcpy(copy, data, length);
    ReplaceData(copy, length, true, bUpdate);
}

void CHexEditBase::SetDataPointer(uint8_t* data, uint32_t length, bool bUpdate) {
    // The caller keeps the buffer; a null buffer with a length is stored as given but shows,
    // edits and reads nothing.
    ReplaceData(data, length, false, bUpdate);
}

uint32_t CHexEditBase::CopyDataOut(uint8_t* destination, uint32_t capacity) const {
    if (m_pData == nullptr) return 0;
    // Copies at most capacity bytes but returns the full length, so a caller can size a buffer:
    // capacity 4 with 10 bytes copies 4 and returns 10; a null destination only returns the
    // length.
    const uint32_t n = std::min(capacity, m_nLength);
    if (n != 0 && destination != nullptr) std::memcpy(destination, m_pData, n);
    return m_nLength;
}

// ---- Ranges -----------------------------------------------------------------------------------

bool CHexEditBase::HasSelection() const {
    return m_nSelBegin != kNoIndex && m_nSelEnd != kNoIndex;
}

bool CHexEditBase::HasHighlight() const {
    return m_nHighlightBegin != kNoIndex && m_nHighlightEnd != kNoIndex;
}

// On false both outputs are set to kNoIndex, so callers never read stale values.
bool CHexEditBase::GetSelectionRange(uint32_t& begin, uint32_t& end) const {
    if (!HasSelection()) {
        begin = end = kNoIndex;
        return false;
    }
    begin = m_nSelBegin;
    end = m_nSelEnd;
    return true;
}

bool CHexEditBase::GetHighlightRange(uint32_t& begin, uint32_t& end) const {
    if (!HasHighlight()) {
        begin = end = kNoIndex;
        return false;
    }
    begin = m_nHighlightBegin;
    end = m_nHighlightEnd;
    return true;
}

void CHexEditBase::SetRange(uint32_t& storedBegin, uint32_t& storedEnd, uint32_t begin,
                            uint32_t end, bool bMakeVisible, bool bUpdate) {
    // The check runs before clamping, so an out-of-range end that clamps to the stored value still
    // stores it and repaints.
    if (begin == storedBegin && end == storedEnd) return;
    // Ends past the data stop at its last byte; without data every end becomes none.
    const uint32_t length = DataLength();
    // Length 10 and begin 15 give begin 9; with no data, length - 1 wraps to 0xFFFFFFFF, which is
    // kNoIndex, so every end becomes none.
    if (begin != kNoIndex && begin >= length) begin = length - 1;
    if (end != kNoIndex && end >= length) end = length - 1;
    storedBegin = begin;
    storedEnd = end;
    // Scrolls only when both ends are set; it passes false so that bUpdate alone decides the
    // repaint.
    if (bMakeVisible && begin != kNoIndex && end != kNoIndex) MakeRangeVisible(begin, end, false);
    UpdateIfAsked(bUpdate);
}

void CHexEditBase::SetSelectionRange(uint32_t begin, uint32_t end, bool bMakeVisible,
                                     bool bUpdate) {
    SetRange(m_nSelBegin, m_nSelEnd, begin, end, bMakeVisible, bUpdate);
}

void CHexEditBase::SetHighlightRange(uint32_t begin, uint32_t end, bool bMakeVisible,
                                     bool bUpdate) {
    SetRange(m_nHighlightBegin, m_nHighlightEnd, begin, end, bMakeVisible, bUpdate);
}

// ---- Options ----------------------------------------------------------------------------------

void CHexEditBase::LayoutOptionChanged(bool bUpdate) {
    // The flag is set even without a window, so the layout is rebuilt once one is attached.
    m_bLayoutDirty = true;
    if (m_wnd == nullptr) return;
    // Keeps the caret on the same byte and digit but moves it to that byte's place in the new
    // layout.
    ReplaceCaret();
    UpdateIfAsked(bUpdate);
}

void CHexEditBase::SetBytesPerRow(uint32_t bytesPerRow, bool bAuto, bool bUpdate) {
    // Unchanged values skip the relayout; SetAddressDigits has no such check and always relayouts.
    if (bytesPerRow == m_nFixedBytesPerRow && bAuto == m_bAutoBytesPerRow) return;
    m_nFixedBytesPerRow = bytesPerRow;
    m_bAutoBytesPerRow = bAuto;
    LayoutOptionChanged(bUpdate);
}

void CHexEditBase::SetShowAddress(bool bShow, bool bUpdate) {
    if (bShow == m_bShowAddress) return;
    m_bShowAddress = bShow;
    LayoutOptionChanged(bUpdate);
}

void CHexEditBase::SetShowCharacters(bool bShow, bool bUpdate) {
    if (bShow == m_bShowCharacters) return;
    m_bShowCharacters = bShow;
    LayoutOptionChanged(bUpdate);
}

void CHexEditBase::SetAddressDigits(uint8_t digits, bool bUpdate) {
    m_nAddressDigits = digits;
    LayoutOptionChanged(bUpdate);
}

void CHexEditBase::SetReadOnly(bool bReadOnly, bool bUpdate) {
    // Read-only changes no geometry, so only a repaint is needed.
    m_bReadOnly = bReadOnly;
    UpdateIfAsked(bUpdate);
}

void CHexEditBase::SetAddressColors(COLORREF back, COLORREF text, bool bUpdate) {
    m_crAddressBack = back;
    m_crAddressText = text;
    UpdateIfAsked(bUpdate);
}

void CHexEditBase::SetCharacterColors(COLORREF back, COLORREF text, bool bUpdate) {
    m_crCharBack = back;
    m_crCharText = text;
    UpdateIfAsked(bUpdate);
}

void CHexEditBase::SetHexColors(COLORREF back, COLORREF text, bool bUpdate) {
    m_crHexBack = back;
    m_crHexText = text;
    UpdateIfAsked(bUpdate);
}

void CHexEditBase::SetHighlightColors(COLORREF frame, COLORREF back, COLORREF text, bool bUpdate) {
    m_crHighlightFrame = frame;
    m_crHighlightBack = back;
    m_crHighlightText = text;
    UpdateIfAsked(bUpdate);
}

void CHexEditBase::SetInactiveSelectionColors(COLORREF back, COLORREF text, bool bUpdate) {
    m_crInactiveSelBack = back;
    m_crInactiveSelText = text;
    UpdateIfAsked(bUpdate);
}

// Takes text before back, unlike the other colour setters.
void CHexEditBase::SetActiveSelectionColors(COLORREF text, COLORREF back, bool bUpdate) {
    m_crActiveSelText = text;
    m_crActiveSelBack = back;
    UpdateIfAsked(bUpdate);
}

void CHexEditBase::SetBackgroundColor(COLORREF back, bool bUpdate) {
    m_crBackground = back;
    UpdateIfAsked(bUpdate);
}

COLORREF CHexEditBase::DefaultMarkColor() {
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // Weighted sum per thousand: white (255,255,255) gives 255 and the light mark; black gives 0
    // and the coral mark; grey 128 is not below 128, so it counts as light.
    const int luminance =
        (299 * GetRValue(window) + 587 * GetGValue(window) + 114 * GetBValue(window)) / 1000;
    return luminance < kDarkLuminance ? kMarkOnDark : kMarkOnLight;
}

void CHexEditBase::SetReferenceData(const uint8_t* reference, uint32_t length, bool bUpdate) {
    m_pReference = reference;
    // A null reference forces the length to 0, so no stale length survives the marks being turned
    // off.
    m_nReferenceLength = reference != nullptr ? length : 0;
    UpdateIfAsked(bUpdate);
}

void CHexEditBase::SetMarkColor(COLORREF text, bool bUpdate) {
    m_crMarkText = text;
    UpdateIfAsked(bUpdate);
}

// ---- Font and notification --------------------------------------------------------------------

void CHexEditBase::OnSetFont(const Font* font, bool redraw) {
    // Only a fixed-pitch font keeps the columns aligned; anything else is ignored.
    if (font != nullptr && font->IsFixedPitch()) m_font = *font;
    // The layout is marked dirty even when the font was rejected.
    m_bLayoutDirty = true;
    if (redraw && m_wnd != nullptr) m_wnd->Invalidate(true);
}

void CHexEditBase::NotifyParent(uint16_t code) {
    // Without a window or a parent no notification is sent.
    if (m_wnd != nullptr && m_wnd->HasParent()) m_wnd->NotifyParent(code);
}

}  // namespace hexedit
