#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "link/ConnectStep.h"

namespace cli {

// The -v trace of one adapter's connect sequence on standard error, one line per step:
// "zelkor-cli: /dev/ttyUSB0: +1.021 s (+0.512 s) handshake: sent FF AA 85, got A5".
class TraceLines : public devlink::ConnectTrace {
  public:
    TraceLines(FILE* out, std::string port);
    void Step(devlink::ConnectStep step, const std::string& what) override;

  private:
    FILE* out_;
    std::string port_;
    std::mutex lock_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace cli
