#pragma once

#include <QString>

namespace storage {

// Where the window program keeps the port and baud settings (section "SETTINGS" of the
// per-user store). The command-line tool reads the same values, so that both agree.
namespace SettingsStore {

inline const QString kSection = QStringLiteral("SETTINGS");
inline const QString kKeyPort = QStringLiteral("COMNR");
inline const QString kKeyBaud = QStringLiteral("BAUDRATE");
inline const QString kDefaultPort = QStringLiteral("1");
inline const QString kDefaultBaud = QStringLiteral("9600");

// The stored port number text ("1" to "4" when the window program set it).
QString PortNumber();
// The stored baud rate as decimal text.
QString BaudRate();

}  // namespace SettingsStore

}  // namespace storage
