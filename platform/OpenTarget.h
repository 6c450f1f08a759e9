#pragma once

#include <QString>
#include <QStringList>
#include <optional>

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

// The longest command line the fallback starts, counting a terminating zero; a longer one is
// refused rather than cut.
constexpr int kMaxCommandLine = 520;

// Opens a web address: first the desktop's own "open" (QDesktopServices); when that fails, the
// command of the default text/html handler (the desktop entry that the user's, then the
// system's, MIME associations name), started directly without a shell. Returns a value above 32
// on success, else the code of the step that failed (31 when no handler could be found).
// showCommand only means something on Windows.
int OpenTarget(const QString& target, int showCommand);

// The Exec line of the default text/html handler's desktop entry; nullopt when the associations
// name no installed entry with an Exec line.
std::optional<QString> DefaultHtmlCommand();

// The program and arguments for running an Exec line on a target: the target in place of the
// first of the field codes %u, %U, %f, %F (quoted or not), or as a last argument when there is
// none; other field codes dropped; "%%" a single percent sign. nullopt when the line names no
// program, has an unclosed quote, or would make a command line longer than kMaxCommandLine.
std::optional<QStringList> ExecArguments(const QString& exec, const QString& target);

}  // namespace platform
