/*
 * Extends the base hex control with undo and redo, Go To and Find boxes, and callbacks for byte
 * and caret changes. Typing and pasting save the old bytes in history_ first: OnChar captures the
 * byte before the base class handles the character, and PasteWithHistory records the extent
 * PendingPaste works out before the base paste runs; onBytesChanged_ is told afterwards. Undo and
 * Redo swap bytes through history_, and ShowChange selects what changed. Every overridden input
 * handler ends in ReportCaret, which fires onCaretChanged_ only on a real change. The boxes are
 * made on first use under the host window and deleted with the editor.
 */
#include "hexedit/HexEditor.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>

#include "hexedit/ByteSearch.h"
#include "hexedit/SearchBoxes.h"
#include "platform/Clipboard.h"
#include "platform/PopupMenu.h"

namespace hexedit {

using namespace platform;

namespace {

constexpr uint32_t kItemGreyed = MF_GRAYED | MF_DISABLED;
// Virtual key codes for F1 to F12 run consecutively, so F1 + 2 is F3.
constexpr uint32_t VK_F3 = VK_F1 + 2;
constexpr int kCountBytes = 4;

// Little-endian count from the first four bytes of a "BinaryData" block; the caller must have
// checked that the block holds at least four bytes, as PendingPaste does. Bytes 10 01 00 00 read
// as 272.
uint32_t ReadCount(const QByteArray& block) {
    const auto* b = reinterpret_cast<const uint8_t*>(block.constData());
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

// Searching more than this may take a noticeable moment: the pointer says so meanwhile.
constexpr uint32_t kQuickSearchLength = 16u << 20;

// Shows the busy pointer for the object's lifetime when asked; copies are barred so each override
// that is set is restored exactly once.
class WaitCursor {
  public:
    explicit WaitCursor(bool show) : shown_(show) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool shown_;
};

// The keys with which the control moves its caret (or the focus).
bool IsCaretKey(uint32_t vk) {
    switch (vk) {
        case VK_TAB:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            return true;
        default:
            return false;
    }
}

// Zero-padded upper-case hex: 0x1F with 8 digits gives 0000001F; a longer address keeps all its
// digits.
QString HexAddress(uint64_t address, int digits) {
    return QStringLiteral("%1").arg(address, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

HexEditor::HexEditor() = default;

HexEditor::~HexEditor() {
    // The boxes belong to the host window; they must not call back into a gone editor.
    for (EditorBox* box :
         {static_cast<EditorBox*>(goToBox_.data()), static_cast<EditorBox*>(findBox_.data())}) {
        if (box == nullptr) continue;
        box->SetOnClosed(nullptr);
        delete box;
    }
}

// ---- Undo and redo ----------------------------------------------------------------------------

bool HexEditor::Undo() {
    // Read-only controls never undo. A zero-length range means nothing was undone, either because
    // there was no step or because the step no longer fit the buffer and history_ cleared itself.
    if (m_bReadOnly || !HasData()) return false;
    const EditHistory::Range range = history_.Undo(m_pData, m_nLength);
    if (range.length == 0) return false;
    ShowChange(range, Change::Undone);
    return true;
}

bool HexEditor::Redo() {
    if (m_bReadOnly || !HasData()) return false;
    const EditHistory::Range range = history_.Redo(m_pData, m_nLength);
    if (range.length == 0) return false;
    ShowChange(range, Change::Redone);
    return true;
}

void HexEditor::ClearHistory() {
    history_.Clear();
    openTypedByte_ = kNoIndex;
}

// Selects the changed bytes (offset 10, length 3 selects 10..12), puts the caret on the first
// one's high digit and repaints, then notifies in order: EN_CHANGE to the parent, onBytesChanged_,
// onCaretChanged_. Closing the typed byte makes the next digit start a new step.
void HexEditor::ShowChange(EditHistory::Range range, Change change) {
    openTypedByte_ = kNoIndex;
    const uint32_t last = range.offset + range.length - 1;
    m_nSelAnchor = range.offset;
    m_nSelActive = last;
    SetSelectionRange(range.offset, last, true, false);
    PlaceCaret(range.offset, true);
    if (m_wnd != nullptr) m_wnd->Invalidate(true);
    NotifyParent(EN_CHANGE);
    BytesChanged(range.offset, range.length, change);
    ReportCaret();
}

// Merges the two digits typed into one byte into one step: the high digit records the old byte and
// leaves openTypedByte_ on it, and a following low digit at the same offset records nothing.
// Typing 4 then F at offset 7 is undone in one go. A low digit typed alone, or after the history
// was emptied, records its own step.
void HexEditor::RecordTyped(uint32_t offset, uint8_t before, bool highDigit) {
    // The second digit of a byte belongs to the step its first digit opened.
    if (!highDigit && openTypedByte_ == offset && history_.CanUndo()) {
        openTypedByte_ = kNoIndex;
        return;
    }
    history_.Record(offset, &before, 1);
    openTypedByte_ = highDigit ? offset : kNoIndex;
}

// Works out where a paste writes and how much: from the selection's start, or else the caret, the
// smallest of the block's count, the bytes actually after the count and the room left in the
// buffer. With 100 bytes, the caret at 95 and a count of 10, the extent is 95 and 5. Any failed
// check gives an empty extent.
HexEditor::PasteExtent HexEditor::PendingPaste() const {
    if (m_bReadOnly || !HasData()) return {};
    if (!Clipboard::IsAvailable() || !Clipboard::IsFormatAvailable(m_nClipboardFormat)) return {};
    const std::optional<QByteArray> block = Clipboard::GetData(m_nClipboardFormat);
    if (!block || block->size() < kCountBytes) return {};
    const uint64_t present = static_cast<uint64_t>(block->size()) - kCountBytes;
    const uint32_t d = HasSelection() ? std::min(m_nSelBegin, m_nSelEnd) : m_nCaretOffset;
    if (d >= m_nLength) return {};
    const auto n = static_cast<uint32_t>(
        std::min<uint64_t>({ReadCount(*block), present, uint64_t{m_nLength} - d}));
    return {d, n};
}

// The old bytes are recorded before OnEditPaste overwrites them, and listeners are told only after
// the paste; with an empty extent no step is made and no change is reported.
void HexEditor::PasteWithHistory() {
    const PasteExtent paste = PendingPaste();
    if (paste.length > 0) {
        openTypedByte_ = kNoIndex;
        history_.Record(paste.offset, m_pData + paste.offset, paste.length);
    }
    OnEditPaste();
    if (paste.length > 0) BytesChanged(paste.offset, paste.length, Change::Pasted);
}

void HexEditor::BytesChanged(uint32_t offset, uint32_t length, Change change) {
    if (onBytesChanged_) onBytesChanged_(offset, length, change);
}

// ---- Caret ------------------------------------------------------------------------------------

void HexEditor::GoToOffset(uint32_t offset, bool highDigit, bool extend) {
    // Clamps the offset to the last byte, then either extends the selection from an anchor, taken
    // from the caret when there is none, or clears the selection, before scrolling the byte into
    // view and placing the caret.
    if (!HasData()) return;
    offset = std::min(offset, m_nLength - 1);
    if (extend) {
        if (m_nSelAnchor == kNoIndex) m_nSelAnchor = std::min(m_nCaretOffset, m_nLength - 1);
        ApplyAnchorRule(offset);
    } else {
        m_nSelAnchor = m_nSelActive = kNoIndex;
        m_nSelBegin = m_nSelEnd = kNoIndex;
    }
    MakeRangeVisible(offset, offset, true);
    PlaceCaret(offset, highDigit);
    ReportCaret();
}

// Calls onCaretChanged_ only when the caret or either end of the selection differs from what was
// last reported, so handlers may call it after every event.
void HexEditor::ReportCaret() {
    if (m_nCaretOffset == reportedCaret_ && m_nSelBegin == reportedSelBegin_ &&
        m_nSelEnd == reportedSelEnd_)
        return;
    reportedCaret_ = m_nCaretOffset;
    reportedSelBegin_ = m_nSelBegin;
    reportedSelEnd_ = m_nSelEnd;
    if (onCaretChanged_) onCaretChanged_();
}

// ---- Go To and Find ---------------------------------------------------------------------------

QString HexEditor::AddressRangeText() const {
    // First and last address shown: base 0x1000, 256 bytes and 4 digits give 1000-10FF; an empty
    // buffer gives its base twice.
    const int digits = static_cast<int>(m_nAddressDigits);
    const uint64_t first = m_nAddressBase;
    const uint64_t last = first + (DataLength() > 0 ? DataLength() - 1 : 0);
    return HexAddress(first, digits) + QLatin1Char('-') + HexAddress(last, digits);
}

// Returns an error message, or an empty string after moving the caret. Addresses count from
// m_nAddressBase: with base 1000 and 0x100 bytes, 10FF goes to offset 0xFF and 1100 is outside.
// The subtraction happens only once the address is known to be at least the base.
QString HexEditor::GoToAddress(const QString& text) {
    if (!HasData()) return QStringLiteral("There are no bytes to go to");
    const std::optional<uint64_t> address = ParseHexAddress(text);
    if (!address) return QStringLiteral("\"%1\" is not a hex address").arg(text.trimmed());
    if (*address < m_nAddressBase || *address - m_nAddressBase >= m_nLength)
        return QStringLiteral("%1 is outside %2")
            .arg(HexAddress(*address, static_cast<int>(m_nAddressDigits)), AddressRangeText());
    GoToOffset(static_cast<uint32_t>(*address - m_nAddressBase), true, false);
    return QString();
}

// Text is searched as its UTF-8 bytes; otherwise the text is parsed as hex bytes, and the parser's
// message is returned on failure. The pattern is kept for FindAgain.
QString HexEditor::Find(const QString& text, bool asText, bool backward) {
    std::vector<uint8_t> pattern;
    if (asText) {
        const QByteArray bytes = text.toUtf8();
        if (bytes.isEmpty()) return QStringLiteral("Type the text to find");
        pattern.assign(bytes.begin(), bytes.end());
    } else {
        QString error;
        std::optional<std::vector<uint8_t>> parsed = ParseHexBytes(text, &error);
        if (!parsed) return error;
        pattern = std::move(*parsed);
    }
    lastPattern_ = std::move(pattern);
    return FindAgain(backward);
}

// Without a pattern yet, opens the Find box instead of searching. The note about not finding or
// wrapping is both returned and shown in the Find box while it is open.
QString HexEditor::FindAgain(bool backward) {
    if (lastPattern_.empty()) {
        ShowFindBox();
        return QString();
    }
    const uint32_t length = DataLength();
    // Forward: the next match after the selected one (or from the caret); backward: the last
    // one before it.
    const uint32_t from = HasSelection() ? std::min(m_nSelBegin, m_nSelEnd) : m_nCaretOffset;
    // The busy pointer appears only for a real widget and more than 16 MiB of data.
    const WaitCursor wait(m_wnd != nullptr && dynamic_cast<QWidget*>(m_wnd) != nullptr &&
                          length > kQuickSearchLength);
    // Backward searches from the selection's start or the caret; forward starts one past a
    // selected match's start, so a match selected at 40 makes the search begin at 41 and not find
    // it again.
    const SearchHit hit =
        backward ? FindBackward(m_pData, length, from, lastPattern_)
                 : FindForward(m_pData, length, HasSelection() && from < length ? from + 1 : from,
                               lastPattern_);
    QString note;
    if (!hit.found)
        note = QString::fromLatin1(kNotFound);
    else {
        SelectMatch(hit.offset, static_cast<uint32_t>(lastPattern_.size()));
        if (hit.wrapped) note = QString::fromLatin1(backward ? kWrappedToEnd : kWrappedToStart);
    }
    if (findBox_ && findBox_->isVisible()) findBox_->Note()->setText(note);
    return note;
}

// Same selection and caret placement as ShowChange, without change notices; lastPattern_ is not
// empty here, so the length is at least 1.
void HexEditor::SelectMatch(uint32_t offset, uint32_t length) {
    const uint32_t last = offset + length - 1;
    m_nSelAnchor = offset;
    m_nSelActive = last;
    SetSelectionRange(offset, last, true, false);
    PlaceCaret(offset, true);
    if (m_wnd != nullptr) m_wnd->Invalidate(true);
    ReportCaret();
}

// Top-level window around the control, used as the boxes' parent; null when the control's window
// is not a widget.
QWidget* HexEditor::HostWindow() const {
    auto* widget = dynamic_cast<QWidget*>(m_wnd);
    return widget != nullptr ? widget->window() : nullptr;
}

// Activates the window before focusing, so the control takes keys again once a box closes.
void HexEditor::FocusEditor() {
    auto* widget = dynamic_cast<QWidget*>(m_wnd);
    if (widget == nullptr) return;
    widget->window()->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
}

// Created once and reused; the range text is refreshed on each opening from the current base and
// length.
void HexEditor::ShowGoToBox() {
    if (!goToBox_) {
        goToBox_ =
            new GoToBox(HostWindow(), [this](const QString& text) { return GoToAddress(text); });
        goToBox_->SetOnClosed([this] { FocusEditor(); });
    }
    goToBox_->SetRangeText(AddressRangeText());
    goToBox_->Open();
}

void HexEditor::ShowFindBox() {
    if (!findBox_) {
        findBox_ =
            new FindBox(HostWindow(), [this](const QString& text, bool asText, bool backward) {
                return Find(text, asText, backward);
            });
        findBox_->SetOnClosed([this] { FocusEditor(); });
    }
    findBox_->Open();
}

// ---- Keys, commands and the menu --------------------------------------------------------------

bool HexEditor::PreTranslateMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message != WM_KEYDOWN || m_wnd == nullptr)
        return CHexEditBase::PreTranslateMessage(message, wParam, lParam);
    // A negative key state means the key is held down.
    const bool ctrl = m_wnd->GetKeyState(VK_CONTROL) < 0;
    const bool shift = m_wnd->GetKeyState(VK_SHIFT) < 0;
    // Each shortcut matched here is consumed even when, for example, there is nothing to undo;
    // other keys go to the base class.
    bool handled = true;
    if (ctrl && wParam == 'Z') {
        shift ? Redo() : Undo();
    } else if (ctrl && wParam == 'Y') {
        Redo();
    } else if (ctrl && wParam == 'V') {
        PasteWithHistory();
    } else if (ctrl && wParam == 'G') {
        ShowGoToBox();
    } else if (ctrl && wParam == 'F') {
        ShowFindBox();
    } else if (!ctrl && wParam == VK_F3) {
        FindAgain(shift);
    } else if (ctrl && (wParam == VK_END || wParam == VK_HOME)) {
        // The control's own Home and End move by a fixed distance; these reach any byte.
        if (wParam == VK_END)
            GoToOffset(DataLength() > 0 ? DataLength() - 1 : 0, false, shift);
        else
            GoToOffset(0, true, shift);
    } else {
        handled = CHexEditBase::PreTranslateMessage(message, wParam, lParam);
    }
    ReportCaret();
    return handled;
}

bool HexEditor::OnCommand(uint16_t id, uint16_t code) {
    bool handled = true;
    switch (id) {
        case ID_EDIT_UNDO:
            Undo();
            break;
        case ID_EDIT_REDO:
            Redo();
            break;
        case ID_EDIT_PASTE:
            PasteWithHistory();
            break;
        default:
            handled = CHexEditBase::OnCommand(id, code);
    }
    ReportCaret();
    return handled;
}

// The caret's byte, nibble and old value are captured before the base class handles the character,
// which may change them. A zero result on a writable byte is taken as one typed digit, recorded
// and reported.
intptr_t HexEditor::OnChar(uint32_t ch, uint32_t repeat, uint32_t flags) {
    const bool onByte = HasData() && !m_bReadOnly && m_nCaretOffset < m_nLength;
    const uint32_t offset = m_nCaretOffset;
    const bool high = m_bCaretHighNibble;
    const uint8_t before = onByte ? m_pData[offset] : 0;
    const intptr_t result = CHexEditBase::OnChar(ch, repeat, flags);
    if (result == 0 && onByte) {
        RecordTyped(offset, before, high);
        BytesChanged(offset, 1, Change::Typed);
    }
    ReportCaret();
    return result;
}

void HexEditor::OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) {
    // A key that moves the caret ends the byte being typed; the digit keys themselves, which
    // arrive here before their characters, do not.
    if (IsCaretKey(vk)) openTypedByte_ = kNoIndex;
    CHexEditBase::OnKeyDown(vk, repeat, flags);
    ReportCaret();
}

// A click ends the byte being typed, so a digit typed after it starts a new step.
void HexEditor::OnLButtonDown(uint32_t flags, Point pt) {
    openTypedByte_ = kNoIndex;
    CHexEditBase::OnLButtonDown(flags, pt);
    ReportCaret();
}

// Forwards, then reports any caret or selection change the base class made.
void HexEditor::OnMouseMove(uint32_t flags, Point pt) {
    CHexEditBase::OnMouseMove(flags, pt);
    ReportCaret();
}

void HexEditor::OnLButtonUp(uint32_t flags, Point pt) {
    CHexEditBase::OnLButtonUp(flags, pt);
    ReportCaret();
}

void HexEditor::OnLButtonDblClk(uint32_t flags, Point pt) {
    CHexEditBase::OnLButtonDblClk(flags, pt);
    ReportCaret();
}

void HexEditor::OnTimer(uintptr_t id) {
    CHexEditBase::OnTimer(id);
    ReportCaret();
}

void HexEditor::OnContextMenu(Point screenPt) {
    CHexEditBase::OnContextMenu(screenPt);
    ReportCaret();
}

// Rebuilds the menu with Undo and Redo first, each greyed when unavailable, then a separator, then
// the base class's items in their order.
void HexEditor::CustomizeContextMenu(PopupMenu& menu) {
    // A viewer has nothing to undo: no items that could never be chosen.
    if (m_bReadOnly) return;
    PopupMenu withHistory;
    withHistory.AppendMenu(MF_STRING | (CanUndo() ? MF_ENABLED : kItemGreyed), ID_EDIT_UNDO,
                           QString::fromLatin1(kMenuUndo));
    withHistory.AppendMenu(MF_STRING | (CanRedo() ? MF_ENABLED : kItemGreyed), ID_EDIT_REDO,
                           QString::fromLatin1(kMenuRedo));
    withHistory.AppendMenu(MF_SEPARATOR, 0, QString());
    for (const PopupMenu::Item& item : menu.Items())
        withHistory.AppendMenu(item.flags, item.id, item.text);
    menu = withHistory;
}

}  // namespace hexedit
