#include "platform/OpenTarget.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace platform {

namespace {

const char* const kHtmlType = "text/html";
const char* const kEntryGroup = "Desktop Entry";
const char* const kDesktopOpenerProgram = "xdg-open";
// Association and desktop entry files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxKeyFileBytes = 1 << 20;
// ShellExecute and WinExec report success with a value above this.
constexpr int kLastFailureCode = 32;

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

// The start of a key file; empty when it is no regular file or cannot be read.
QByteArray ReadKeyFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
    return file.read(kMaxKeyFileBytes);
}

// The Exec line of the installed entry with this id, when it is a runnable application.
std::optional<QString> EntryCommand(const QString& id) {
    for (const QString& data : DataDirs()) {
        const QString path = data + QStringLiteral("/applications/") + id;
        // The first entry found for an id hides those further down the list.
        if (QFileInfo(path).isFile())
            return ApplicationExec(ParseGroup(ReadKeyFile(path), QLatin1String(kEntryGroup)));
    }
    return std::nullopt;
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

// Tries each default text/html handler until one starts. When none does, the code of the first
// one that got as far as a program start, or "no association" when none did.
int RunHtmlHandler(const QString& encodedTarget) {
    std::optional<int> firstFailure;
    for (const QString& exec : DefaultHtmlCommands()) {
        const std::optional<QStringList> argv = ExecArguments(exec, encodedTarget);
        if (!argv) continue;
        const int result = StartProgram(*argv);
        if (result > kLastFailureCode) return result;
        if (!firstFailure) firstFailure = result;
    }
    return firstFailure.value_or(SE_ERR_NOASSOC);
}

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
// The system's open answers at once whether it worked.
void RunDesktopOpener(const QUrl& url, std::function<void(bool)> opened) {
    opened(QDesktopServices::openUrl(url));
}
#else
// The desktop's opener tells its outcome only by its exit status, which the desktop services
// do not pass on; so it is run here and its end is awaited without blocking the interface.
void RunDesktopOpener(const QUrl& url, std::function<void(bool)> opened) {
    const QString program = QStandardPaths::findExecutable(QLatin1String(kDesktopOpenerProgram));
    if (program.isEmpty()) {
        opened(false);
        return;
    }
    // Owned by the application, so that an opener still running at exit is ended with it.
    auto* process = new QProcess(QCoreApplication::instance());
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, opened = std::move(opened)](bool ok) {
        if (*answered) return;
        *answered = true;
        opened(ok);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int exitCode, QProcess::ExitStatus status) {
                         answer(status == QProcess::NormalExit && exitCode == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         answer(false);
                         process->deleteLater();
                     });
    QTimer::singleShot(kDesktopOpenerPatienceMs, Qt::PreciseTimer, process,
                       [answer] { answer(true); });
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start();
}
#endif

DesktopOpener& Opener() {
    static DesktopOpener opener;
    return opener;
}

}  // namespace

QStringList DefaultHtmlCommands() {
    QStringList seen;
    QStringList commands;
    for (const QString& list : MimeAppsLists()) {
        for (const QString& id : ListedEntries(ReadKeyFile(list), QLatin1String(kHtmlType))) {
            if (seen.contains(id)) continue;
            seen << id;
            if (auto command = EntryCommand(id)) commands << *command;
        }
    }
    return commands;
}

DesktopOpener SetDesktopOpener(DesktopOpener opener) {
    DesktopOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

void OpenTarget(const QString& target, int /*showCommand*/, QObject* context, OpenDone done) {
    const QPointer<QObject> guard(context);
    // Always answered from the event loop, so the caller never sees its answer mid-call.
    auto finish = [guard, done = std::move(done)](int result) {
        if (!guard) return;
        QTimer::singleShot(0, guard.data(), [guard, done, result] {
            if (guard) done(result);
        });
    };

    const std::optional<QString> encoded = EncodedTarget(target);
    if (!encoded) {
        // Text that is no address is not handed to anything that could read it as an option.
        finish(ERROR_FILE_NOT_FOUND);
        return;
    }
    const QUrl url = QUrl::fromEncoded(encoded->toLatin1());
    const DesktopOpener opener = Opener() ? Opener() : DesktopOpener(RunDesktopOpener);
    opener(url, [finish, encoded = *encoded](bool opened) {
        finish(opened ? kOpenSucceeded : RunHtmlHandler(encoded));
    });
}

}  // namespace platform
