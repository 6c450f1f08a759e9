/*
 * Lists the serial ports the system reports and pairs each with the entry of a link directory that
 * resolves to the same device, so that a choice can be stored by a path that survives replugging.
 */
#include "link/SerialDeviceList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace devlink {

QString StableLinkFor(const QString& devicePath, const QString& byIdDir) {
    // Both sides are compared after every link is resolved; a path that does not exist resolves to
    // an empty text and so gets no stable link.
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    if (target.isEmpty()) return {};
    const QFileInfoList links = QDir(byIdDir).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        if (link.canonicalFilePath() == target) return link.absoluteFilePath();
    }
    return {};
}

std::vector<SerialDeviceChoice> PresentSerialDevices(const QString& byIdDir) {
    std::vector<SerialDeviceChoice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDeviceChoice device;
        device.systemPath = info.systemLocation();
        device.stablePath = StableLinkFor(device.systemPath, byIdDir);
        device.description = info.description();
        device.manufacturer = info.manufacturer();
        device.serialNumber = info.serialNumber();
        devices.push_back(device);
    }
    return devices;
}

}  // namespace devlink
