#pragma once

#include <cstdint>
#include <string>

namespace devlink {

// The steps of the connect sequence at which the adapter must answer. The window program and
// the command-line tool name a failed step with the same words, from this one table.
enum class ConnectStep : uint8_t {
    None,            // no step failed
    Reset,           // DTR pulse and RTS raised at the handshake rate (never fails)
    Sync,            // waiting for the line to fall quiet, attempt by attempt
    ReadyByte,       // the byte the adapter sends once it is out of reset
    WpoReply,        // the reply to the write-protect-off command
    HandshakeReply,  // the reply to the hello command
    BaudSwitch,      // the switch to the transfer rate (never fails)
    Confirmation,    // the two-byte confirmation after the switch to the transfer rate
};

// The step's short name in a trace: "reset", "sync", "ready byte", "WPO", "handshake",
// "baud switch", "confirmation".
const char* ConnectStepName(ConnectStep step);

// Receives each step of the connect sequence as it happens, with what was sent and received
// (e.g. "sent FF AA 85, got A5"), for a trace that shows where a link fails. Called on the
// worker's thread.
class ConnectTrace {
  public:
    virtual ~ConnectTrace() = default;
    virtual void Step(ConnectStep step, const std::string& what) = 0;
};

// Which step got no answer, or a wrong one. Written by the worker before it ends, read by its
// consumer after it saw the worker's running flag clear.
struct ConnectFailure {
    ConnectStep step = ConnectStep::None;
    bool wrongAnswer = false;  // something came, but not the expected reply
    // SerialPort::Open's result when the port did not open (0 otherwise). Written before the
    // "Can't open COM" box is posted, so that its consumer can say why while the box is shown.
    int32_t openResult = 0;
};

// The failed step in words, e.g. "no ready byte after reset"; empty when no step failed.
std::string ConnectFailureText(const ConnectFailure& failure);

}  // namespace devlink
