#include "platform/FileDialog.h"

#include "platform/FrontWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"
#include "platform/NameOnlyIconProvider.h"

namespace platform {

namespace {

FileDialogHandler& Handler() {
    static FileDialogHandler handler;
    return handler;
}

QString& Remembered() {
    static QString folder;
    return folder;
}

// Where Qt's file dialogs would keep their own settings file: a path under which no file can
// be made, so that nothing is ever written there.
constexpr const char* kNowhere = "/dev/null";

FileDialogChoiceHandler& ChoiceHandler() {
    static FileDialogChoiceHandler handler;
    return handler;
}

constexpr const char* kMissingFolderText =
    "%1\nThe folder does not exist.\nCheck the path and try again.";

// Qt's widget dialog, on every platform, so that the rules below always hold: browsing never
// opens a file, and a save keeps the user in the dialog until the folder typed exists.
class FileChooser : public QFileDialog {
  public:
    explicit FileChooser(const FileDialogRequest& r) : QFileDialog(r.owner), request_(r) {
        KeepToolkitSettingsOut();
        setOption(QFileDialog::DontUseNativeDialog, true);
        setIconProvider(&icons_);
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (!request_.open && (request_.flags & OFN_PATHMUSTEXIST) && !files.isEmpty()) {
            const QFileInfo info(files.first());
            if (!info.isDir() && !info.absoluteDir().exists()) {
                MessageBox(this, QString::fromLatin1(kMissingFolderText).arg(info.absolutePath()),
                           windowTitle(), MB_ICONEXCLAMATION);
                return;
            }
        }
        QFileDialog::accept();
    }

  private:
    FileDialogRequest request_;
    NameOnlyIconProvider icons_;
};

FileDialogChoice RunQtDialog(const FileDialogRequest& r) {
    FileChooser dialog(r);
    dialog.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (r.open)
        dialog.setFileMode((r.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    if (!r.open && !(r.flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // No suffix is added unless one was asked for.
    if (!r.defaultExtension.isEmpty()) dialog.setDefaultSuffix(r.defaultExtension);
    if (!r.nameFilters.isEmpty()) {
        dialog.setNameFilters(r.nameFilters);
        dialog.selectNameFilter(r.nameFilters.first());
    }
    if (!r.folder.isEmpty()) dialog.setDirectory(r.folder);
    if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return {};
    return {files.first(), dialog.selectedNameFilter()};
}

}  // namespace

FileDialog::FileDialog(bool open, const QString& defaultExtension, const QString& fileName,
                       uint32_t flags, const QString& filter, QWidget* owner) {
    request_.open = open;
    request_.defaultExtension = defaultExtension;
    request_.fileName = fileName;
    request_.flags = flags;
    request_.nameFilters = ConvertFilter(filter);
    request_.owner = owner;
}

int FileDialog::DoModal() {
    FileDialogRequest r = request_;
    // Without an explicit owner the dialog belongs to the window in front.
    if (!r.owner) r.owner = FrontWindow();
    FileDialogChoice choice;
    if (ChoiceHandler())
        choice = ChoiceHandler()(r);
    else if (Handler())
        choice = {Handler()(r), r.nameFilters.value(0)};
    else
        choice = RunQtDialog(r);
    path_ = choice.path;
    filter_ = path_.isEmpty() ? QString() : choice.nameFilter;
    if (path_.isEmpty()) return IDCANCEL;
    Remembered() = QFileInfo(path_).absolutePath();
    return IDOK;
}

void FileDialog::StartIn(const QString& currentFile) {
    const QFileInfo file(currentFile);
    if (!currentFile.isEmpty() && file.absoluteDir().exists()) {
        request_.folder = file.absolutePath();
        return;
    }
    request_.folder = Remembered();
}

QString FileDialog::LastFolder() {
    return Remembered();
}

void KeepToolkitSettingsOut() {
#ifndef Q_OS_WIN
    static const bool done = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromLatin1(kNowhere));
        return true;
    }();
    (void)done;
#endif
}

QStringList FileDialog::ConvertFilter(const QString& filter) {
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // An empty description or pattern ends the list, as the double separator does.
        if (description.isEmpty() || parts[i + 1].trimmed().isEmpty()) break;
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
        }
        if (patterns.isEmpty()) continue;
        const QString list = patterns.join(QLatin1Char(' '));
        // Qt takes the patterns from the description's trailing parentheses: replace the ones
        // written for Windows by the converted list.
        QString name = description;
        static const QRegularExpression trailing(QStringLiteral("\\s*\\([^()]*\\)$"));
        name.remove(trailing);
        result << QStringLiteral("%1 (%2)").arg(name, list);
    }
    return result;
}

FileDialogHandler FileDialog::SetHandler(FileDialogHandler handler) {
    FileDialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

FileDialogChoiceHandler FileDialog::SetChoiceHandler(FileDialogChoiceHandler handler) {
    FileDialogChoiceHandler previous = std::move(ChoiceHandler());
    ChoiceHandler() = std::move(handler);
    return previous;
}

}  // namespace platform
