#include "storage/Profile.h"

#include <QCoreApplication>
#include <cstdio>
#include <mutex>
#include <optional>

#ifdef _WIN32
#include <QSettings>
#else
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "storage/IniFile.h"
#include "storage/SafeFile.h"
#endif

namespace storage {

namespace {

constexpr const char* kOrganisation = "ZELKORLINK";
constexpr const char* kApplication = "zelkor";

// Messages start with the name of the program that says them (zelkor, zelkor-cli, ...).
QByteArray ProgramName() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QByteArray(kApplication) : name.toLocal8Bit();
}

// Numbers are stored as decimal text; a value that is no 32-bit number is as good as absent.
uint32_t ToInt(const QString& text, uint32_t def) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return def;
    return static_cast<uint32_t>(n);
}

#ifdef _WIN32

// The registry holds every value as it was written, so Qt's own store serves.
struct Backend {
    QSettings settings{QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication};
    void Load() { settings.sync(); }
    std::optional<QString> Value(const QString& section, const QString& key) {
        const QVariant v = settings.value(section + u'/' + key);
        if (!v.isValid()) return std::nullopt;
        return v.toString();
    }
    void SetValue(const QString& section, const QString& key, const QString& value) {
        settings.setValue(section + u'/' + key, value);
    }
    void Flush() { settings.sync(); }
    QString Path() const { return settings.fileName(); }
};

#else

struct Backend {
    IniFile ini;
    bool refused = false;  // the file was not read, so it must not be replaced either

    QString Path() const {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
               QLatin1String(kOrganisation) + u'/' + QLatin1String(kApplication) + ".conf";
    }

    void Load() {
        ini = IniFile();
        refused = false;
        const QString path = Path();
        const FileRead file = ReadRegularFile(path, Profile::kMaxFileSize);
        if (file.outcome == ReadOutcome::Ok) {
            ini = IniFile(file.bytes);
        } else if (file.outcome != ReadOutcome::Missing) {
            refused = true;
            std::fprintf(stderr, "%s: settings file %s not used (%s); starting with the defaults\n",
                         ProgramName().constData(), qPrintable(path), qPrintable(file.reason));
        }
    }
    std::optional<QString> Value(const QString& section, const QString& key) const {
        return ini.Value(section, key);
    }
    void SetValue(const QString& section, const QString& key, const QString& value) {
        ini.SetValue(section, key, value);
    }
    void Flush() {
        if (refused) return;
        const QString path = Path();
        QString reason;
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            reason = QStringLiteral("Can't create the folder");
        } else if (WriteFileAtomically(path, ini.Text(), &reason)) {
            return;
        }
        std::fprintf(stderr, "%s: can't save the settings to %s: %s\n", ProgramName().constData(),
                     qPrintable(path), qPrintable(reason));
    }
};

#endif

// One store for the process. Besides the interface thread, a transfer's worker thread looks up
// its port device here, so every access holds the lock.
struct LockedStore {
    std::unique_lock<std::mutex> lock;
    Backend& backend;
    Backend* operator->() { return &backend; }
};

LockedStore Store(bool reload = false) {
    static std::mutex mutex;
    static Backend backend;
    static bool loaded = false;
    std::unique_lock<std::mutex> lock(mutex);
    if (reload || !loaded) {
        backend.Load();
        loaded = true;
    }
    return {std::move(lock), backend};
}

}  // namespace

void Profile::Load() {
    Store(/*reload=*/true);
}

QString Profile::GetString(const QString& section, const QString& key, const QString& def) {
    return Store()->Value(section, key).value_or(def);
}

uint32_t Profile::GetInt(const QString& section, const QString& key, uint32_t def) {
    const std::optional<QString> text = Store()->Value(section, key);
    return text ? ToInt(*text, def) : def;
}

void Profile::WriteString(const QString& section, const QString& key, const QString& value) {
    Store()->SetValue(section, key, value);
}

void Profile::WriteInt(const QString& section, const QString& key, uint32_t value) {
    Store()->SetValue(section, key, QString::number(value));
}

void Profile::Flush() {
    Store()->Flush();
}

QString Profile::FilePath() {
    return Store()->Path();
}

}  // namespace storage
