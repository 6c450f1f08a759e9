#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "platform/DesktopEntry.h"

class QObject;

namespace platform {

constexpr int SW_SHOW = 5;

// Outcomes of opening a target, with the numbers the Windows shell and program start give them.
// Anything above 32 is success.
constexpr int ERROR_FILE_NOT_FOUND = 2;
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int ERROR_BAD_FORMAT = 11;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int kOpenSucceeded = 33;

// How long the desktop's opener may run before it counts as having opened the target. Some
// openers start the browser in the foreground and only end when the browser does; one that
// fails (no handler, bad address) ends at once.
constexpr int kDesktopOpenerPatienceMs = 5000;

// Receives the outcome of an open: above 32 on success, else the code of the step that failed.
using OpenDone = std::function<void(int result)>;

// Opens a web address: first the desktop's own opener; when that reports failure, the command
// of each default text/html handler in turn (the desktop entries that the user's, then the
// system's, MIME associations name), started directly without a shell. Only a valid absolute
// URL is opened, and programs are handed its encoded form. The interface keeps running while
// the desktop's opener works: done runs later on the interface thread, never within this
// call, and not at all once context is gone. showCommand only means something on Windows.
void OpenTarget(const QString& target, int showCommand, QObject* context, OpenDone done);

// The desktop's own open of an address; calls opened exactly once with whether it worked.
using DesktopOpener = std::function<void(const QUrl& url, std::function<void(bool)> opened)>;

// Replaces the desktop's own open (tests record the address and answer); an empty opener
// restores the real one. Returns the previous opener.
DesktopOpener SetDesktopOpener(DesktopOpener opener);

// The Exec lines of the default text/html handlers that can be run, in the order the
// associations list them (the user's lists before the system's).
QStringList DefaultHtmlCommands();

}  // namespace platform
