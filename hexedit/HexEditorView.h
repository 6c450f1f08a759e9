#pragma once

#include "hexedit/HexEditor.h"
#include "platform/View.h"

namespace hexedit {

// A view that hosts one HexEditor filling its client area, as CHexEditBaseView hosts the plain
// control: for frame windows that want the editor's keys, boxes and history.
class HexEditorView : public platform::View {
    Q_OBJECT
  public:
    HexEditorView();
    ~HexEditorView() override;

    HexEditor& GetHexEditCtrl() { return m_wndHexEdit; }
    const HexEditor& GetHexEditCtrl() const { return m_wndHexEdit; }

  protected:
    int OnCreate(const CreateParams& cs) override;
    void OnSize(uint32_t type, int cx, int cy) override;
    bool OnEraseBkgnd(platform::Surface&) override { return true; }
    void OnDraw(platform::Surface&) override {}

  private:
    HexEditor m_wndHexEdit;
};

}  // namespace hexedit
