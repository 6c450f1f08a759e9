#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "image/EepromImage.h"
#include "link/ProgramSettings.h"
#include "link/TransferWorker.h"
#include "link/WorkerFlags.h"
#include "link/WorkerMailbox.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/QtProgressBar.h"

namespace devlink {

class SerialPort;
class TransferDialog;

// What the mailbox's post hook reaches: a transfer dialog while it exists, nothing afterwards.
// It is built and connected on the interface thread; the worker only emits Posted, whose queued
// call Qt builds and delivers by itself, so nothing the worker allocates is read by the interface
// thread (a hand-over that a race detector cannot see through Qt's own locking).
class TransferPostRelay : public QObject {
    Q_OBJECT

  public:
    // Only the interface thread reads or writes it.
    TransferDialog* dialog = nullptr;

  signals:
    void Posted();
};

// The small modal dialog behind every "EE Read" and "EE Write": starts the worker thread,
// executes the worker's requests (status text, message boxes, progress) and closes when the
// worker has ended. Cancel, Esc and the close box only ask the worker to stop.
class TransferDialog : public platform::Dialog, public MailboxExecutor {
    Q_OBJECT

  public:
    using WorkerProc = std::function<int32_t(TransferContext)>;

    // `worker` is the thread procedure (TransferWorker in the program).
    TransferDialog(ProgramSettings& settings, EepromImage& image, SerialPort& port,
                   platform::Clock& clock, WorkerProc worker, WorkerMailbox& mailbox = TheMailbox(),
                   WorkerFlags& flags = TheWorkerFlags());
    ~TransferDialog() override;

    // The bar the worker's progress requests address (control 1000).
    platform::QtProgressBar progress;
    // Set while a tick is being served, so that ticks during a message box do nothing.
    uint32_t inTimer = 0;

    // MailboxExecutor
    void SetStatusText(uint32_t controlId, const char* text) override;
    void ShowMessageBox(const char* text, const char* caption, uint32_t flags) override;
    platform::ProgressBar* ProgressBarFor(platform::ProgressBar* requested) override;

    // True when this dialog started a worker (false when one was still running).
    bool StartedWorker() const { return startedWorker_; }

    // After the run: what to tell the user when the adapter did not answer at some step of the
    // connect sequence, e.g. "No answer from the adapter on COM3 (/dev/ttyUSB1): no ready byte
    // after reset". Empty when every step was answered, and after a cancel, which stays silent.
    QString NoAnswerText() const;

  protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

  private:
    // The timer's consumer; also run right after a request is posted.
    void ServeMailbox();
    void ReleaseMailbox();

    ProgramSettings& settings_;
    EepromImage& image_;
    SerialPort& port_;
    platform::Clock& clock_;
    WorkerProc worker_;
    WorkerMailbox& mailbox_;
    WorkerFlags& flags_;
    bool startedWorker_ = false;
    bool cancelGiven_ = false;
    // Filled by the worker before it ends (and before its "Can't open COM" box). Shared with
    // the worker's thread, so that a worker outliving its dialog never writes into freed memory.
    std::shared_ptr<ConnectFailure> failure_ = std::make_shared<ConnectFailure>();
    bool ownsPostHook_ = false;
    std::shared_ptr<TransferPostRelay> relay_;
};

}  // namespace devlink
