#pragma once

#include <atomic>
#include <cstdint>

namespace devlink {

// The two flags the transfer worker and the transfer dialog share. Release stores and acquire
// loads keep the order of stores the hand-over relies on.
struct WorkerFlags {
    std::atomic<uint32_t> workerRunning{0};
    std::atomic<uint32_t> cancelRequested{0};
};

// The process-wide pair.
WorkerFlags& TheWorkerFlags();

}  // namespace devlink
