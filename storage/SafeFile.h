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
// The same for a name as the system's bytes: a name that is no valid text in the locale (a
// Latin-1 name on a UTF-8 system) survives only this way, since a QString cannot hold it.
FileRead ReadRegularFileNative(const QByteArray& path, qint64 maxSize);

// Replaces the file at path with bytes so that the old contents survive every failure: the bytes
// go to a fresh file beside the target, are flushed to disk and checked, and only then renamed
// over the target. A symbolic link to a regular file stays a link (the file it names is
// replaced). A target that exists but is not a regular file (folder, FIFO, device, socket), or a
// link that leads nowhere, is refused untouched. Returns false with a readable reason on any
// failure, and then leaves no new file behind.
//
// A link in a world-writable folder with the sticky bit (/tmp) is followed only when the caller
// or the folder's owner owns it, as the kernel does for links it follows itself: otherwise any
// user could point a root-run save at any file. A replaced file keeps its owner and group where
// the process may set them, and the folder is flushed after the rename so that the new name
// survives a power cut.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* reason);
bool WriteFileAtomicallyNative(const QByteArray& path, const QByteArray& bytes, QString* reason);

// Whether WriteFileAtomically could replace or create the file now: the target is resolved the
// same way and the real temporary file is created beside it and removed again. Lets a caller
// refuse before long work whose result could not be saved. False with the reason.
bool CanWriteAtomically(const QByteArray& path, QString* reason);

}  // namespace storage
