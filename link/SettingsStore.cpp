/*
 * Reads the port number and baud rate as text from the profile section, falling back to the
 * defaults.
 */
#include "link/SettingsStore.h"

#include "platform/Profile.h"

namespace devlink::SettingsStore {

QString PortNumber() {
    return platform::Profile::GetString(kSection, kKeyPort, kDefaultPort);
}

QString BaudRate() {
    return platform::Profile::GetString(kSection, kKeyBaud, kDefaultBaud);
}

}  // namespace devlink::SettingsStore
