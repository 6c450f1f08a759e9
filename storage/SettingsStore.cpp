/*
 * Reads the port and baud settings from the per-user profile, with the defaults when a setting is
 * unset.
 */
#include "storage/SettingsStore.h"

#include "storage/Profile.h"

namespace storage::SettingsStore {

QString PortNumber() {
    return storage::Profile::GetString(kSection, kKeyPort, kDefaultPort);
}

QString BaudRate() {
    return storage::Profile::GetString(kSection, kKeyBaud, kDefaultBaud);
}

}  // namespace storage::SettingsStore
