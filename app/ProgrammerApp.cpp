#include "app/ProgrammerApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include "app/MainDialog.h"
#include "hexedit/CHexEditBase.h"
#include "image/RawImageFile.h"
#include "link/PortMap.h"
#include "link/WorkerFlags.h"
#include "storage/Profile.h"
#include "storage/SettingsStore.h"

namespace app {

namespace {
ProgrammerApp* g_app = nullptr;

// How often, and how long at most, a quit waits for a cancelled transfer to end.
constexpr int kQuitPollMs = 50;
constexpr int kQuitWaitLimitMs = 5000;

const QString& kSection = storage::SettingsStore::kSection;
const QString& kKeyPort = storage::SettingsStore::kKeyPort;
const QString& kKeyBaud = storage::SettingsStore::kKeyBaud;
const QString kKeyFile = QStringLiteral("FILENAME");
const QString kKeyDelay = QStringLiteral("BLOCKDELAY");
}  // namespace

ProgrammerApp* TheApp() {
    return g_app;
}

void QuitAsOnExit() {
    devlink::WorkerFlags& flags = devlink::TheWorkerFlags();
    flags.cancelRequested.store(1, std::memory_order_release);
    const QDeadlineTimer deadline(kQuitWaitLimitMs);
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, &flags] {
        if (flags.workerRunning.load(std::memory_order_acquire) && !deadline.hasExpired()) return;
        poll->stop();
        poll->deleteLater();
        // Leaves every event loop: message boxes, the transfer dialog, the main dialog.
        QCoreApplication::exit(0);
    });
    poll->start(kQuitPollMs);
}

ProgrammerApp::ProgrammerApp() {
    g_app = this;
}

ProgrammerApp::~ProgrammerApp() {
    if (g_app == this) g_app = nullptr;
}

void ProgrammerApp::ReadSettings() {
    using storage::Profile;
    Profile::Load();
    settings.portNumber = storage::SettingsStore::PortNumber().toStdString();
    settings.baudRate = storage::SettingsStore::BaudRate().toStdString();
    settings.imagePath =
        QFile::encodeName(Profile::GetString(kSection, kKeyFile, "")).toStdString();
    settings.blockDelay = Profile::GetInt(kSection, kKeyDelay, 0);
}

void ProgrammerApp::WriteSettings() {
    using storage::Profile;
    Profile::WriteString(kSection, kKeyPort, QString::fromStdString(settings.portNumber));
    Profile::WriteString(kSection, kKeyBaud, QString::fromStdString(settings.baudRate));
    Profile::WriteString(kSection, kKeyFile,
                         QFile::decodeName(QByteArray::fromStdString(settings.imagePath)));
    Profile::WriteInt(kSection, kKeyDelay, settings.blockDelay);
    // The port map goes back too, so that users find the section to edit.
    devlink::PortMap::WriteBack();
    Profile::Flush();
}

bool ProgrammerApp::InitInstance() {
    // Control hosting, the 3-D look and clipboard initialisation are Qt's own business.
    hexedit::CHexEditBase::RegisterWindowClasses();
    // The program takes no command-line arguments; any given are ignored.
    ReadSettings();
    image.loadStatus =
        LoadImageFile(QFile::decodeName(QByteArray::fromStdString(settings.imagePath)), image);
    {
        MainDialog dialog(*this);
        dialog.DoModal();
    }
    WriteSettings();
    return false;
}

}  // namespace app
