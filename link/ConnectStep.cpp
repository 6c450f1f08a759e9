#include "link/ConnectStep.h"

namespace devlink {

std::string ConnectFailureText(const ConnectFailure& failure) {
    const bool wrong = failure.wrongAnswer;
    switch (failure.step) {
        case ConnectStep::None:
            return {};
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
    return {};
}

}  // namespace devlink
