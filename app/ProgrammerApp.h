#pragma once

#include "image/EepromImage.h"
#include "link/ProgramSettings.h"
#include "link/SerialPort.h"

namespace app {

// The application: home of the state all parts share (settings, EEPROM image, the one serial
// port) and of the program's life: read the settings, load the last image, run the main dialog,
// write the settings back.
class ProgrammerApp {
  public:
    ProgrammerApp();
    ~ProgrammerApp();
    ProgrammerApp(const ProgrammerApp&) = delete;
    ProgrammerApp& operator=(const ProgrammerApp&) = delete;

    // The whole life of the program: start-up, the main dialog, the final settings write.
    // Returns false, so that no message loop follows.
    bool InitInstance();

    // The four settings of section "SETTINGS", read once at start and written once at the end.
    void ReadSettings();
    void WriteSettings();

    devlink::ProgramSettings settings;
    image::EepromImage image;
    devlink::SerialPort port;
};

// The one application instance while it exists (nullptr otherwise).
ProgrammerApp* TheApp();

}  // namespace app
