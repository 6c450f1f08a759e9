/*
 * Maps the names COM1 to COM4 to serial device paths. On Windows the name itself is used;
 * elsewhere the settings section is read with a built-in default for each number. WriteBack writes
 * every key back so that the section holds all four entries.
 */
#include "link/PortMap.h"

#include "storage/Profile.h"

namespace devlink::PortMap {

namespace {
constexpr const char* kSection = "PORTS";
// One default per port number, indexed by n - kFirstPort.
constexpr const char* kDefaults[] = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS0"};

QString Key(int n) {
    return QStringLiteral("COM%1").arg(n);
}
}  // namespace

QString DefaultDevice(int n) {
    // The range check keeps the index inside kDefaults.
    if (n < kFirstPort || n > kLastPort) return {};
    return QString::fromLatin1(kDefaults[n - kFirstPort]);
}

QString DeviceForNumber(int n) {
    if (n < kFirstPort || n > kLastPort) return {};
#ifdef Q_OS_WIN
    return Key(n);
#else
    // DefaultDevice(n) is passed as the fallback value for this key.
    return storage::Profile::GetString(kSection, Key(n), DefaultDevice(n));
#endif
}

QString DeviceFor(const QString& comName) {
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        // An exact comparison, so "com1" or "COM01" gives an empty text.
        if (comName == Key(n)) return DeviceForNumber(n);
    }
    return {};
}

bool SetDeviceForNumber(int n, const QString& device) {
#ifdef Q_OS_WIN
    (void)n;
    (void)device;
    return false;
#else
    // The path is trimmed before it is stored; a path of only blanks is refused.
    if (n < kFirstPort || n > kLastPort || device.trimmed().isEmpty()) return false;
    storage::Profile::WriteString(kSection, Key(n), device.trimmed());
    return true;
#endif
}

void WriteBack() {
#ifndef Q_OS_WIN
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        // Reads through DeviceForNumber, so keys that were never set are written with their
        // defaults.
        QString device = DeviceForNumber(n);
        storage::Profile::WriteString(kSection, Key(n), device);
    }
#endif
}

}  // namespace devlink::PortMap
