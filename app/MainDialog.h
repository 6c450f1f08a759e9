#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>
#include <memory>

#include "hexedit/HexEditor.h"
#include "hyperlink/CHyperLink.h"
#include "image/EepromImage.h"
#include "image/IntelHex.h"
#include "platform/Dialog.h"

class QMenu;
class QPoint;

namespace app {

class ProgrammerApp;

// The question asked before anything replaces an image with unsaved changes.
inline constexpr const char* kDiscardCaption = "Unsaved changes";
inline constexpr const char* kDiscardText =
    "The image has changes that are neither saved nor written to the EEPROM. Discard them?";
inline constexpr const char* kVerifyCaption = "EE VERIFY";
inline constexpr const char* kVerifyMenuText = "Verify EEPROM against the image";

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

    // Whether the image differs from what it was when last read, loaded, saved or written.
    bool IsImageModified() const;
    // Asks before the image is replaced while it has unsaved changes; true to go on.
    bool ConfirmDiscard();
    // Makes the image as it is now the reference the changed-byte marks compare with.
    void SetReference();
    // Opens an image file by its extension, as File Open does once a name is chosen.
    void OpenImageFile(const QString& path);
    // Reads the EEPROM into a scratch copy and compares it with the image.
    void OnVerify();
    // The menu of "EE Read" (right click or the menu key).
    std::unique_ptr<QMenu> BuildEeReadMenu();

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // Esc and Enter leave the main window open; only "EXIT" and the system Close command end it.
    void OnOK() override {}
    void OnCancel() override {}
    void OnSysCommand(uint32_t id) override;
    // A file dropped anywhere on the window opens as File Open would.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void DoDataExchange();
    void OnPortClicked(int id);
    void OnDelayChanged();
    void OnBaudChanged();
    void OnEeRead();
    void OnEeWrite();
    void OnFileOpen();
    void OnSaveAs();
    // Runs one transfer on `target` behind the transfer dialog; true when it completed.
    // `quietReadOk` keeps the read's own success box back (verify shows its own).
    bool RunTransfer(char operation, image::EepromImage& target, bool quietReadOk = false);
    void OnHexEditChanged();
    void UpdateModified();
    // Shows the bytes that differ from `reference` in the verify colour until the next edit,
    // read or load.
    void ShowVerifyMarks();
    void ShowChangeMarks();
    void PopupEeReadMenu(const QPoint& globalPos, bool fromKeyboard);
    void EndIfConfirmed();
    void OnHexEdited();
    // The image file's name as the file dialogs take it (kept as the system's bytes).
    QString CurrentImagePath() const;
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
    // The image as last read, loaded, saved or written; the marks compare with it.
    image::ImageBytes m_reference{};
    // What the last verify read from the EEPROM, while its marks are shown.
    image::EepromImage m_eepromCopy;
    bool m_showingVerify = false;
    QString m_title;  // the caption without the modified marker
};

}  // namespace app
