#include "platform/DesktopEntry.h"

#include <QUrl>

namespace platform {

namespace {

const char* const kDefaultsGroup = "Default Applications";
const char* const kApplicationType = "Application";

bool IsExecBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// Characters that a backslash makes literal inside a quoted Exec argument.
bool IsExecQuotable(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
           c == QLatin1Char('\\');
}

// One argument of a split Exec line with its field codes expanded. gotTarget tells whether
// this argument took the target.
QString ExpandFieldCodes(const QString& arg, const QString& target, bool& targetPlaced,
                         bool& gotTarget) {
    QString out;
    gotTarget = false;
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
    return out;
}

}  // namespace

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

std::map<QString, QString> ParseGroup(const QByteArray& text, const QString& group) {
    std::map<QString, QString> keys;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    for (const QString& rawLine : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || eq <= 0) continue;
        keys.emplace(line.left(eq).trimmed(), UnescapeValue(line.mid(eq + 1).trimmed()));
    }
    return keys;
}

QStringList ListedEntries(const QByteArray& mimeAppsList, const QString& mimeType) {
    const auto defaults = ParseGroup(mimeAppsList, QLatin1String(kDefaultsGroup));
    const auto it = defaults.find(mimeType);
    if (it == defaults.end()) return {};
    QStringList ids;
    for (const QString& listed : it->second.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString id = listed.trimmed();
        if (id.isEmpty() || id.contains(QLatin1Char('/')) || ids.contains(id)) continue;
        ids << id;
    }
    return ids;
}

std::optional<QString> ApplicationExec(const std::map<QString, QString>& entryKeys) {
    const auto value = [&](const char* key) {
        const auto it = entryKeys.find(QLatin1String(key));
        return it == entryKeys.end() ? QString() : it->second;
    };
    // A hidden entry counts as deleted; only applications have a command to run.
    if (value("Hidden") == QLatin1String("true")) return std::nullopt;
    if (value("Type") != QLatin1String(kApplicationType)) return std::nullopt;
    const QString exec = value("Exec");
    if (exec.trimmed().isEmpty()) return std::nullopt;
    return exec;
}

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
                       IsExecQuotable(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (IsExecBlank(c)) {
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

std::optional<QStringList> ExecArguments(const QString& exec, const QString& target) {
    const std::optional<QStringList> split = SplitExec(exec);
    if (!split || split->isEmpty()) return std::nullopt;

    QStringList args;
    bool targetPlaced = false;
    for (const QString& arg : *split) {
        bool gotTarget = false;
        const QString out = ExpandFieldCodes(arg, target, targetPlaced, gotTarget);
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

std::optional<QString> EncodedTarget(const QString& target) {
    // Read as the desktop's open reads it, so both ways open the same address.
    const QUrl url = QUrl::fromUserInput(target);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QByteArray encoded = url.toEncoded(QUrl::FullyEncoded);
    // The guess can make text that is no address when read back (":1" becomes "file::1"); what
    // a program gets must itself read back as the same absolute address.
    const QUrl handed = QUrl::fromUserInput(QString::fromLatin1(encoded));
    if (!handed.isValid() || handed.isRelative() || handed.toEncoded(QUrl::FullyEncoded) != encoded)
        return std::nullopt;
    return QString::fromLatin1(encoded);
}

}  // namespace platform
