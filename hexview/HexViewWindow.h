#pragma once

#include <QMainWindow>
#include <memory>

#include "hexview/FileBuffer.h"

class QAction;
class QLabel;

namespace hexedit {
class CHexEditBaseView;
}

namespace hexview {

// The viewer's main window: a hex editor view as its central widget, showing one file
// read-only, with File > Open and File > Quit.
class HexViewWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "ZELKOR Hex Viewer";

    HexViewWindow();
    ~HexViewWindow() override;

    // False when the view could not be created; the window is of no use then.
    bool IsReady() const { return view_ != nullptr; }
    // Shows path; on failure keeps what was shown and returns false with a message in *error.
    bool OpenFile(const QString& path, QString* error);
    // Asks for a file and shows it; a file that cannot be shown is reported in a message box.
    void OnFileOpen();

    hexedit::CHexEditBaseView* View() const { return view_; }
    const FileBuffer* File() const { return file_.get(); }
    QAction* OpenAction() const { return openAction_; }
    QAction* QuitAction() const { return quitAction_; }
    // The status line: size, and that nothing is written.
    QString StatusText() const;

  protected:
    // A file dropped on the window is shown as File > Open would show it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void OpenOrSay(const QString& path);
    void CreateView();
    void ConfigureControl();
    void ShowFile(std::unique_ptr<FileBuffer> file);

    hexedit::CHexEditBaseView* view_ = nullptr;  // owned as the central widget
    std::unique_ptr<FileBuffer> file_;
    QAction* openAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace hexview
