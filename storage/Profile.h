#pragma once

#include <QString>
#include <cstdint>

namespace storage {

// Per-user settings store (profile strings and integers by section and key). Elsewhere than on
// Windows it is the file ZELKORLINK/zelkor.conf in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), kept in memory between Load and Flush; on Windows the
// registry key ZELKORLINK\zelkor.
//
// The file is read only when it is a regular file of at most kMaxFileSize bytes. Anything else
// (a FIFO, a folder, a huge file) is never read: the store starts empty, says why in one line on
// standard error, and Flush leaves that file as it is.
class Profile {
  public:
    static constexpr qint64 kMaxFileSize = 1 << 20;

    // Reads the store afresh, dropping what was not flushed; the application calls it once at
    // start. Any other access reads the store first if nobody has.
    static void Load();
    static QString GetString(const QString& section, const QString& key, const QString& def);
    // Reads a stored number; anything that is not a 32-bit number yields def.
    static uint32_t GetInt(const QString& section, const QString& key, uint32_t def);
    static void WriteString(const QString& section, const QString& key, const QString& value);
    static void WriteInt(const QString& section, const QString& key, uint32_t value);
    // Writes the store to disk, replacing the file atomically; a failure is said on standard
    // error. Does nothing when the file was refused at load.
    static void Flush();
    // Where the store lives (the file, or the registry key on Windows).
    static QString FilePath();
};

}  // namespace storage
