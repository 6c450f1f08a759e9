#include "link/SerialLowLatency.h"

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace devlink {

SerialLowLatency::Control SerialLowLatency::SystemControl() {
#ifdef __linux__
    return [](int fd, unsigned long request, void* argument) {
        return ::ioctl(fd, request, argument);
    };
#else
    return {};
#endif
}

SerialLowLatency::SerialLowLatency(Control control) : control_(std::move(control)) {}

SerialLowLatency::~SerialLowLatency() = default;

void SerialLowLatency::Enter(int fd) {
    Leave();
#ifdef __linux__
    if (!control_ || fd < 0) return;
    serial_struct serial{};
    if (control_(fd, TIOCGSERIAL, &serial) != 0) return;  // not a serial driver: use it as it is
    if (serial.flags & ASYNC_LOW_LATENCY) return;         // nothing to change or put back
    const int oldFlags = serial.flags;
    serial.flags |= ASYNC_LOW_LATENCY;
    if (control_(fd, TIOCSSERIAL, &serial) != 0) return;  // refused: use it as it is
    fd_ = fd;
    oldFlags_ = oldFlags;
#else
    (void)fd;
#endif
}

void SerialLowLatency::Leave() {
#ifdef __linux__
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    // Read again, so that only the flags go back and nothing else the driver holds changes.
    serial_struct serial{};
    if (control_(fd, TIOCGSERIAL, &serial) != 0) return;
    serial.flags = oldFlags_;
    control_(fd, TIOCSSERIAL, &serial);
#endif
}

}  // namespace devlink
