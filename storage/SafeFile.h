#pragma once

#include <QByteArray>
#include <QString>

namespace storage {

enum class ReadOutcome {
    Ok,          // every byte of the file is in bytes
    Missing,     // nothing by that name
    NotRegular,  // a folder, FIFO, device or socket: never read, so a read never blocks
    TooLarge,    // longer than the limit: nothing read
    OpenFailed,  // there, but cannot be opened (permissions, ...)
    ShortRead,   // fewer bytes could be read than the file's length; bytes holds those read
};

struct FileRead {
    ReadOutcome outcome = ReadOutcome::Missing;
    qint64 size = 0;   // the file's length when it was opened
    QByteArray bytes;  // what was read
    QString reason;    // readable text for any outcome but Ok
};

// Reads a regular file of at most maxSize bytes. Opens without waiting (a FIFO would otherwise
// wait for a writer) and looks at what was opened before reading a byte.
FileRead ReadRegularFile(const QString& path, qint64 maxSize);

// Replaces the file at path with bytes so that the old contents survive every failure: the bytes
// go to a fresh file beside the target, are flushed to disk and checked, and only then renamed
// over the target. A symbolic link to a regular file stays a link (the file it names is
// replaced). A target that exists but is not a regular file (folder, FIFO, device, socket), or a
// link that leads nowhere, is refused untouched. Returns false with a readable reason on any
// failure, and then leaves no new file behind.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* reason);

}  // namespace storage
