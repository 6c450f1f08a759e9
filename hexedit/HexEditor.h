#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "hexedit/CHexEditBase.h"
#include "hexedit/EditHistory.h"
#include "hexedit/SearchBoxes.h"

namespace hexedit {

// Commands the editor's context menu adds above Copy and Paste.
constexpr uint16_t ID_EDIT_UNDO = 0xE12B;
constexpr uint16_t ID_EDIT_REDO = 0xE12C;

// The hex editor the programs use: the control plus what people expect of an editor.
//   Ctrl+Z undo; Ctrl+Y and Ctrl+Shift+Z redo (one step per byte typed, one per paste);
//   Ctrl+G "Go To" an address; Ctrl+F "Find" hex bytes or text, F3 / Shift+F3 next / previous;
//   Ctrl+Home / Ctrl+End the first / last byte of a buffer of any size.
// The context menu gains "Undo" and "Redo" while the editor is writable.
class HexEditor : public CHexEditBase {
  public:
    enum class Change { Typed, Pasted, Undone, Redone };
    // Every change of the bytes by the user, after it is made: typed digits (each digit),
    // pastes, undo and redo. Hosts mark changed bytes and their modified state from it.
    using BytesChangedHandler = std::function<void(uint32_t offset, uint32_t length, Change)>;
    // The caret or the selection moved.
    using CaretChangedHandler = std::function<void()>;

    HexEditor();
    ~HexEditor() override;

    void SetBytesChangedHandler(BytesChangedHandler handler) {
        onBytesChanged_ = std::move(handler);
    }
    void SetCaretChangedHandler(CaretChangedHandler handler) {
        onCaretChanged_ = std::move(handler);
    }

    // Undo and redo.
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    bool Undo();
    bool Redo();
    // Forgets every step; hosts call it whenever they replace the bytes.
    void ClearHistory();
    const EditHistory& History() const { return history_; }

    // The caret.
    uint32_t CaretOffset() const { return m_nCaretOffset; }
    bool CaretOnHighDigit() const { return m_bCaretHighNibble; }
    // Puts the caret on a byte and scrolls it into view; with extend the selection runs from
    // the anchor to it, as a Shift move would.
    void GoToOffset(uint32_t offset, bool highDigit, bool extend);

    // Go To: the typed address, in the address column's numbers. Returns an empty note when
    // the caret went there, otherwise why not.
    QString GoToAddress(const QString& text);
    // The address range Go To accepts, as the box shows it ("1E00-1FFF").
    QString AddressRangeText() const;

    // Find: searches for the text (hex bytes, or characters when asText) from the caret and
    // selects the match. Returns the note for the box: empty, a wrap note, "Not found" or
    // what is wrong with the text.
    QString Find(const QString& text, bool asText, bool backward);
    // F3 and Shift+F3: the last pattern again; opens the Find box when there is none.
    QString FindAgain(bool backward);

    void ShowGoToBox();
    void ShowFindBox();
    GoToBox* GoToBoxWidget() const { return goToBox_.data(); }
    FindBox* FindBoxWidget() const { return findBox_.data(); }

    // The key and command handlers, wrapped so that the history and the caret report follow.
    bool PreTranslateMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    bool OnCommand(uint16_t id, uint16_t code) override;
    intptr_t OnChar(uint32_t ch, uint32_t repeat, uint32_t flags) override;
    void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) override;
    void OnLButtonDown(uint32_t flags, platform::Point pt) override;
    void OnMouseMove(uint32_t flags, platform::Point pt) override;
    void OnLButtonUp(uint32_t flags, platform::Point pt) override;
    void OnLButtonDblClk(uint32_t flags, platform::Point pt) override;
    void OnTimer(uintptr_t id) override;
    void OnContextMenu(platform::Point screenPt) override;

    static constexpr const char* kMenuUndo = "Undo";
    static constexpr const char* kMenuRedo = "Redo";
    static constexpr const char* kNotFound = "Not found";
    static constexpr const char* kWrappedToStart = "Passed the end, continued from the start";
    static constexpr const char* kWrappedToEnd = "Passed the start, continued from the end";

  protected:
    void CustomizeContextMenu(platform::PopupMenu& menu) override;

  private:
    struct PasteExtent {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    // Where a paste now would write and how much: the control's own paste rules.
    PasteExtent PendingPaste() const;
    void PasteWithHistory();
    void RecordTyped(uint32_t offset, uint8_t before, bool highDigit);
    // Selects what an undo or redo changed, scrolls it into view and tells everyone.
    void ShowChange(EditHistory::Range range, Change change);
    void SelectMatch(uint32_t offset, uint32_t length);
    void BytesChanged(uint32_t offset, uint32_t length, Change change);
    void ReportCaret();
    QWidget* HostWindow() const;
    void FocusEditor();

    EditHistory history_;
    // The byte whose high digit was just typed: its low digit joins the same step.
    uint32_t openTypedByte_ = kNoIndex;
    std::vector<uint8_t> lastPattern_;
    BytesChangedHandler onBytesChanged_;
    CaretChangedHandler onCaretChanged_;
    uint32_t reportedCaret_ = kNoIndex;
    uint32_t reportedSelBegin_ = kNoIndex;
    uint32_t reportedSelEnd_ = kNoIndex;
    QPointer<GoToBox> goToBox_;
    QPointer<FindBox> findBox_;
};

}  // namespace hexedit
