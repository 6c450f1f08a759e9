#pragma once

#include <QString>

namespace devlink {

// Whether the device a port name leads to can be used by this user right now, so that the
// window can say why a port will not open before a transfer fails on it.
struct PortDeviceState {
    enum Access {
        Present,   // exists and this user may open it for reading and writing
        Missing,   // nothing at that path (adapter unplugged, wrong path)
        NoAccess,  // exists (or cannot even be looked at) but this user may not open it
    };
    Access access = Missing;
    // With NoAccess: the group owning the device when its members may read and write it
    // (usually "dialout"), i.e. the membership that would grant access; empty otherwise.
    QString group;
};

// Looks at the path as this process's user sees it (symbolic links followed). Never opens the
// device, so it neither disturbs a transfer nor resets an adapter.
PortDeviceState ProbePortDevice(const QString& path);

}  // namespace devlink
