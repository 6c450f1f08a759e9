/*
 * Builds the `ports` listing from two sources: the serial devices the system reports, then each
 * COM number whose port-map device is set. Entries and a list of canonical paths are filled in
 * step, so a COM name whose device resolves to an already listed path is added to that entry
 * instead of making a new one. Every entry is then probed for access, and ListPorts prints each as
 * a text block or as one compact JSON object per line.
 */
#include "cli/PortListing.h"

#include "cli/Version.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "cli/ExitCode.h"
#include "link/PortDeviceState.h"
#include "link/PortMap.h"
#include "link/SerialDeviceList.h"

namespace cli {

namespace {

// canonicalFilePath resolves links but is empty for a path that does not exist, so a missing
// device keeps its name as given and can still be compared and listed.
QString Canonical(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// The group is filled only for NoAccess, so "present" and "missing" entries keep an empty group in
// both text and JSON.
void ProbeAccess(PortEntry& e) {
    const devlink::PortDeviceState state =
        devlink::ProbePortDevice(QString::fromStdString(e.device));
    switch (state.access) {
        case devlink::PortDeviceState::Present:
            e.access = "present";
            break;
        case devlink::PortDeviceState::Missing:
            e.access = "missing";
            break;
        case devlink::PortDeviceState::NoAccess:
            e.access = "no-access";
            e.group = state.group.toStdString();
            break;
    }
}

QJsonArray ToArray(const std::vector<std::string>& list) {
    QJsonArray array;
    for (const std::string& s : list) array.append(QString::fromStdString(s));
    return array;
}

std::string Join(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& s : list) out += (out.empty() ? "" : ", ") + s;
    return out;
}

}  // namespace

std::string PortEntry::ToJson() const {
    QJsonObject object{
        {"device", QString::fromStdString(device)},
        {"present", present},
        {"access", QString::fromStdString(access)},
        {"group", QString::fromStdString(group)},
        {"by_id", ToArray(byIdPaths)},
        {"description", QString::fromStdString(description)},
        {"manufacturer", QString::fromStdString(manufacturer)},
        {"serial_number", QString::fromStdString(serialNumber)},
        {"com", ToArray(comNames)},
    };
    // Each JSON line carries the tool version, so a script reading line by line gets it with every
    // entry.
    object.insert("tool_version", QString::fromStdString(ToolVersion()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<PortEntry> CollectPorts() {
    std::vector<PortEntry> entries;
    std::vector<QString> identities;
    for (const devlink::SerialDeviceChoice& device : devlink::PresentSerialDevices()) {
        PortEntry e;
        e.device = device.systemPath.toStdString();
        e.description = device.description.toStdString();
        e.manufacturer = device.manufacturer.toStdString();
        e.serialNumber = device.serialNumber.toStdString();
        if (!device.stablePath.isEmpty()) e.byIdPaths.push_back(device.stablePath.toStdString());
        entries.push_back(e);
        // Pushed in step with entries, so an index into identities is the index of the matching
        // entry.
        identities.push_back(Canonical(device.systemPath));
    }
    for (int n = devlink::PortMap::kFirstPort; n <= devlink::PortMap::kLastPort; ++n) {
        const QString device = devlink::PortMap::DeviceForNumber(n);
        if (device.isEmpty()) continue;
        const std::string com = "COM" + std::to_string(n);
        const QString identity = Canonical(device);
        // For example, when a by-id link mapped to COM1 resolves to a listed /dev/ttyUSB0, COM1
        // joins that entry's comNames and no second entry appears.
        auto it = std::find(identities.begin(), identities.end(), identity);
        if (it != identities.end()) {
            entries[static_cast<size_t>(it - identities.begin())].comNames.push_back(com);
            continue;
        }
        // Not a serial device the system lists (missing, or a pseudo-terminal).
        PortEntry e;
        e.device = device.toStdString();
        // Entries from the system list keep present true; only a mapped device outside that list
        // is checked on disk.
        e.present = QFileInfo::exists(device);
        e.comNames.push_back(com);
        entries.push_back(e);
        identities.push_back(identity);
    }
    for (PortEntry& e : entries) ProbeAccess(e);
    return entries;
}

int ListPorts(const CliOptions& options) {
    const std::vector<PortEntry> entries = CollectPorts();
    for (const PortEntry& e : entries) {
        // JSON output ignores quiet: every entry is still printed.
        if (options.json) {
            std::printf("%s\n", e.ToJson().c_str());
            continue;
        }
        if (options.quiet) continue;
        std::printf("%s", e.device.c_str());
        if (!e.comNames.empty()) std::printf("  [%s]", Join(e.comNames).c_str());
        // A device that is not there shows "(not present)" and never the group hint, whatever the
        // probe said.
        if (!e.present) {
            std::printf("  (not present)");
        } else if (e.access == "no-access") {
            std::printf("  (no access%s)",
                        e.group.empty() ? "" : (": join group " + e.group).c_str());
        }
        std::printf("\n");
        if (!e.description.empty()) std::printf("    description:   %s\n", e.description.c_str());
        if (!e.manufacturer.empty()) std::printf("    manufacturer:  %s\n", e.manufacturer.c_str());
        if (!e.serialNumber.empty()) std::printf("    serial number: %s\n", e.serialNumber.c_str());
        for (const std::string& link : e.byIdPaths)
            std::printf("    by-id:         %s\n", link.c_str());
    }
    if (entries.empty() && !options.json && !options.quiet) std::printf("no serial devices\n");
    // An empty or partly inaccessible listing still returns kExitOk; this is the only return.
    return kExitOk;
}

}  // namespace cli
