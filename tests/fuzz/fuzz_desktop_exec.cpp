// Exec lines of desktop entries and the targets handed to them. The input is an Exec line, a
// zero byte, and a target text.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/DesktopEntry.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// An Exec line that splits into exactly these arguments: each one quoted, with the characters
// that quoting leaves special escaped.
QString Requote(const QStringList& args) {
    QStringList quoted;
    for (const QString& arg : args) {
        QString q = QStringLiteral("\"");
        for (const QChar c : arg) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') q += QLatin1Char('\\');
            q += c;
        }
        quoted << q + QLatin1Char('"');
    }
    return quoted.join(QLatin1Char(' '));
}

// Splitting is undone by quoting.
void CheckSplit(const QString& exec) {
    const auto split = platform::SplitExec(exec);
    if (!split) return;
    Check(platform::SplitExec(Requote(*split)) == split);
}

// What may be handed to a program is an absolute address that no program reads as an option.
void CheckTarget(const QString& raw, const std::optional<QString>& encoded) {
    if (!encoded) return;
    Check(!encoded->isEmpty() && !encoded->startsWith(QLatin1Char('-')));
    for (const QChar c : *encoded) Check(c.unicode() > 0x20 && c.unicode() < 0x7F);
    Check(platform::EncodedTarget(*encoded) == encoded);
    (void)raw;
}

// The program comes from the line, the target lands once, and the line's length bound holds.
// An argument that begins with '-' does so because the line says so, never the target.
void CheckArguments(const QString& exec, const QString& target) {
    const auto args = platform::ExecArguments(exec, target);
    if (!args) return;
    Check(!args->isEmpty() && !args->front().isEmpty());
    Check(args->join(QLatin1Char(' ')).toUtf8().size() + 1 <= platform::kMaxCommandLine);

    // The same line with a neutral target of the same length shows what came from the line.
    const QString neutral(target.size(), QLatin1Char('Z'));
    const auto plain = platform::ExecArguments(exec, neutral);
    Check(plain && plain->size() == args->size());
    int differing = 0;
    for (qsizetype i = 0; i < args->size(); ++i) {
        if ((*args)[i] == (*plain)[i]) continue;
        ++differing;
        Check(i > 0);
        Check(!(*args)[i].startsWith(QLatin1Char('-')) || (*plain)[i].startsWith(QLatin1Char('-')));
    }
    Check(differing <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype zero = input.indexOf('\0');
    const QString exec = QString::fromUtf8(zero < 0 ? input : input.left(zero));
    const QString raw = zero < 0 ? QString() : QString::fromUtf8(input.mid(zero + 1));

    CheckSplit(exec);
    CheckSplit(platform::UnescapeValue(exec));
    const std::optional<QString> encoded = platform::EncodedTarget(raw);
    CheckTarget(raw, encoded);
    CheckArguments(exec, encoded.value_or(QStringLiteral("https://www.zelkor.example/")));
    return 0;
}
