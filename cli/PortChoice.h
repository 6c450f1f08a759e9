#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

// One adapter's port as the command line names it: COM1 to COM4 lead through the settings'
// port map, anything else is a device path used as it stands.
struct PortChoice {
    std::string label;       // "COM2", or the device path as given
    std::string device;      // what gets opened, e.g. "/dev/ttyUSB1"; empty: COMn leads nowhere
    std::string portNumber;  // the worker's port number text (the n of COMn)
};

// The ports the options name, or the window program's stored port when they name none.
// Empty with `error` filled when two of them lead to the same device.
std::optional<std::vector<PortChoice>> ChoosePorts(const std::vector<std::string>& given,
                                                   std::string& error);

// `path` with "-<port>" before its extension (image.bin, COM2 -> image-COM2.bin), for the
// files of a read on several adapters.
std::string PathForPort(const std::string& path, const PortChoice& port);

}  // namespace cli
