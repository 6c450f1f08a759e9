#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// The text formats behind the desktop's "which program opens a web address": association
// lists (mimeapps.list), desktop entries and their Exec lines. Pure functions on text, with no
// file or process access, so that every rule can be checked on any input.
namespace platform {

// The longest command line the fallback starts, counting a terminating zero; a longer one is
// refused rather than cut.
constexpr int kMaxCommandLine = 520;

// A key value as stored: "\s", "\n", "\t", "\r" and "\\" stand for their characters; any other
// backslash is kept for the Exec quoting rules.
QString UnescapeValue(const QString& raw);

// The keys of one group of a key file, values unescaped; the first occurrence of a key counts.
std::map<QString, QString> ParseGroup(const QByteArray& text, const QString& group);

// The desktop entry ids that an association list names as defaults for a MIME type, in the
// order listed, each once. Ids that could not name a file of the applications folder (empty,
// with a '/') are left out.
QStringList ListedEntries(const QByteArray& mimeAppsList, const QString& mimeType);

// The Exec line of a desktop entry's [Desktop Entry] keys when the entry is a visible
// application; nullopt for links, folders, hidden entries and entries without a command.
std::optional<QString> ApplicationExec(const std::map<QString, QString>& entryKeys);

// Splits an Exec line into arguments: blanks separate them, double quotes group, and inside
// quotes a backslash takes the next of " ` $ \ literally. nullopt for an unclosed quote.
std::optional<QStringList> SplitExec(const QString& exec);

// The program and arguments for running an Exec line on a target: the target in place of the
// first of the field codes %u, %U, %f, %F (quoted or not), or as a last argument when there is
// none; other field codes dropped; "%%" a single percent sign. nullopt when the line names no
// program, has an unclosed quote, or would make a command line longer than kMaxCommandLine.
std::optional<QStringList> ExecArguments(const QString& exec, const QString& target);

// The form of a target that may be handed to a program as an argument: the fully encoded text
// of a valid absolute URL, which starts with its scheme and so can never be read as an option.
// nullopt when the target is no such URL.
std::optional<QString> EncodedTarget(const QString& target);

}  // namespace platform
