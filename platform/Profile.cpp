/*
 * Reads and writes per-user settings through one process-wide QSettings. Every call goes through
 * Store, which holds a mutex for as long as the returned value lives; for a call written as
 * Store()->..., that is to the end of the statement. A section and key are joined with a slash, so
 * each section becomes a QSettings group.
 */
#include "platform/Profile.h"

#include <QSettings>
#include <mutex>

namespace platform {

namespace {
constexpr const char* kOrganisation = "ZELKORLINK";
constexpr const char* kApplication = "zelkor";

// One store for the process. Besides the interface thread, a transfer's worker thread looks up
// its port device here, so every access holds the lock.
struct LockedStore {
    std::unique_lock<std::mutex> lock;
    QSettings& settings;
    QSettings* operator->() { return &settings; }
};

// The statics are built on the first call. The lock travels inside the returned value, so the
// settings are never reached without it.
LockedStore Store() {
    static std::mutex mutex;
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                              kApplication);
    return {std::unique_lock<std::mutex>(mutex), settings};
}

QString Path(const QString& section, const QString& key) {
    return section + "/" + key;
}
}  // namespace

QString Profile::GetString(const QString& section, const QString& key, const QString& def) {
    QVariant v = Store()->value(Path(section, key));
    if (!v.isValid()) return def;
    return v.toString();
}

// Text is trimmed and parsed as a 64-bit number before the range check. A stored " 42 " gives 42.
// -1 passes the check and comes back as 4294967295. 5000000000 or non-numeric text yields def.
uint32_t Profile::GetInt(const QString& section, const QString& key, uint32_t def) {
    QVariant v = Store()->value(Path(section, key));
    if (!v.isValid()) return def;
    bool ok = false;
    qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return def;
    return static_cast<uint32_t>(n);
}

void Profile::WriteString(const QString& section, const QString& key, const QString& value) {
    Store()->setValue(Path(section, key), value);
}

void Profile::WriteInt(const QString& section, const QString& key, uint32_t value) {
    // Widened to 64 bits so values above INT32_MAX are written as the same positive number.
    Store()->setValue(Path(section, key), static_cast<qlonglong>(value));
}

void Profile::Flush() {
    Store()->sync();
}

}  // namespace platform
