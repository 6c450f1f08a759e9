#pragma once

#include <QMainWindow>
#include <memory>

#include "hexedit/HexEditorView.h"
#include "hexview/FileBuffer.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QTimer;

namespace hexview {

// The viewer's main window: a hex editor view as its central widget, showing one file
// read-only, with File > Open and File > Quit. The editor's Go To, Find and Ctrl+Home/End work
// here too; the status bar shows where the caret is and how much is selected.
class HexViewWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "ZELKOR Hex Viewer";
    // Shown in the view while no file is open.
    static constexpr const char* kEmptyHint = "File > Open or drop a file here";

    HexViewWindow();
    ~HexViewWindow() override;

    // False when the view could not be created; the window is of no use then.
    bool IsReady() const { return view_ != nullptr; }
    // Shows path; on failure keeps what was shown and returns false with a message in *error.
    bool OpenFile(const QString& path, QString* error);
    // Asks for a file and shows it; a file that cannot be shown is reported in a message box.
    void OnFileOpen();

    hexedit::HexEditorView* View() const { return view_; }
    const FileBuffer* File() const { return file_.get(); }
    QAction* OpenAction() const { return openAction_; }
    QAction* QuitAction() const { return quitAction_; }
    // The status line: size, that nothing is written, and whether the file changed on disk.
    QString StatusText() const;
    // Looks whether the file shown changed on disk and, if so, shows it as it is now. Runs on a
    // timer and whenever the window becomes active.
    void CheckFile();
    // The hint over the empty view; hidden once a file is shown.
    QLabel* EmptyHint() const { return hint_; }

    // The caret's offset and the selection's length, as the status bar shows them.
    QString PositionText() const;

  protected:
    bool event(QEvent* e) override;
    // A file dropped on the window is opened as by File > Open.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void OpenOrSay(const QString& path);
    void CreateView();
    void ConfigureControl();
    // Shows file from topRow on (clamped to the rows it has).
    void ShowFile(std::unique_ptr<FileBuffer> file, uint32_t topRow = 0);
    void ReloadChangedFile();
    void UpdatePosition();

    hexedit::HexEditorView* view_ = nullptr;  // owned as the central widget
    std::unique_ptr<FileBuffer> file_;
    QAction* openAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* fileCheck_ = nullptr;
    QString notice_;          // what happened to the file since it was opened, for the status line
    QLabel* hint_ = nullptr;  // a child of the view
    QLabel* position_ = nullptr;
};

}  // namespace hexview
