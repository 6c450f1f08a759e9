#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "hexedit/LayoutMetrics.h"
#include "platform/Font.h"
#include "platform/WinTypes.h"
#include "platform/Window.h"
#include "platform/WindowHandler.h"

class QWidget;

namespace platform {
class PopupMenu;
class Surface;
}  // namespace platform

namespace hexedit {

using platform::COLORREF;
using platform::RGB;

// Byte index meaning "none".
constexpr uint32_t kNoIndex = 0xFFFFFFFF;
// The address column shows the data EEPROM's own addresses unless told otherwise.
constexpr uint32_t kEepromAddressBase = 0x1E00;
// Posted by the layout so the scroll bars are set after the current message.
constexpr uint32_t WM_UPDATE_SCROLLBARS = 0x5400;
// The drag's auto-scroll timer and its period.
constexpr uintptr_t kAutoScrollTimerId = 1024;
constexpr uint32_t kAutoScrollPeriodMs = 5;

// A control that shows a byte buffer as address, hex and character columns and lets the user
// move a caret, select, and overwrite the bytes in place. It attaches to a window
// (SubclassWindow) and handles that window's events.
class CHexEditBase : public platform::WindowHandler {
  public:
    static constexpr const char* kClassName = "CHexEditBase";
    static constexpr const char* kSelfCreatingClassName = "CHexEditBase_SC";

    CHexEditBase();
    ~CHexEditBase() override;
    CHexEditBase(const CHexEditBase&) = delete;
    CHexEditBase& operator=(const CHexEditBase&) = delete;

    // Registers "CHexEditBase" and "CHexEditBase_SC" unless they are registered already.
    static void RegisterWindowClasses();

    // Attaches this object to an existing window; the control then takes that window's style.
    bool SubclassWindow(platform::Window* window);
    platform::Window* UnsubclassWindow();
    platform::Window* GetWindow() const { return m_wnd; }
    // Creates a window of class "CHexEditBase" as a child of parent and attaches to it.
    bool Create(uint32_t style, const platform::Rect& rect, QWidget* parent, int id);
    bool CreateEx(uint32_t exStyle, uint32_t style, int x, int y, int width, int height,
                  QWidget* parent, int id);

    // Data.
    void SetDataCopy(const uint8_t* data, uint32_t length, bool bUpdate);
    void SetDataPointer(uint8_t* data, uint32_t length, bool bUpdate);
    uint32_t CopyDataOut(uint8_t* destination, uint32_t capacity) const;
    const uint8_t* GetData() const { return m_pData; }
    uint32_t GetDataLength() const { return m_nLength; }

    // Ranges.
    bool HasSelection() const;
    bool HasHighlight() const;
    bool GetSelectionRange(uint32_t& begin, uint32_t& end) const;
    bool GetHighlightRange(uint32_t& begin, uint32_t& end) const;
    void SetSelectionRange(uint32_t begin, uint32_t end, bool bMakeVisible, bool bUpdate);
    void SetHighlightRange(uint32_t begin, uint32_t end, bool bMakeVisible, bool bUpdate);

    // Layout options.
    void SetBytesPerRow(uint32_t bytesPerRow, bool bAuto, bool bUpdate);
    void SetShowAddress(bool bShow, bool bUpdate);
    void SetShowCharacters(bool bShow, bool bUpdate);
    void SetAddressDigits(uint8_t digits, bool bUpdate);
    // Address of byte 0 in the address column: the data EEPROM's first address unless a host
    // shows some other buffer (a file viewer counts from 0).
    void SetAddressBase(uint32_t base, bool bUpdate) {
        m_nAddressBase = base;
        UpdateIfAsked(bUpdate);
    }

    // Other options.
    virtual void SetReadOnly(bool bReadOnly, bool bUpdate);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetAddressColors(COLORREF back, COLORREF text, bool bUpdate);
    void SetCharacterColors(COLORREF back, COLORREF text, bool bUpdate);
    void SetHexColors(COLORREF back, COLORREF text, bool bUpdate);
    void SetHighlightColors(COLORREF frame, COLORREF back, COLORREF text, bool bUpdate);
    void SetInactiveSelectionColors(COLORREF back, COLORREF text, bool bUpdate);
    void SetActiveSelectionColors(COLORREF text, COLORREF back, bool bUpdate);
    void SetBackgroundColor(COLORREF back, bool bUpdate);

    // Changed-byte marks: bytes that differ from `reference` (not copied, not owned; the first
    // `length` bytes compare, later bytes count as unchanged) are drawn in the mark colour in
    // both the hex and the character column. A null reference turns the marks off.
    void SetReferenceData(const uint8_t* reference, uint32_t length, bool bUpdate);
    const uint8_t* GetReferenceData() const { return m_pReference; }
    void SetMarkColor(COLORREF text, bool bUpdate);
    COLORREF GetMarkColor() const { return m_crMarkText; }
    // The mark colour that reads well on the application palette (light or dark).
    static COLORREF DefaultMarkColor();
    bool IsMarked(uint64_t index) const {
        return m_pReference != nullptr && m_pData != nullptr && index < m_nReferenceLength &&
               index < m_nLength && m_pData[index] != m_pReference[index];
    }

    // Sends the parent WM_COMMAND with this control's id and code.
    void NotifyParent(uint16_t code);
    // One past the last byte the latest change by the user (typing or paste) wrote; 0 before any
    // change of the current buffer. EN_CHANGE carries no range, so a host that needs to know how
    // far the edits reach asks here.
    uint32_t LastChangeEnd() const { return m_nLastChangeEnd; }

    // Layout and painting.
    void RecalcLayout(platform::Surface& dc);
    // Maps a client point to a byte and a digit of the hex column.
    void HitTest(platform::Point pt, uint32_t& index, bool& highNibble) const;
    // Outline of the highlighted range for the first painted row rectangle; returns 0 to 8.
    int BuildHighlightOutline(const platform::Rect& row, uint32_t begin, uint32_t end,
                              platform::Point* points) const;

    // Scrolling and caret.
    void UpdateScrollBars();
    void SetTopRow(uint32_t row, bool bUpdate);
    uint32_t GetTopRow() const { return m_nTopRow; }
    void SetHorzScrollPos(uint32_t pixels, bool bUpdate);
    void ScrollRows(int32_t delta, bool bUpdate);
    void ScrollPixels(int32_t delta, bool bUpdate);
    void MakeRangeVisible(uint32_t begin, uint32_t end, bool bUpdate);
    void PlaceCaret(uint32_t offset, bool highNibble);

    // Window events.
    void OnPaint(platform::Surface& dc) override;
    bool OnEraseBkgnd() { return true; }
    void OnSize(uint32_t type, int cx, int cy) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    void OnVScroll(uint32_t code, uint32_t pos) override;
    void OnHScroll(uint32_t code, uint32_t pos) override;
    bool OnMouseWheel(uint32_t flags, int16_t delta, platform::Point screenPt) override;
    intptr_t OnPostedMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void OnSetFont(const platform::Font* font, bool redraw) override;
    const platform::Font* OnGetFont() override { return &m_font; }
    void OnDestroy() override {}
    void PostNcDestroy() override;
    uint32_t OnGetDlgCode() override { return platform::DLGC_WANTALLKEYS; }

    // Mouse: caret, drag selection with auto-scroll, double-click.
    void OnLButtonDown(uint32_t flags, platform::Point pt) override;
    void OnMouseMove(uint32_t flags, platform::Point pt) override;
    void OnTimer(uintptr_t id) override;
    void OnLButtonUp(uint32_t flags, platform::Point pt) override;
    void OnLButtonDblClk(uint32_t flags, platform::Point pt) override;
    void OnCaptureChanged() override;

    // Keyboard: navigation, Shift selection, Tab, typing hex digits.
    void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) override;
    intptr_t OnChar(uint32_t ch, uint32_t repeat, uint32_t flags) override;

    // Clipboard and context menu, with the Ctrl shortcuts.
    bool PreTranslateMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    bool OnCommand(uint16_t id, uint16_t code) override;
    void OnEditCopy();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnContextMenu(platform::Point screenPt) override;

  protected:
    // Hook for derived classes: receives the finished context menu just before it is shown.
    virtual void CustomizeContextMenu(platform::PopupMenu& menu) { (void)menu; }

    // The one caret move of the navigation keys and of typing.
    void MoveCaret(int32_t delta, bool highBits);
    // Writes a hex digit at the caret; false when ch is no hex digit or writing is refused.
    bool TypeHexDigit(uint16_t ch);
    void StartAutoScroll(platform::Point point, int rowsPerStep, uint16_t delay);
    void StopAutoScroll();
    // The selection runs from the anchor to the moving end, which becomes activeByte.
    void ApplyAnchorRule(uint32_t activeByte);
    bool IsShiftDown() const;

    void PaintAddresses(platform::Surface& dc);
    void PaintHex(platform::Surface& dc);
    void PaintCharacters(platform::Surface& dc);
    void CreateEditCaret(int height, int width);
    void DestroyEditCaret();

    bool IsMultiLine() const;
    bool WindowExists() const { return m_wnd != nullptr; }
    // True when there is a buffer with at least one byte: every path checks both.
    bool HasData() const { return m_pData != nullptr && m_nLength != 0; }
    // Bytes that may be shown, edited or read: 0 without a buffer.
    uint32_t DataLength() const { return m_pData != nullptr ? m_nLength : 0; }
    void UpdateIfAsked(bool bUpdate);
    void ReplaceCaret() { PlaceCaret(m_nCaretOffset, m_bCaretHighNibble); }
    // A press or double-click takes the focus and puts the caret under the pointer; false when
    // there is no window or no data to place it in.
    bool FocusAndPlaceCaretAt(platform::Point pt);
    void RecalcLayoutOnClient();
    void FreeOwnedData();
    // Takes a new buffer (owned or not) and resets every range, as both data setters do.
    void ReplaceData(uint8_t* data, uint32_t length, bool owns, bool bUpdate);
    void SetRange(uint32_t& storedBegin, uint32_t& storedEnd, uint32_t begin, uint32_t end,
                  bool bMakeVisible, bool bUpdate);
    void LayoutOptionChanged(bool bUpdate);

    // Painting helpers: rows [firstRow, lastRow] are painted.
    struct PaintRows {
        uint64_t firstByte;
        uint64_t firstRow;
        uint64_t rowCount;
    };
    PaintRows RowsToPaint() const;
    int64_t ColumnOrigin(int32_t columnLeft) const;
    // Draws cells [from, to) of a row's text (`text` holds exactly those cells) in the plain
    // colour, and the cells of changed bytes in the mark colour: one text call per run of equal
    // marking, so a fully marked row costs what an unmarked one does.
    void DrawMarkedRuns(platform::Surface& dc, const std::string& text, uint64_t rowStart,
                        int64_t from, int64_t to, int64_t cellsPerByte, int64_t rowLeft,
                        const platform::Rect& row, COLORREF plain);
    bool RowHasMarks(uint64_t rowStart, uint64_t count) const;

    platform::Window* m_wnd = nullptr;

    // State, in the order the control has always kept it.
    bool m_bAutoDelete;
    bool m_bOwnsData;
    LayoutMetrics m_layout;
    uint8_t* m_pData;
    uint32_t m_nFixedBytesPerRow;
    uint32_t m_nAddressDigits;
    uint32_t m_nHighlightEnd;
    uint32_t m_nHighlightBegin;
    uint32_t m_nSelBegin;
    uint32_t m_nSelEnd;
    uint32_t m_nCaretOffset;
    int m_nCaretHeight;
    uint32_t m_nLength;
    uint32_t m_nTopRow;
    uint32_t m_nMaxTopRow;
    uint32_t m_nHorzPos;
    uint32_t m_nMaxHorzPos;
    int m_nCaretWidth;
    uint32_t m_nSelAnchor;
    uint32_t m_nSelActive;
    uint32_t m_nClipboardFormat;
    bool m_bLayoutDirty;
    bool m_bCaretCreated;
    bool m_bCaretHighNibble;
    bool m_bAutoBytesPerRow;
    bool m_bShowAddress;
    bool m_bShowCharacters;
    bool m_bReadOnly;
    COLORREF m_crAddressBack;
    COLORREF m_crAddressText;
    COLORREF m_crCharBack;
    COLORREF m_crCharText;
    COLORREF m_crHighlightBack;
    COLORREF m_crHighlightText;
    COLORREF m_crHighlightFrame;
    COLORREF m_crHexText;
    COLORREF m_crHexBack;
    COLORREF m_crBackground;
    COLORREF m_crInactiveSelText;
    COLORREF m_crInactiveSelBack;
    COLORREF m_crActiveSelText;
    COLORREF m_crActiveSelBack;
    QString m_strMenuCopy;
    QString m_strMenuPaste;
    platform::Font m_font;
    platform::Rect m_rcDrag;
    platform::Point m_ptAutoScroll;
    int m_nAutoScrollRows;
    uint16_t m_nAutoScrollDelay;
    uint16_t m_nAutoScrollCountdown;
    bool m_bAutoScrollActive;
    uint32_t m_nAddressBase = kEepromAddressBase;
    uint32_t m_nLastChangeEnd = 0;
    const uint8_t* m_pReference = nullptr;
    uint32_t m_nReferenceLength = 0;
    COLORREF m_crMarkText = DefaultMarkColor();
};

}  // namespace hexedit
