#pragma once

#include "hexedit/CHexEditBase.h"
#include "platform/View.h"

namespace hexedit {

// A view that hosts one hex editor control filling its whole client area, so that a frame
// window can show a byte buffer the way a dialog does. It adds nothing to editing: the owner
// configures the control through GetHexEditCtrl once the view's window exists.
class CHexEditBaseView : public platform::View {
    Q_OBJECT
  public:
    static constexpr const char* kClassName = "CHexEditBaseView";
    // Child identifier of the embedded control's window.
    static constexpr int kControlId = 256;

    CHexEditBaseView();
    ~CHexEditBaseView() override;

    // Makes the view creatable by name ("CHexEditBaseView"); does nothing the second time.
    static void RegisterRuntimeClass();

    // The two steps of hosting a control, shared with views that host a derived editor: its
    // window created at the view's full size (-1 on failure), and kept covering the client area.
    static int CreateControl(platform::View* view, CHexEditBase& control, const CreateParams& cs);
    static void FitControl(CHexEditBase& control, int cx, int cy);

    CHexEditBase& GetHexEditCtrl() { return m_wndHexEdit; }
    const CHexEditBase& GetHexEditCtrl() const { return m_wndHexEdit; }

  protected:
    // Creates the control's window at the view's full size; a failure fails the view.
    int OnCreate(const CreateParams& cs) override;
    // Keeps the control covering the client area.
    void OnSize(uint32_t type, int cx, int cy) override;
    // The control paints every pixel, its own background included: nothing to erase.
    bool OnEraseBkgnd(platform::Surface&) override { return true; }
    // Everything shown is the control's.
    void OnDraw(platform::Surface&) override {}

  private:
    CHexEditBase m_wndHexEdit;
};

}  // namespace hexedit
