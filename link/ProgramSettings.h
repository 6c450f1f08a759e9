#pragma once

#include <cstdint>
#include <string>

namespace devlink {

// The settings the main window edits and the transfer worker reads. Held once by the
// application; the worker reads it only while the modal transfer dialog keeps the window idle.
struct ProgramSettings {
    std::string portNumber;   // "1" to "4" when set from the dialog; key "COMNR"
    std::string baudRate;     // decimal text; key "BAUDRATE"
    std::string imagePath;    // key "FILENAME"; the name as the system's bytes (QFile::encodeName)
    uint32_t blockDelay = 0;  // milliseconds, key "BLOCKDELAY"; shown and stored only
    uint8_t wpo = 0;          // "WPO" check box; never stored
    char operation = 0;       // 'R' or 'W', set just before a transfer; never stored
};

}  // namespace devlink
