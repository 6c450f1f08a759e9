#pragma once

#include <QTimer>
#include <functional>

#include "platform/Dialog.h"

namespace testutil {

// Result DoModal gives when a test's dialog had to be ended by the safety net below.
constexpr int kStuck = -999;

// Runs the dialog modally, performs `actions` once the run has started, and returns what
// DoModal returned. A run that is still going after `limitMs` is ended with kStuck, so that a
// fault shows as a failed expectation instead of a hanging test.
inline int RunModal(platform::Dialog& dialog, std::function<void()> actions, int limitMs = 5000) {
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, &dialog, [&dialog] { dialog.EndDialog(kStuck); });
    safety.start(limitMs);
    if (actions) QTimer::singleShot(0, &dialog, std::move(actions));
    return dialog.DoModal();
}

}  // namespace testutil
