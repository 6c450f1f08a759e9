#include "platform/OpenTarget.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <map>

namespace platform {

namespace {

const char* const kHtmlType = "text/html";
const char* const kDefaultsGroup = "Default Applications";
const char* const kEntryGroup = "Desktop Entry";
// Association and desktop entry files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxKeyFileBytes = 1 << 20;

// A directory from an XDG variable; unset, empty or relative values give the default.
QString XdgHome(const char* variable, const QString& fallbackUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

QStringList XdgDirs(const char* variable, const QString& fallback) {
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) value = fallback;
    QStringList dirs;
    for (const QString& dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) dirs << QDir::cleanPath(dir);
    return dirs;
}

QStringList DataDirs() {
    QStringList dirs{XdgHome("XDG_DATA_HOME", QStringLiteral(".local/share"))};
    dirs << XdgDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    return dirs;
}

// The association lists in the order they are consulted: the user's before the system's, and in
// each place the current desktop's own list before the common one.
QStringList MimeAppsLists() {
    QStringList places{XdgHome("XDG_CONFIG_HOME", QStringLiteral(".config"))};
    places << XdgDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString& data : DataDirs()) places << data + QStringLiteral("/applications");

    QStringList desktops;
    for (const QString& d :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << d.toLower();

    QStringList lists;
    for (const QString& place : places) {
        for (const QString& d : desktops) lists << place + QLatin1Char('/') + d + "-mimeapps.list";
        lists << place + QStringLiteral("/mimeapps.list");
    }
    return lists;
}

// A key value as stored: "\s", "\n", "\t", "\r" and "\\" stand for their characters.
QString UnescapeValue(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\') || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
            case 's':
                out += QLatin1Char(' ');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            default:  // not ours to interpret (the Exec quoting rules use it)
                out += QLatin1Char('\\');
                out += next;
                break;
        }
    }
    return out;
}

// The keys of one group of a key file (association list or desktop entry), values unescaped;
// the first occurrence of a key counts. Empty when the file cannot be read.
std::map<QString, QString> ReadGroup(const QString& path, const QString& group) {
    std::map<QString, QString> keys;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return keys;
    const QByteArray bytes = file.read(kMaxKeyFileBytes);
    bool inGroup = false;
    for (const QString& rawLine : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || eq <= 0) continue;
        keys.emplace(line.left(eq).trimmed(), UnescapeValue(line.mid(eq + 1).trimmed()));
    }
    return keys;
}

// The Exec line of an installed, visible desktop entry with this id.
std::optional<QString> EntryCommand(const QString& id) {
    if (id.isEmpty() || id.contains(QLatin1Char('/'))) return std::nullopt;
    for (const QString& data : DataDirs()) {
        const QString path = data + QStringLiteral("/applications/") + id;
        if (!QFileInfo(path).isFile()) continue;
        // The first entry found for an id hides those further down the list.
        const auto keys = ReadGroup(path, QLatin1String(kEntryGroup));
        auto hidden = keys.find(QStringLiteral("Hidden"));
        if (hidden != keys.end() && hidden->second == QLatin1String("true")) return std::nullopt;
        auto exec = keys.find(QStringLiteral("Exec"));
        if (exec == keys.end()) return std::nullopt;
        return exec->second;
    }
    return std::nullopt;
}

// Splits an Exec line into arguments: blanks separate them, double quotes group, and inside
// quotes a backslash takes the next of " ` $ \ literally.
std::optional<QStringList> SplitExec(const QString& exec) {
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArg) args << current;
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArg = true;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inArg) args << current;
    return args;
}

// Runs a program directly, with the outcome in the numbers a Windows program start gives.
int StartProgram(const QStringList& argv) {
    const QString& program = argv.front();
    QString path;
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        if (!info.exists())
            return QFileInfo(info.absolutePath()).isDir() ? ERROR_FILE_NOT_FOUND
                                                          : ERROR_PATH_NOT_FOUND;
        if (!info.isFile() || !info.isExecutable()) return SE_ERR_ACCESSDENIED;
        path = info.absoluteFilePath();
    } else {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) return ERROR_FILE_NOT_FOUND;
    }
    if (!QProcess::startDetached(path, argv.mid(1))) return ERROR_BAD_FORMAT;
    return kOpenSucceeded;
}

}  // namespace

std::optional<QString> DefaultHtmlCommand() {
    for (const QString& list : MimeAppsLists()) {
        const auto defaults = ReadGroup(list, QLatin1String(kDefaultsGroup));
        auto it = defaults.find(QLatin1String(kHtmlType));
        if (it == defaults.end()) continue;
        // The first installed application of the first list that names one wins.
        for (const QString& id : it->second.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (auto command = EntryCommand(id.trimmed())) return command;
    }
    return std::nullopt;
}

std::optional<QStringList> ExecArguments(const QString& exec, const QString& target) {
    const std::optional<QStringList> split = SplitExec(exec);
    if (!split || split->isEmpty()) return std::nullopt;

    QStringList args;
    bool targetPlaced = false;
    for (const QString& arg : *split) {
        QString out;
        bool gotTarget = false;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != QLatin1Char('%') || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            const char16_t code = arg[++i].unicode();
            if (code == u'%') {
                out += QLatin1Char('%');
            } else if (code == u'u' || code == u'U' || code == u'f' || code == u'F') {
                // One target, so only the first file or URL code takes it.
                if (!targetPlaced) {
                    out += target;
                    targetPlaced = gotTarget = true;
                }
            }
            // Any other code (icon, name, entry path, deprecated ones) is dropped.
        }
        // The program itself must be named by the line, never by the target.
        if (args.isEmpty() && gotTarget) return std::nullopt;
        // An argument that consisted of dropped codes disappears altogether.
        if (out.isEmpty() && !arg.isEmpty() && !gotTarget) continue;
        args << out;
    }
    if (args.isEmpty() || args.front().isEmpty()) return std::nullopt;
    if (!targetPlaced) args << target;

    // Measured as the one line a Windows program start would be handed.
    if (args.join(QLatin1Char(' ')).toUtf8().size() + 1 > kMaxCommandLine) return std::nullopt;
    return args;
}

int OpenTarget(const QString& target, int /*showCommand*/) {
    const QUrl url = QUrl::fromUserInput(target);
    if (url.isValid() && QDesktopServices::openUrl(url)) return kOpenSucceeded;
    const int shellResult = SE_ERR_NOASSOC;

    const std::optional<QString> command = DefaultHtmlCommand();
    if (!command) return shellResult;
    const std::optional<QStringList> argv = ExecArguments(*command, target);
    if (!argv) return shellResult;
    return StartProgram(*argv);
}

}  // namespace platform
