#include "cli/PortChoice.h"

#include <QFileInfo>

#include "link/DecimalText.h"
#include "link/PortMap.h"
#include "storage/SettingsStore.h"

namespace cli {

namespace {

// "COM1".."COM4" (any case): the port number, else 0.
int MappedNumber(const std::string& name) {
    if (name.size() != 4) return 0;
    const std::string prefix = name.substr(0, 3);
    if (prefix != "COM" && prefix != "com" && prefix != "Com") return 0;
    const char digit = name[3];
    return digit >= '1' && digit <= '4' ? digit - '0' : 0;
}

PortChoice FromNumberText(const std::string& numberText) {
    const int32_t n = devlink::TextToInt(numberText);
    PortChoice choice;
    choice.label = "COM" + std::to_string(n);
    choice.device = devlink::PortMap::DeviceForNumber(n).toStdString();
    choice.portNumber = numberText;
    return choice;
}

// Two names for one device (a COM name and its device, a by-id link) must not open it twice.
std::string Identity(const std::string& device) {
    const QString canonical = QFileInfo(QString::fromLocal8Bit(device.c_str())).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical.toStdString();
}

}  // namespace

std::optional<std::vector<PortChoice>> ChoosePorts(const std::vector<std::string>& given,
                                                   std::string& error) {
    std::vector<PortChoice> ports;
    if (given.empty()) {
        ports.push_back(FromNumberText(storage::SettingsStore::PortNumber().toStdString()));
        return ports;
    }
    for (const std::string& name : given) {
        PortChoice choice;
        if (const int n = MappedNumber(name)) {
            choice = FromNumberText(std::to_string(n));
        } else {
            // Any device: the worker opens it under the name COM1, which leads here.
            choice.label = name;
            choice.device = name;
            choice.portNumber = "1";
        }
        for (const PortChoice& earlier : ports) {
            if (!choice.device.empty() && Identity(earlier.device) == Identity(choice.device)) {
                error = "--port " + name + " names the same device as --port " + earlier.label +
                        " (" + earlier.device + ")";
                return std::nullopt;
            }
        }
        ports.push_back(choice);
    }
    return ports;
}

std::string PathForPort(const std::string& path, const PortChoice& port) {
    std::string tag = port.label;
    if (tag.rfind("/dev/", 0) == 0) tag = tag.substr(5);
    for (char& c : tag) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!plain) c = '-';
    }
    // The extension starts at the last dot of the file name, not of a directory.
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A leading dot (".bin") names a hidden file, not an extension.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    if (!hasExtension) return path + "-" + tag;
    return path.substr(0, dot) + "-" + tag + path.substr(dot);
}

}  // namespace cli
