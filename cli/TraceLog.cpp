/*
 * Writes the traceability log, one JSON object per line. Open creates or opens the file for
 * appending without waiting on a FIFO reader, and Append turns each entry into a line through
 * Line, stamped with UtcNow, then hands it to one write(). Until Open succeeds, Append writes
 * nothing and reports success. UsbSerialNumberOf and Sha256Hex supply the values for the
 * usb_serial and image_sha256 fields.
 */
#include "cli/TraceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "cli/Version.h"
#include "link/SerialDeviceList.h"

namespace cli {

namespace {

QString Text(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

QJsonValue TextOrNull(const std::string& s) {
    // An empty string is logged as JSON null rather than "", so a reader can tell "unknown" from a
    // value.
    return s.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Text(s));
}

std::string HostName() {
    // The buffer is one byte longer than the size passed to gethostname, so a zero byte always
    // ends the name even if it is cut short. On failure the host is logged as "".
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

}  // namespace

TraceLog::~TraceLog() {
    if (fd_ >= 0) close(fd_);
}

bool TraceLog::Open(const std::string& path, std::string& error) {
    // Not waiting for a reader: a FIFO nobody reads is a log that cannot be written.
    fd_ =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        error = "cannot open the log " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = "cannot open the log " + path + ": it is a directory";
        close(fd_);
        fd_ = -1;
        return false;
    }
    // Leaves only O_APPEND set, which clears O_NONBLOCK, so later writes wait for a slow FIFO
    // reader instead of failing with EAGAIN.
    fcntl(fd_, F_SETFL, O_APPEND);
    path_ = path;
    return true;
}

std::string TraceLog::UtcNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

std::string TraceLog::Line(const TraceEntry& e, const std::string& utcTime) {
    // duration_ms is rounded to the nearest millisecond: 1234.5 becomes 1235. An absent serial is
    // written as null.
    QJsonObject object{
        {"time", Text(utcTime)},
        {"tool_version", QString::fromStdString(ToolVersion())},
        {"host", Text(HostName())},
        {"port", Text(e.port)},
        {"device", Text(e.device)},
        {"usb_serial", TextOrNull(e.usbSerial)},
        {"operation", Text(e.operation)},
        {"file", TextOrNull(e.file)},
        {"image_sha256", TextOrNull(e.imageSha256)},
        {"serial",
         e.serial ? QJsonValue(static_cast<qint64>(*e.serial)) : QJsonValue(QJsonValue::Null)},
        {"result", Text(e.result)},
        {"exit_code", e.exitCode},
        {"detail", Text(e.detail)},
        {"written_bytes", static_cast<qint64>(e.writtenBytes)},
        {"duration_ms", static_cast<qint64>(std::llround(e.durationMs))},
    };
    // The board key appears only in loop mode; otherwise it is left out instead of being written
    // as 0.
    if (e.board > 0) object.insert("board", static_cast<qint64>(e.board));
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

bool TraceLog::Append(const TraceEntry& entry, std::string& error) {
    // With no log open there is nothing to append, and that is not an error.
    if (fd_ < 0) return true;
    const std::string line = Line(entry, UtcNow()) + "\n";
    // One write() for the whole line: with O_APPEND the kernel puts it at the end in one piece.
    ssize_t n = 0;
    // Only EINTR is retried; any other error falls through and is reported below.
    while ((n = write(fd_, line.data(), line.size())) < 0 && errno == EINTR) {
    }
    // A short write is not resumed, because a second write could land after another process's
    // line.
    if (n == static_cast<ssize_t>(line.size())) return true;
    error = "cannot append to the log " + path_ + ": " +
            (n < 0 ? std::strerror(errno) : std::string("only part of the line was written"));
    return false;
}

std::string UsbSerialNumberOf(const std::string& device) {
    // canonicalFilePath resolves links, so a link under /dev/serial matches its target device. It
    // is empty for a path that does not exist, and then no serial number is returned.
    const QString wanted = QFileInfo(Text(device)).canonicalFilePath();
    if (wanted.isEmpty()) return std::string();
    for (const devlink::SerialDeviceChoice& d : devlink::PresentSerialDevices()) {
        if (QFileInfo(d.systemPath).canonicalFilePath() == wanted)
            return d.serialNumber.toStdString();
    }
    return std::string();
}

std::string Sha256Hex(const uint8_t* bytes, size_t size) {
    return QCryptographicHash::hash(
               QByteArrayView(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace cli
