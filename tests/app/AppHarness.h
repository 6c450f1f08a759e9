#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "app/MainDialog.h"
#include "app/ProgrammerApp.h"
#include "platform/FileDialog.h"
#include "storage/IniFile.h"
#include "platform/MessageBox.h"
#include "storage/Profile.h"
#include "tests/support/MessageBoxRecorder.h"

namespace apptest {

// The running main dialog, found the way a user would: the window in front.
inline app::MainDialog* FrontMainDialog() {
    if (auto* d = qobject_cast<app::MainDialog*>(QApplication::activeModalWidget())) return d;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<app::MainDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Runs the program's whole life (settings, image load, main dialog, settings write) while
// `during` acts on the main dialog. `during` should end the dialog; a run that is still going
// after limitMs is ended anyway so that a fault fails the test instead of hanging it.
inline void RunProgram(app::ProgrammerApp& program, std::function<void(app::MainDialog&)> during,
                       int limitMs = 10000) {
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (app::MainDialog* d = FrontMainDialog()) d->SendSysCommand(platform::SC_CLOSE);
    });
    safety.start(limitMs);
    QTimer::singleShot(0, [during] {
        app::MainDialog* dialog = FrontMainDialog();
        if (dialog) during(*dialog);
    });
    program.InitInstance();
}

inline QString Text(app::MainDialog& d, int id) {
    return d.GetDlgItemText(id);
}

// The settings file as it is on disk now (empty when there is none).
inline storage::IniFile ReadStore() {
    QFile f(storage::Profile::FilePath());
    return storage::IniFile(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

// Puts text in the settings file's place, as a user editing it would.
inline void WriteStoreText(const QByteArray& text) {
    const QString path = storage::Profile::FilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

// Empties the settings store shared by every test of this process, on disk and in memory.
inline void ClearStore() {
    const QString path = storage::Profile::FilePath();
    if (QFileInfo(path).isDir()) QDir(path).removeRecursively();
    QFile::remove(path);
    storage::Profile::Load();
}

using MessageBoxRecorder = testsupport::MessageBoxRecorder;

// Answers the file dialogs with the given paths in turn (empty = Cancel).
struct FileDialogScript {
    std::vector<QString> answers;
    std::vector<platform::FileDialogRequest> requests;
    platform::FileDialogHandler previous;
    explicit FileDialogScript(std::vector<QString> a) : answers(std::move(a)) {
        previous = platform::FileDialog::SetHandler([this](const platform::FileDialogRequest& r) {
            requests.push_back(r);
            if (answers.empty()) return QString();
            QString next = answers.front();
            answers.erase(answers.begin());
            return next;
        });
    }
    ~FileDialogScript() { platform::FileDialog::SetHandler(previous); }
};

}  // namespace apptest
