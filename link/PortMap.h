#pragma once

#include <QString>

namespace devlink {

// Where the port names COM1 to COM4 lead. On Windows the name is the device. Elsewhere each
// name is looked up in the settings store, section "PORTS", keys "COM1".."COM4", with USB
// adapters first and then the on-board port as defaults.
namespace PortMap {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 4;

// The device for "COMn", or an empty text when the name is not one of COM1 to COM4.
QString DeviceFor(const QString& comName);
// The device for port number n (1 to 4), or an empty text.
QString DeviceForNumber(int n);
// The default device of port number n (1 to 4), or an empty text.
QString DefaultDevice(int n);
// Maps port number n (1 to 4) to a device path in the section; other numbers and empty
// paths change nothing. Returns whether the mapping was stored. Does nothing on Windows.
bool SetDeviceForNumber(int n, const QString& device);
// Writes the section back (current or default values), so that users find it to edit; the
// application calls this at exit, before it flushes the store.
void WriteBack();

}  // namespace PortMap

}  // namespace devlink
