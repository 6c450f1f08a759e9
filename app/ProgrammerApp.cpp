#include "app/ProgrammerApp.h"

#include <QFile>
#include <QString>

#include "app/MainDialog.h"
#include "hexedit/CHexEditBase.h"
#include "image/RawImageFile.h"
#include "link/PortMap.h"
#include "storage/Profile.h"
#include "storage/SettingsStore.h"

namespace app {

namespace {
ProgrammerApp* g_app = nullptr;

const QString& kSection = storage::SettingsStore::kSection;
const QString& kKeyPort = storage::SettingsStore::kKeyPort;
const QString& kKeyBaud = storage::SettingsStore::kKeyBaud;
const QString kKeyFile = QStringLiteral("FILENAME");
const QString kKeyDelay = QStringLiteral("BLOCKDELAY");
}  // namespace

ProgrammerApp* TheApp() {
    return g_app;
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
