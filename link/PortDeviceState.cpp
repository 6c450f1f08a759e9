#include "link/PortDeviceState.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <errno.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace devlink {

PortDeviceState ProbePortDevice(const QString& path) {
    PortDeviceState state;
#ifdef Q_OS_WIN
    // COMn names are devices of the system; there is nothing to look at beforehand.
    state.access = path.isEmpty() ? PortDeviceState::Missing : PortDeviceState::Present;
#else
    if (path.isEmpty()) return state;
    const QByteArray native = path.toLocal8Bit();
    struct stat info {};
    if (stat(native.constData(), &info) != 0) {
        // A folder on the way that this user may not enter hides the device rather than
        // proving it absent.
        state.access = errno == EACCES ? PortDeviceState::NoAccess : PortDeviceState::Missing;
        return state;
    }
    if (access(native.constData(), R_OK | W_OK) == 0) {
        state.access = PortDeviceState::Present;
        return state;
    }
    state.access = PortDeviceState::NoAccess;
    constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
    if ((info.st_mode & kGroupReadWrite) == kGroupReadWrite) {
        if (const struct group* owner = getgrgid(info.st_gid))
            state.group = QString::fromLocal8Bit(owner->gr_name);
    }
#endif
    return state;
}

}  // namespace devlink
