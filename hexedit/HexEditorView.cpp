/*
 * Creates the HexEditor inside the view and keeps it filling the view, through CHexEditBaseView's
 * helpers.
 */
#include "hexedit/HexEditorView.h"

#include "hexedit/CHexEditBaseView.h"

namespace hexedit {

HexEditorView::HexEditorView() = default;

HexEditorView::~HexEditorView() = default;

int HexEditorView::OnCreate(const CreateParams& cs) {
    // A failed base creation stops here, before the control is made.
    if (View::OnCreate(cs) == -1) return -1;
    return CHexEditBaseView::CreateControl(this, m_wndHexEdit, cs);
}

void HexEditorView::OnSize(uint32_t type, int cx, int cy) {
    View::OnSize(type, cx, cy);
    CHexEditBaseView::FitControl(m_wndHexEdit, cx, cy);
}

}  // namespace hexedit
