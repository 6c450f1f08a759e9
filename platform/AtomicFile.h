#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Replaces the file at path with bytes so that the old contents survive every failure: the bytes
// go to a fresh file beside the target, are flushed to disk and checked, and only then renamed
// over the target. A symbolic link to a regular file stays a link (the file it names is
// replaced). A target that exists but is not a regular file (folder, FIFO, device, socket), or a
// link that leads nowhere, is refused untouched. Returns false with a readable reason on any
// failure, and then leaves no new file behind.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* reason);

}  // namespace platform
