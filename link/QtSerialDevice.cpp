#include "link/QtSerialDevice.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QSerialPort>
#include <QThread>

namespace devlink {

namespace {

// The worker is a plain thread without an event loop, and the port is used only through its
// blocking calls, which poll the device themselves. QSerialPort still sets up socket notifiers
// on open, which need some dispatcher on the thread; this one accepts them and does nothing.
class IdleEventDispatcher : public QAbstractEventDispatcher {
  public:
    bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
    void registerSocketNotifier(QSocketNotifier*) override {}
    void unregisterSocketNotifier(QSocketNotifier*) override {}
    void registerTimer(int, qint64, Qt::TimerType, QObject*) override {}
    bool unregisterTimer(int) override { return false; }
    bool unregisterTimers(QObject*) override { return false; }
    QList<TimerInfo> registeredTimers(QObject*) const override { return {}; }
    int remainingTime(int) override { return -1; }
    void wakeUp() override {}
    void interrupt() override {}
};

void EnsureDispatcher() {
    QThread* thread = QThread::currentThread();
    if (QAbstractEventDispatcher::instance(thread) == nullptr) {
        thread->setEventDispatcher(new IdleEventDispatcher);
    }
}

}  // namespace

QtSerialDevice::QtSerialDevice(SerialLowLatency::Control control)
    : lowLatency_(std::move(control)) {}

QtSerialDevice::~QtSerialDevice() {
    Close();
}

bool QtSerialDevice::Fail() {
    lastError_ = static_cast<uint32_t>(port_ ? port_->error() : QSerialPort::NotOpenError);
    return false;
}

bool QtSerialDevice::Open(const std::string& deviceName) {
    Close();
    EnsureDispatcher();
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(QString::fromStdString(deviceName));
    // Qt takes a lock file besides TIOCEXCL, which also keeps a second program out when
    // running as root.
    if (!port_->open(QIODevice::ReadWrite)) {
        Fail();
        port_.reset();
        return false;
    }
    bool ok = port_->setDataBits(QSerialPort::Data8) && port_->setParity(QSerialPort::NoParity) &&
              port_->setStopBits(QSerialPort::OneStop) &&
              port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        Fail();
        port_->close();
        port_.reset();
        return false;
    }
    // Every reply byte counts in the strict exchanges: have the driver pass each one on at once.
    lowLatency_.Enter(static_cast<int>(port_->handle()));
    return true;
}

int QtSerialDevice::ReadByte(uint8_t& byte) {
    if (!port_ || !port_->isOpen()) return -1;
    port_->clearError();
    if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(kReadTimeoutMs)) {
        if (port_->error() == QSerialPort::TimeoutError || port_->error() == QSerialPort::NoError) {
            port_->clearError();
            return 0;
        }
        Fail();
        return -1;
    }
    char c = 0;
    if (port_->read(&c, 1) != 1) {
        if (port_->error() != QSerialPort::NoError) {
            Fail();
            return -1;
        }
        return 0;
    }
    byte = static_cast<uint8_t>(c);
    return 1;
}

int32_t QtSerialDevice::Write(const uint8_t* data, int32_t count, uint32_t timeoutMs) {
    if (!port_ || !port_->isOpen()) return -1;
    port_->clearError();
    qint64 queued = port_->write(reinterpret_cast<const char*>(data), count);
    if (queued < 0) {
        Fail();
        return -1;
    }
    QDeadlineTimer deadline(timeoutMs);
    while (port_->bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            if (port_->error() != QSerialPort::TimeoutError &&
                port_->error() != QSerialPort::NoError) {
                Fail();
                return -1;
            }
            break;
        }
    }
    // What did not go out in time is dropped, as a timed-out write would leave it.
    qint64 left = port_->bytesToWrite();
    if (left > 0) port_->clear(QSerialPort::Output);
    return static_cast<int32_t>(queued - left);
}

bool QtSerialDevice::SetBaud(uint32_t baud) {
    if (!port_) return Fail();
    port_->clearError();
    if (baud == 0 || baud > static_cast<uint32_t>(INT32_MAX)) return Fail();
    return port_->setBaudRate(static_cast<qint32>(baud)) || Fail();
}

bool QtSerialDevice::SetDtr(bool on) {
    if (!port_) return Fail();
    port_->clearError();
    return port_->setDataTerminalReady(on) || Fail();
}

bool QtSerialDevice::SetRts(bool on) {
    if (!port_) return Fail();
    port_->clearError();
    return port_->setRequestToSend(on) || Fail();
}

bool QtSerialDevice::Close() {
    if (!port_) return true;
    lowLatency_.Leave();
    port_->close();
    port_.reset();
    return true;
}

}  // namespace devlink
