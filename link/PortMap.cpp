#include "link/PortMap.h"

#include <mutex>

#include "platform/Profile.h"

namespace devlink::PortMap {

namespace {
constexpr const char* kSection = "PORTS";
constexpr const char* kDefaults[] = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS0"};

// The worker thread resolves its port while the interface thread is idle in the modal
// transfer dialog; the lock keeps two lookups from meeting inside the settings object.
std::mutex& StoreLock() {
    static std::mutex lock;
    return lock;
}

QString Key(int n) {
    return QStringLiteral("COM%1").arg(n);
}
}  // namespace

QString DefaultDevice(int n) {
    if (n < kFirstPort || n > kLastPort) return {};
    return QString::fromLatin1(kDefaults[n - kFirstPort]);
}

QString DeviceForNumber(int n) {
    if (n < kFirstPort || n > kLastPort) return {};
#ifdef Q_OS_WIN
    return Key(n);
#else
    std::lock_guard<std::mutex> guard(StoreLock());
    return platform::Profile::GetString(kSection, Key(n), DefaultDevice(n));
#endif
}

QString DeviceFor(const QString& comName) {
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        if (comName == Key(n)) return DeviceForNumber(n);
    }
    return {};
}

void WriteBack() {
#ifndef Q_OS_WIN
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        QString device = DeviceForNumber(n);
        std::lock_guard<std::mutex> guard(StoreLock());
        platform::Profile::WriteString(kSection, Key(n), device);
    }
#endif
}

}  // namespace devlink::PortMap
