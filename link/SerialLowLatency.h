#pragma once

#include <functional>

namespace devlink {

// Asks a serial device for low-latency mode while it is open and puts its old mode back when
// it closes. USB-serial adapters commonly hold received bytes for up to 16 ms before passing
// them on, which makes EE Write's 512 strict one-byte exchanges some three times slower. A
// device that does not know the request (a pseudo-terminal) or refuses it is used as it is.
// Only Linux has the request; elsewhere nothing happens.
class SerialLowLatency {
  public:
    // The device control call (ioctl); tests put a recorder in its place.
    using Control = std::function<int(int fd, unsigned long request, void* argument)>;

    // The system's own device control call.
    static Control SystemControl();

    explicit SerialLowLatency(Control control = SystemControl());
    ~SerialLowLatency();
    SerialLowLatency(const SerialLowLatency&) = delete;
    SerialLowLatency& operator=(const SerialLowLatency&) = delete;

    // Asks the open device fd for low latency; silently nothing when it refuses.
    void Enter(int fd);
    // Puts back the flags Enter changed, while the device is still open.
    void Leave();

  private:
    Control control_;
    int fd_ = -1;       // the device whose flags Enter changed; -1 when none
    int oldFlags_ = 0;  // its serial flags before
};

}  // namespace devlink
