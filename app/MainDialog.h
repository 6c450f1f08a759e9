#pragma once

#include <QIcon>
#include <cstdint>

#include "hexedit/HexEditor.h"
#include "hyperlink/CHyperLink.h"
#include "platform/Dialog.h"

namespace app {

class ProgrammerApp;

// The program's main window: port, baud, delay and WPO settings, image files, "EE Read" and
// "EE Write", and the hex editor on the image. It keeps no copies: every handler works on the
// application's shared settings and image.
class MainDialog : public platform::Dialog {
    Q_OBJECT

  public:
    explicit MainDialog(ProgrammerApp& app, QWidget* parent = nullptr);
    ~MainDialog() override;

    // Shows the image file status: the path, "Len:" and "Load Status:".
    void RefreshStatus();

    hexedit::HexEditor& HexEdit() { return m_hexEdit; }

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // Esc and Enter leave the main window open; only "EXIT" and the system Close command end it.
    void OnOK() override {}
    void OnCancel() override {}
    void OnSysCommand(uint32_t id) override;

  private:
    void DoDataExchange();
    void OnPortClicked(int id);
    void OnDelayChanged();
    void OnBaudChanged();
    void OnEeRead();
    void OnEeWrite();
    void OnFileOpen();
    void OnSaveAs();
    void OnHexEdited();
    void RunTransfer(char operation);
    void InvalidateHexEdit();
    void AddAboutEntry();
    void RunAboutBox();

    ProgrammerApp& m_app;
    // Undo, Go To and Find on top of the control; its history ends where the image is replaced.
    hexedit::HexEditor m_hexEdit;
    hyperlink::CHyperLink m_link;
    QIcon m_hIcon;
    // One past the last byte the user changed in the editor since the image was last replaced by
    // a load; Save As writes at least this far.
    uint32_t m_editedEnd = 0;
};

}  // namespace app
