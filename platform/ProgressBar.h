#pragma once

#include <cstdint>

namespace platform {

// The progress bar operations a worker may ask for (32-bit range, step, position, step it).
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void SetRange32(int32_t lower, int32_t upper) = 0;
    // Returns the previous step.
    virtual int32_t SetStep(int32_t step) = 0;
    // Returns the previous position.
    virtual int32_t SetPos(int32_t pos) = 0;
    // Advances by one step, wrapping to the lower end past the upper one; returns the old position.
    virtual int32_t StepIt() = 0;
};

}  // namespace platform
