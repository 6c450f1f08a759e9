#pragma once

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace cli {

// A serial device as `ports` lists it.
struct PortEntry {
    std::string device;                  // "/dev/ttyUSB0"
    bool present = true;                 // false: a COM name leads to a device that is not there
    std::string access;                  // "present", "missing" or "no-access" (for this user)
    std::string group;                   // with no-access: the group whose members may use it
    std::vector<std::string> byIdPaths;  // stable links to it, e.g. /dev/serial/by-id/usb-...
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
    std::vector<std::string> comNames;  // the COM names that lead to it ("COM1")

    std::string ToJson() const;
};

// The serial devices present, then any device a COM name leads to that is not among them.
std::vector<PortEntry> CollectPorts();

// The `ports` command.
int ListPorts(const CliOptions& options);

}  // namespace cli
