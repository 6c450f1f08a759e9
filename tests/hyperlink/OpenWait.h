#pragma once

#include <QObject>
#include <QTest>
#include <optional>

#include "platform/OpenTarget.h"

namespace testsupport {

// Opens a target and waits for the answer, which never comes within the call itself.
// nullopt when no answer came in time.
inline std::optional<int> OpenAndWait(const QString& target, int limitMs = 10000) {
    QObject context;
    std::optional<int> result;
    platform::OpenTarget(target, platform::SW_SHOW, &context, [&](int r) { result = r; });
    if (result) return -1000;  // answered within the call: callers would be re-entered
    (void)QTest::qWaitFor([&] { return result.has_value(); }, limitMs);
    return result;
}

}  // namespace testsupport
