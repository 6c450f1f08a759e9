// Copy, paste and select all of CHexEditBase, their Ctrl shortcuts and the context menu.
#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "hexedit/CHexEditBase.h"
#include "hexedit/CopyBlocks.h"
#include "platform/Clipboard.h"
#include "platform/PopupMenu.h"
#include "platform/Trace.h"

namespace hexedit {

using namespace platform;

namespace {

// A keyboard request for the context menu carries this point; the menu then opens here.
constexpr Point kKeyboardMenuPoint{-1, -1};
constexpr Point kKeyboardMenuClientPoint{5, 5};
constexpr uint32_t kItemGreyed = MF_GRAYED | MF_DISABLED;

}  // namespace

bool CHexEditBase::PreTranslateMessage(uint32_t message, uintptr_t wParam, intptr_t) {
    if (message != WM_KEYDOWN || m_wnd == nullptr || m_wnd->GetKeyState(VK_CONTROL) >= 0)
        return false;
    // Shift and Alt are not looked at: Ctrl+Shift+C copies too.
    switch (wParam) {
        case 'A':
            OnEditSelectAll();
            return true;
        case 'C':
            OnEditCopy();
            return true;
        case 'V':
            OnEditPaste();
            return true;
        default:
            return false;
    }
}

bool CHexEditBase::OnCommand(uint16_t id, uint16_t) {
    switch (id) {
        case ID_EDIT_COPY:
            OnEditCopy();
            return true;
        case ID_EDIT_PASTE:
            OnEditPaste();
            return true;
        case ID_EDIT_SELECT_ALL:
            OnEditSelectAll();
            return true;
        default:
            return false;
    }
}

void CHexEditBase::OnEditCopy() {
    if (m_nSelBegin == kNoIndex || m_nSelEnd == kNoIndex) return;
    // The program may store the ends in either order; the bytes copied are the same.
    const uint32_t b = std::min(m_nSelBegin, m_nSelEnd);
    const uint32_t e = std::max(m_nSelBegin, m_nSelEnd);
    if (e >= DataLength()) return;
    if (m_bLayoutDirty) RecalcLayoutOnClient();

    QByteArray binary, text;
    if (!BuildCopyBlocks(m_pData, b, e, static_cast<uint32_t>(std::max(1, m_layout.bytesPerRow)),
                         binary, text))
        return;  // out of memory: the clipboard stays as it was
    // The exact bytes first, so that a paste finds them before the text.
    Clipboard::SetData({{m_nClipboardFormat, binary}, {CF_TEXT, text}});
}

void CHexEditBase::OnEditPaste() {
    if (m_bReadOnly || !HasData()) return;
    if (!Clipboard::IsAvailable()) {
        Trace("CHexEditBase::OnEditPaste: ERROR: AttachClipboard failed\n");
        return;
    }
    // Only the exact bytes are pasted, never text.
    if (!Clipboard::IsFormatAvailable(m_nClipboardFormat)) return;
    const std::optional<QByteArray> block = Clipboard::GetData(m_nClipboardFormat);
    if (!block) {
        Trace("CHexEditBase::OnEditPaste: ERROR: GetGlobalData failed\n");
        return;
    }
    const QByteArrayView bytes = BinaryBlockBytes(*block);

    const uint32_t d = HasSelection() ? std::min(m_nSelBegin, m_nSelEnd) : m_nCaretOffset;
    if (d >= m_nLength) return;
    const uint32_t n = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(bytes.size()), uint64_t{m_nLength} - d));
    // An empty block changes nothing: no bytes, so no selection and no caret move either.
    if (n == 0) return;

    std::memcpy(m_pData + d, bytes.data(), n);
    m_nLastChangeEnd = d + n;
    SetSelectionRange(d, d + n - 1, true, false);
    PlaceCaret(d + n - 1, false);
    if (m_wnd != nullptr) m_wnd->Invalidate(true);
    NotifyParent(EN_CHANGE);
}

void CHexEditBase::OnEditSelectAll() {
    const uint32_t length = DataLength();
    if (length > 0) SetSelectionRange(0, length - 1, false, true);
}

void CHexEditBase::OnContextMenu(Point screenPt) {
    if (m_wnd == nullptr) return;
    Point menuPt = screenPt;
    if (screenPt == kKeyboardMenuPoint) {
        // From the keyboard: near the control's top-left corner, caret and selection unchanged.
        menuPt = m_wnd->ClientToScreen(kKeyboardMenuClientPoint);
    } else if (HasData()) {
        if (m_bLayoutDirty) RecalcLayoutOnClient();
        uint32_t index;
        bool high;
        HitTest(m_wnd->ScreenToClient(screenPt), index, high);
        const bool inSelection = HasSelection() && index >= std::min(m_nSelBegin, m_nSelEnd) &&
                                 index <= std::max(m_nSelBegin, m_nSelEnd);
        if (!inSelection) {
            if (HasSelection()) SetSelectionRange(kNoIndex, kNoIndex, false, true);
            PlaceCaret(index, true);
        }
    }

    std::unique_ptr<PopupMenu> menu(new (std::nothrow) PopupMenu);
    if (!menu) {
        Trace("CHexEditBase::OnContextMenu: ERROR: couldn't create PopupMenue\n");
        return;
    }
    menu->AppendMenu(MF_STRING | (HasSelection() ? MF_ENABLED : kItemGreyed), ID_EDIT_COPY,
                     m_strMenuCopy);
    const bool canPaste = Clipboard::IsFormatAvailable(m_nClipboardFormat) && !m_bReadOnly;
    menu->AppendMenu(MF_STRING | (canPaste ? MF_ENABLED : kItemGreyed), ID_EDIT_PASTE,
                     m_strMenuPaste);
    CustomizeContextMenu(*menu);
    m_wnd->TrackPopupMenu(*menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, menuPt);
}

}  // namespace hexedit
