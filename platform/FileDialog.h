#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QWidget;

namespace platform {

constexpr uint32_t OFN_READONLY = 0x0001;
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x0002;
constexpr uint32_t OFN_HIDEREADONLY = 0x0004;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x0800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;

// What a file dialog was asked to show (handed to a test handler as it is).
struct FileDialogRequest {
    bool open = true;
    QString defaultExtension;
    QString fileName;
    uint32_t flags = 0;
    QStringList nameFilters;  // in Qt's form, first entry selected
    QWidget* owner = nullptr;
    QString folder;  // where browsing starts; empty: the working folder
};

// Returns the chosen path, empty for Cancel.
using FileDialogHandler = std::function<QString(const FileDialogRequest& request)>;

// The chosen path and the name filter that was selected when it was chosen.
struct FileDialogChoice {
    QString path;
    QString nameFilter;
};
using FileDialogChoiceHandler = std::function<FileDialogChoice(const FileDialogRequest& request)>;

// The common open/save dialog: built with a Win32 filter text ("Bin Files (*.bin)|*.bin|All
// Files (*.*)|*.*||"), run modally, and asked for the chosen path afterwards. Browsing never opens
// a file, and with OFN_PATHMUSTEXIST a save keeps the user in the dialog until the folder exists.
class FileDialog {
  public:
    FileDialog(bool open, const QString& defaultExtension, const QString& fileName, uint32_t flags,
               const QString& filter, QWidget* owner = nullptr);

    // IDOK when a file was chosen, IDCANCEL otherwise.
    int DoModal();
    // The chosen path; empty after Cancel.
    QString GetPathName() const { return path_; }
    // The name filter selected when the file was chosen, in Qt's form ("Bin Files (*.bin)").
    QString GetSelectedFilter() const { return filter_; }

    const FileDialogRequest& Request() const { return request_; }

    // Starts browsing in the folder of currentFile when that folder exists, else in the folder
    // of the last file chosen in this run (if any).
    void StartIn(const QString& currentFile);
    // The folder of the last file chosen through any file dialog of this run; empty before.
    static QString LastFolder();

    // Pairs of "description|patterns|" become Qt name filters. Windows' "*.*" means every
    // file, so it becomes "*"; several patterns (";"-separated) become a space-separated list.
    static QStringList ConvertFilter(const QString& filter);

    // Replaces the dialog (tests); an empty handler restores the real one. Returns the previous.
    static FileDialogHandler SetHandler(FileDialogHandler handler);
    // The same, for tests that choose a filter too; it comes before a SetHandler handler.
    static FileDialogChoiceHandler SetChoiceHandler(FileDialogChoiceHandler handler);

  private:
    FileDialogRequest request_;
    QString path_;
    QString filter_;
};

// Qt's own file dialogs keep their history in a settings file of their own outside the
// program's; this keeps that state in memory. Safe to call more than once; call it before the
// first Qt file dialog of the process is made.
void KeepToolkitSettingsOut();

}  // namespace platform
