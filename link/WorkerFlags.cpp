/*
 * Hands out the one process-wide WorkerFlags, built on first call.
 */
#include "link/WorkerFlags.h"

namespace devlink {

WorkerFlags& TheWorkerFlags() {
    static WorkerFlags flags;
    return flags;
}

}  // namespace devlink
