#pragma once

#include <QString>
#include <cstdint>

namespace platform {

// Per-user settings store (profile strings and integers by section and key), kept by QSettings
// under organisation "ZELKORLINK", application "zelkor": ~/.config/ZELKORLINK/zelkor.conf on
// Linux (honours XDG_CONFIG_HOME), the registry key ZELKORLINK\zelkor on Windows.
class Profile {
  public:
    static QString GetString(const QString& section, const QString& key, const QString& def);
    // Reads a stored number; anything that is not a 32-bit number yields def.
    static uint32_t GetInt(const QString& section, const QString& key, uint32_t def);
    static void WriteString(const QString& section, const QString& key, const QString& value);
    static void WriteInt(const QString& section, const QString& key, uint32_t value);
    // Forces pending writes to disk (QSettings writes lazily otherwise).
    static void Flush();
};

}  // namespace platform
