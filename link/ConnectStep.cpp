/*
 * Turns connect-step values into words for traces and failure messages. The switch statements map
 * each enumerator to a fixed text, and wrongAnswer chooses between the "no reply" and "wrong
 * reply" forms.
 */
#include "link/ConnectStep.h"

namespace devlink {

std::string ConnectFailureText(const ConnectFailure& failure) {
    const bool wrong = failure.wrongAnswer;
    switch (failure.step) {
        // These steps wait for no answer, so they give no failure text, the same as None.
        case ConnectStep::None:
        case ConnectStep::Reset:
        case ConnectStep::BaudSwitch:
            return {};
        case ConnectStep::Sync:
            // Sync and ReadyByte read no reply contents, so wrongAnswer does not change their
            // text.
            return "the line never fell quiet in the sync step";
        case ConnectStep::ReadyByte:
            return "no ready byte after reset";
        case ConnectStep::WpoReply:
            return wrong ? "wrong reply to the WPO command" : "no reply to the WPO command";
        case ConnectStep::HandshakeReply:
            return wrong ? "wrong handshake reply" : "no handshake reply";
        case ConnectStep::Confirmation:
            return wrong ? "wrong confirmation after the baud switch"
                         : "no confirmation after the baud switch";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return {};
}

const char* ConnectStepName(ConnectStep step) {
    switch (step) {
        case ConnectStep::None:
            return "none";
        case ConnectStep::Reset:
            return "reset";
        case ConnectStep::Sync:
            return "sync";
        case ConnectStep::ReadyByte:
            return "ready byte";
        case ConnectStep::WpoReply:
            return "WPO";
        case ConnectStep::HandshakeReply:
            return "handshake";
        case ConnectStep::BaudSwitch:
            return "baud switch";
        case ConnectStep::Confirmation:
            return "confirmation";
    }
    // A value outside the enumerators is named "none".
    return "none";
}

}  // namespace devlink
