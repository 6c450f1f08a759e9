#pragma once

#include <QPointer>
#include <cstdint>

#include "platform/ProgressBar.h"

#include <QProgressBar>

namespace platform {

// The progress control's operations on a QProgressBar. Keeps the control's own 32-bit state
// (range, step, position), so that ranges Qt would refuse (upper below lower) and steps past
// the end behave as the control does. Safe to call before it is attached or after the bar is
// gone: the state is kept and nothing is drawn.
class QtProgressBar : public ProgressBar {
  public:
    QtProgressBar() = default;
    explicit QtProgressBar(QProgressBar* bar) { Attach(bar); }

    void Attach(QProgressBar* bar);
    QProgressBar* Bar() const { return bar_; }

    void SetRange32(int32_t lower, int32_t upper) override;
    int32_t SetStep(int32_t step) override;
    int32_t SetPos(int32_t pos) override;
    int32_t StepIt() override;

    int32_t Lower() const { return lower_; }
    int32_t Upper() const { return upper_; }
    int32_t Step() const { return step_; }
    int32_t Pos() const { return pos_; }

  private:
    int32_t Clamp(int64_t pos) const;
    void Show();

    QPointer<QProgressBar> bar_;
    int32_t lower_ = 0;
    int32_t upper_ = 100;
    int32_t step_ = 10;
    int32_t pos_ = 0;
};

}  // namespace platform
