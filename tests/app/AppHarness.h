#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>
#include <functional>

#include "app/MainDialog.h"
#include "app/ProgrammerApp.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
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

// Empties the settings store shared by every test of this process.
inline void ClearStore() {
    QSettings s("ZELKORLINK", "zelkor");
    s.clear();
    s.sync();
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
