#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QtGlobal>
#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

#ifndef Q_OS_WIN
// The pipe's write end, for the signal handler; only async-signal-safe calls touch it.
int g_writeEnd = -1;

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already carries a wake-up: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = write(g_writeEnd, &byte, 1);
    errno = saved;
}
#endif

}  // namespace

bool CallOnSignals(std::initializer_list<int> numbers, std::function<void()> handler) {
#ifdef Q_OS_WIN
    (void)numbers;
    (void)handler;
    return false;
#else
    if (g_writeEnd >= 0) return false;  // once per process
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_writeEnd = ends[1];

    auto* notifier =
        new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [readEnd = ends[0], handler = std::move(handler)] {
                         char drained[16];
                         while (read(readEnd, drained, sizeof drained) > 0) {
                         }
                         if (handler) handler();
                     });

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : numbers) sigaction(number, &action, nullptr);
    return true;
#endif
}

}  // namespace platform
