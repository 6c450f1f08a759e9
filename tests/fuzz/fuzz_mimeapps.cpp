// Association lists (mimeapps.list): which desktop entries are named as the text/html default.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/DesktopEntry.h"

namespace {

const QString kType = QStringLiteral("text/html");

void Check(bool ok) {
    if (!ok) std::abort();
}

// A list naming exactly these ids, escaped the way the reader unescapes them.
QByteArray Listing(const QStringList& ids) {
    QString value;
    for (QString id : ids) {
        id.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"))
            .replace(QLatin1Char('\t'), QLatin1String("\\t"));
        value += id + QLatin1Char(';');
    }
    return ("[Default Applications]\n" + kType + QLatin1Char('=') + value + QLatin1Char('\n'))
        .toUtf8();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList ids = platform::ListedEntries(text, kType);

    // Every id could name a file of the applications folder, once each.
    for (const QString& id : ids) {
        Check(!id.isEmpty() && id == id.trimmed());
        Check(!id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char(';')));
        Check(ids.count(id) == 1);
    }
    // Written back as a list, the same ids are read.
    Check(platform::ListedEntries(Listing(ids), kType) == ids);
    // The first mention of the type counts: a later group changes nothing once one was read.
    const QStringList later = platform::ListedEntries(
        text + "\n[Default Applications]\ntext/html=zzz-later.desktop;\n", kType);
    if (!ids.isEmpty())
        Check(later == ids);
    else
        Check(later.isEmpty() || later == QStringList{QStringLiteral("zzz-later.desktop")});
    // Another type's default before the text changes nothing for this type.
    const QStringList other = platform::ListedEntries(
        "[Default Applications]\ntext/plain=zzz-plain.desktop\n[Other]\n" + text, kType);
    Check(other == ids);
    return 0;
}
