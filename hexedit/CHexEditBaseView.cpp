#include "hexedit/CHexEditBaseView.h"

#include "platform/RuntimeClassRegistry.h"

namespace hexedit {

using namespace platform;

namespace {
// Multi-line, so the control scrolls by rows and shows its scroll bars as needed.
constexpr uint32_t kControlStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE;
}  // namespace

CHexEditBaseView::CHexEditBaseView() = default;

CHexEditBaseView::~CHexEditBaseView() = default;

void CHexEditBaseView::RegisterRuntimeClass() {
    if (RuntimeClassRegistry::IsRegistered(kClassName)) return;
    RuntimeClassRegistry::Register(kClassName, [] { return std::make_unique<CHexEditBaseView>(); });
}

int CHexEditBaseView::CreateControl(View* view, CHexEditBase& control, const CreateParams& cs) {
    if (!control.Create(kControlStyle, Rect{0, 0, cs.cx, cs.cy}, view, kControlId)) return -1;
    // A view that is already on screen shows its new child at once, as the style asks.
    if (auto* widget = dynamic_cast<QWidget*>(control.GetWindow())) widget->show();
    return 0;
}

void CHexEditBaseView::FitControl(CHexEditBase& control, int cx, int cy) {
    Window* window = control.GetWindow();
    auto* widget = dynamic_cast<QWidget*>(window);
    if (widget == nullptr) return;
    // Moving the window makes the control recompute its layout; then it repaints all of it.
    widget->setGeometry(0, 0, cx, cy);
    window->Invalidate(true);
}

int CHexEditBaseView::OnCreate(const CreateParams& cs) {
    if (View::OnCreate(cs) == -1) return -1;
    return CreateControl(this, m_wndHexEdit, cs);
}

void CHexEditBaseView::OnSize(uint32_t type, int cx, int cy) {
    View::OnSize(type, cx, cy);
    FitControl(m_wndHexEdit, cx, cy);
}

}  // namespace hexedit
