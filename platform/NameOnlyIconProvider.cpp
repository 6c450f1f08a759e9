#include "platform/NameOnlyIconProvider.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace platform {

namespace {

// The type the name suggests; the generic binary type when it suggests none. No file access.
QMimeType TypeByName(const QFileInfo& info) {
    QMimeDatabase db;
    const QList<QMimeType> byName = db.mimeTypesForFileName(info.fileName());
    return byName.isEmpty() ? db.mimeTypeForName(QStringLiteral("application/octet-stream"))
                            : byName.first();
}

}  // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isDir()) return icon(QAbstractFileIconProvider::Folder);
    const QIcon fallback = icon(QAbstractFileIconProvider::File);
    if (!info.isFile()) return fallback;
    return QIcon::fromTheme(TypeByName(info).iconName(), fallback);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    // Folders, links and special files are told apart by the file system entry alone.
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType mime = TypeByName(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

}  // namespace platform
