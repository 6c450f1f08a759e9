/*
 * Turns AdapterReport values into the three forms a run prints: a one-line JSON object per
 * adapter, a fixed-width summary table across adapters, and a listing of the bytes that differ.
 * EarlyReport builds the report for a run that stopped before its ports opened, copying its
 * message into detail so that both the table and the JSON carry it. Text and Pad are local
 * helpers: Text moves std::string text into Qt strings, and Pad widens table columns.
 */
#include "cli/AdapterReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/Version.h"

namespace cli {

namespace {

// Decodes with the local 8-bit encoding, so port names and messages in the system's encoding reach
// the JSON as the same characters.
QString Text(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

// Only ever widens: a string longer than width comes back whole, so a long value pushes its row's
// later columns to the right instead of being cut.
std::string Pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

std::string AdapterReport::ToJson() const {
    QJsonArray list;
    for (const Mismatch& m : mismatches) {
        list.append(QJsonObject{
            {"address", static_cast<qint64>(m.address)}, {"file", m.file}, {"eeprom", m.eeprom}});
    }
    // QJsonObject keeps its keys sorted, so the emitted order is alphabetical whatever order they
    // are listed or inserted in. durationMs is rounded to whole milliseconds, so 1234.6 becomes
    // 1235.
    QJsonObject object{
        {"port", Text(port)},
        {"device", Text(device)},
        {"operation", Text(operation)},
        {"result", ResultWord(exitCode)},
        {"exit_code", exitCode},
        {"message", Text(message)},
        {"detail", Text(detail)},
        {"baud", static_cast<qint64>(baud)},
        {"duration_ms", static_cast<qint64>(std::llround(durationMs))},
        {"mismatches", static_cast<qint64>(mismatchCount)},
        {"first_mismatches", list},
    };
    // The optional keys appear only when they carry something: a file name, a stamped serial, a
    // loop-mode board count above 0, or a write's byte count.
    if (!file.empty()) object.insert("file", Text(file));
    if (serial) object.insert("serial", static_cast<qint64>(*serial));
    if (board > 0) object.insert("board", static_cast<qint64>(board));
    if (writtenBytes) object.insert("written_bytes", static_cast<qint64>(*writtenBytes));
    object.insert("tool_version", QString::fromStdString(ToolVersion()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

AdapterReport EarlyReport(const std::string& port, const std::string& operation, int exitCode,
                          const std::string& message) {
    AdapterReport r;
    r.port = port;
    r.operation = operation;
    r.exitCode = exitCode;
    r.message = message;
    r.detail = message;
    return r;
}

std::string SummaryTable(const std::vector<AdapterReport>& reports) {
    // Starts at the header words' lengths (4 for PORT, 6 for DEVICE); ports COM1 and /dev/ttyUSB0,
    // for example, give a port column 12 wide.
    size_t portWidth = 4, deviceWidth = 6;
    for (const AdapterReport& r : reports) {
        portWidth = std::max(portWidth, r.port.size());
        deviceWidth = std::max(deviceWidth, r.device.size());
    }
    std::string out = Pad("PORT", portWidth) + "  " + Pad("DEVICE", deviceWidth) +
                      "  EXIT  RESULT            TIME     DETAIL\n";
    int ok = 0;
    for (const AdapterReport& r : reports) {
        char figures[64];
        // Time is printed in seconds with one decimal in a 5-wide field, so a durationMs of 12400
        // prints as " 12.4 s".
        std::snprintf(figures, sizeof figures, "  %4d  %-16s  %5.1f s  ", r.exitCode,
                      ResultWord(r.exitCode), r.durationMs / 1000.0);
        out +=
            Pad(r.port, portWidth) + "  " + Pad(r.device, deviceWidth) + figures + r.detail + "\n";
        if (r.exitCode == 0) ++ok;
    }
    out += std::to_string(ok) + " of " + std::to_string(reports.size()) + " adapters succeeded\n";
    return out;
}

std::string MismatchListing(const AdapterReport& report) {
    std::string out;
    char line[64];
    for (const Mismatch& m : report.mismatches) {
        // The widths are minimums: the address gets at least four hex digits and each byte value
        // at least two, as in address 0x1E05 with file 0x12 and EEPROM 0x34.
        std::snprintf(line, sizeof line, "  0x%04X  file %02X  eeprom %02X\n",
                      static_cast<unsigned>(m.address), static_cast<unsigned>(m.file),
                      static_cast<unsigned>(m.eeprom));
        out += line;
    }
    out += "  " + std::to_string(report.mismatchCount) +
           (report.mismatchCount == 1 ? " byte differs" : " bytes differ");
    // The vector holds only the first few mismatches; when mismatchCount is larger, for example 40
    // differing with 8 kept, the line ends "40 bytes differ (the first 8 listed)".
    if (report.mismatchCount > report.mismatches.size())
        out += " (the first " + std::to_string(report.mismatches.size()) + " listed)";
    out += "\n";
    return out;
}

}  // namespace cli
