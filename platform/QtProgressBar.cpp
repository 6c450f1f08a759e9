#include "platform/QtProgressBar.h"

#include <QProgressBar>
#include <algorithm>

namespace platform {

void QtProgressBar::Attach(QProgressBar* bar) {
    bar_ = bar;
    Show();
}

int32_t QtProgressBar::Clamp(int64_t pos) const {
    const int64_t lo = std::min(lower_, upper_);
    const int64_t hi = std::max(lower_, upper_);
    return static_cast<int32_t>(std::clamp(pos, lo, hi));
}

void QtProgressBar::SetRange32(int32_t lower, int32_t upper) {
    lower_ = lower;
    upper_ = upper;
    pos_ = Clamp(pos_);
    Show();
}

int32_t QtProgressBar::SetStep(int32_t step) {
    const int32_t old = step_;
    step_ = step;
    return old;
}

int32_t QtProgressBar::SetPos(int32_t pos) {
    const int32_t old = pos_;
    pos_ = Clamp(pos);
    Show();
    return old;
}

int32_t QtProgressBar::StepIt() {
    const int32_t old = pos_;
    const int64_t lo = std::min(lower_, upper_);
    const int64_t hi = std::max(lower_, upper_);
    const int64_t next = static_cast<int64_t>(pos_) + step_;
    // Past either end the bar starts over from the lower end.
    pos_ = static_cast<int32_t>((next > hi || next < lo) ? lo : next);
    Show();
    return old;
}

void QtProgressBar::Show() {
    if (!bar_) return;
    // QProgressBar cannot show an inverted or empty range (0..0 would even be a busy bar).
    if (upper_ <= lower_) {
        bar_->setRange(0, 1);
        bar_->setValue(0);
        return;
    }
    bar_->setRange(lower_, upper_);
    bar_->setValue(pos_);
}

}  // namespace platform
