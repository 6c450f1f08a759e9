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

// Ends every running dialog and message box, the main dialog included, so that the program
// goes on to write its settings as after EXIT. A running transfer is asked to stop first and
// given a moment to end (its worker must not be left waiting for a dialog that is gone).
void QuitAsOnExit();

}  // namespace app
