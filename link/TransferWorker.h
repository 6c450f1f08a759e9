#pragma once

#include <cstdint>

#include "image/EepromImage.h"
#include "link/ConnectStep.h"
#include "link/ProgramSettings.h"
#include "link/WorkerFlags.h"
#include "link/WorkerMailbox.h"
#include "platform/Clock.h"
#include "platform/ProgressBar.h"

namespace devlink {

// The worker reads into and writes from the image the image library defines.
using image::EepromImage;

class SerialPort;

// Results of a transfer worker (its thread exit code; nobody reads it but tests).
constexpr int32_t ResultFailed = -1;
constexpr int32_t ResultPortOpenFailed = -13;
constexpr int32_t ResultEnded = -28;
constexpr int32_t ResultNoSync = -29;

// Everything one transfer works on. All referenced objects live for the whole process except
// `progress`, which the worker only hands to the mailbox (the dialog outlives the worker).
struct TransferContext {
    ProgramSettings& settings;
    EepromImage& image;
    SerialPort& port;
    WorkerMailbox& mailbox;
    WorkerFlags& flags;
    platform::Clock& clock;
    platform::ProgressBar* progress = nullptr;
    // Where the worker says which connect step failed, for a consumer that reports it (optional).
    ConnectFailure* failure = nullptr;
    // Where a write counts the bytes the adapter echoed back unchanged, so that a consumer can
    // say how much of the EEPROM a failed or cancelled write changed (optional).
    uint32_t* writtenBytes = nullptr;
    // Told each step of the connect sequence as it happens (optional).
    ConnectTrace* trace = nullptr;
};

// The procedure of the worker thread: connect to the adapter and run the read or write transfer
// that settings.operation names. Returns one of the results above.
int32_t TransferWorker(TransferContext context);

}  // namespace devlink
