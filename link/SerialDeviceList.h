#pragma once

#include <QString>
#include <vector>

namespace devlink {

// One serial device present on the machine, as the port menu and the command line list it.
struct SerialDeviceChoice {
    QString systemPath;  // e.g. /dev/ttyUSB0
    QString stablePath;  // its /dev/serial/by-id/... link, which survives replugging; may be empty
    QString description;
    QString manufacturer;
    QString serialNumber;

    // The path a mapping should store: the stable one when there is one.
    QString MappingPath() const { return stablePath.isEmpty() ? systemPath : stablePath; }
};

// Where the system keeps a link per serial device named after the device itself.
inline constexpr const char* kSerialByIdDir = "/dev/serial/by-id";

// The entry of byIdDir that leads to devicePath (its absolute path), or an empty text.
QString StableLinkFor(const QString& devicePath, const QString& byIdDir);

// The serial devices the system reports now, each with the link in byIdDir that leads to it.
std::vector<SerialDeviceChoice> PresentSerialDevices(
    const QString& byIdDir = QString::fromLatin1(kSerialByIdDir));

}  // namespace devlink
