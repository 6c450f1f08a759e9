/*
 * Moves blocks of bytes through the system clipboard by turning each numbered format into a Qt
 * MIME type. Every call first finds the clipboard and the format's MIME name. Without a clipboard
 * or a name, writes and reads fail and leave the clipboard as it is.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/ClipboardFormat.h"
#include "platform/WinTypes.h"

namespace platform {

namespace {

QClipboard* SystemClipboard() {
    // Only a GUI application has a clipboard. A plain QCoreApplication, or no application at all,
    // casts to null and so yields nullptr.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

}  // namespace

QString Clipboard::MimeType(uint32_t format) {
    if (format == CF_TEXT) return QStringLiteral("text/plain");
    const QString name = ClipboardFormatName(format);
    if (name.isEmpty()) return {};
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(name);
}

bool Clipboard::IsAvailable() {
    return SystemClipboard() != nullptr;
}

bool Clipboard::SetData(const std::vector<Block>& blocks) {
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr) return false;
    // The whole set is built before anything is handed over, so a block with an unnamed format
    // aborts the write and the old contents stay untouched.
    auto* mime = new QMimeData;
    for (const Block& block : blocks) {
        const QString type = MimeType(block.format);
        if (type.isEmpty()) {
            delete mime;
            return false;
        }
        mime->setData(type, block.bytes);
    }
    clipboard->setMimeData(mime);  // the clipboard owns it from here
    return true;
}

bool Clipboard::IsFormatAvailable(uint32_t format) {
    QClipboard* clipboard = SystemClipboard();
    const QString type = MimeType(format);
    if (clipboard == nullptr || type.isEmpty()) return false;
    const QMimeData* mime = clipboard->mimeData();
    return mime != nullptr && mime->hasFormat(type);
}

std::optional<QByteArray> Clipboard::GetData(uint32_t format) {
    QClipboard* clipboard = SystemClipboard();
    const QString type = MimeType(format);
    if (clipboard == nullptr || type.isEmpty()) return std::nullopt;
    const QMimeData* mime = clipboard->mimeData();
    if (mime == nullptr || !mime->hasFormat(type)) return std::nullopt;
    return mime->data(type);
}

}  // namespace platform
