#include "hexedit/HexEditorView.h"

#include <QWidget>

namespace hexedit {

using namespace platform;

namespace {
// Multi-line, so the control scrolls by rows and shows its scroll bars as needed.
constexpr uint32_t kControlStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE;
}  // namespace

HexEditorView::HexEditorView() = default;

HexEditorView::~HexEditorView() = default;

int HexEditorView::OnCreate(const CreateParams& cs) {
    if (View::OnCreate(cs) == -1) return -1;
    if (!m_wndHexEdit.Create(kControlStyle, Rect{0, 0, cs.cx, cs.cy}, this, kControlId)) return -1;
    if (auto* widget = dynamic_cast<QWidget*>(m_wndHexEdit.GetWindow())) widget->show();
    return 0;
}

void HexEditorView::OnSize(uint32_t type, int cx, int cy) {
    View::OnSize(type, cx, cy);
    Window* window = m_wndHexEdit.GetWindow();
    auto* widget = dynamic_cast<QWidget*>(window);
    if (widget == nullptr) return;
    widget->setGeometry(0, 0, cx, cy);
    window->Invalidate(true);
}

}  // namespace hexedit
