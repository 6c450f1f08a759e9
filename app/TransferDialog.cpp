#include "app/TransferDialog.h"

#include <QProgressBar>
#include <system_error>
#include <thread>

#include "app/PortMenu.h"
#include "link/DecimalText.h"
#include "link/PortMap.h"
#include "platform/MessageBox.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

// Qt builds the queued call of a signal on the emitting thread and frees it on the receiving
// one, ordered by its own locking, which ThreadSanitizer cannot see (Qt is not instrumented). In
// a ThreadSanitizer build the worker's emit is therefore not recorded as the worker's writes;
// the emit touches no data of ours.
#if defined(__SANITIZE_THREAD__)
#define ZELKOR_TSAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZELKOR_TSAN_BUILD 1
#endif
#endif
#ifdef ZELKOR_TSAN_BUILD
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#define ZELKOR_QT_HANDOVER_BEGIN() AnnotateIgnoreWritesBegin(__FILE__, __LINE__)
#define ZELKOR_QT_HANDOVER_END() AnnotateIgnoreWritesEnd(__FILE__, __LINE__)
#else
#define ZELKOR_QT_HANDOVER_BEGIN() ((void)0)
#define ZELKOR_QT_HANDOVER_END() ((void)0)
#endif

namespace devlink {

namespace {
constexpr int kTimerId = 1;
constexpr int kTimerPeriodMs = 100;
// The bar's range until the worker sets its own.
constexpr int32_t kInitialRangeUpper = 30;

constexpr auto kRelease = std::memory_order_release;
constexpr auto kAcquire = std::memory_order_acquire;

QString FromWorker(const char* text) {
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The window title names the operation, as the main window's buttons do.
QString TitleFor(char operation) {
    switch (operation) {
        case 'R':
            return QStringLiteral("EE Read");
        case 'W':
            return QStringLiteral("EE Write");
        default:
            return QString();
    }
}
}  // namespace

TransferDialog::TransferDialog(ProgramSettings& settings, EepromImage& image, SerialPort& port,
                               platform::Clock& clock, WorkerProc worker, WorkerMailbox& mailbox,
                               WorkerFlags& flags)
    : platform::Dialog(res::TransferDialogTemplate(), nullptr),
      settings_(settings),
      image_(image),
      port_(port),
      clock_(clock),
      worker_(std::move(worker)),
      mailbox_(mailbox),
      flags_(flags),
      relay_(std::make_shared<TransferPostRelay>()) {
    relay_->dialog = this;
    // Connected once, here on the interface thread; a post from the worker queues the call.
    TransferPostRelay* relay = relay_.get();
    connect(
        relay, &TransferPostRelay::Posted, relay,
        [relay] {
            if (relay->dialog) relay->dialog->ServeMailbox();
        },
        Qt::QueuedConnection);
}

TransferDialog::~TransferDialog() {
    relay_->dialog = nullptr;
    ReleaseMailbox();
}

bool TransferDialog::OnInitDialog() {
    platform::Dialog::OnInitDialog();
    progress.Attach(ItemAs<QProgressBar>(res::IDC_PROGRESS));
    if (const QString title = TitleFor(settings_.operation); !title.isEmpty())
        setWindowTitle(title);

    if (flags_.workerRunning.load(kAcquire)) {
        // A transfer is still under way: start no second worker and leave its flags and post
        // hook alone, but keep serving so that this dialog closes when that worker ends.
        SetTimer(kTimerId, kTimerPeriodMs);
        return true;
    }

    progress.SetRange32(0, kInitialRangeUpper);
    progress.SetStep(1);
    progress.SetPos(0);

    // Serve a request the moment it is posted, not only on the next tick. The hook keeps the
    // relay alive for as long as a worker may post; the relay turns the queued call into nothing
    // once this dialog is gone.
    std::shared_ptr<TransferPostRelay> relay = relay_;
    mailbox_.onPosted = [relay] {
        ZELKOR_QT_HANDOVER_BEGIN();
        emit relay->Posted();
        ZELKOR_QT_HANDOVER_END();
    };
    ownsPostHook_ = true;

    // Raised before the thread exists, so that no tick can find it clear before the worker
    // runs; a cancel left over from the last transfer is dropped here.
    flags_.cancelRequested.store(0, kRelease);
    flags_.workerRunning.store(1, kRelease);
    *failure_ = {};
    TransferContext context{settings_, image_, port_,     mailbox_,
                            flags_,    clock_, &progress, failure_.get()};
    try {
        std::thread([worker = worker_, context, &flags = flags_, failure = failure_] {
            try {
                worker(context);
            } catch (...) {
                // A worker that fails unexpectedly still lets its dialog close.
                flags.cancelRequested.store(0, kRelease);
                flags.workerRunning.store(0, kRelease);
            }
        }).detach();
        startedWorker_ = true;
    } catch (const std::system_error&) {
        // No thread: the first tick finds no worker and closes the dialog.
        flags_.workerRunning.store(0, kRelease);
    }

    SetTimer(kTimerId, kTimerPeriodMs);
    return true;
}

void TransferDialog::OnTimer(int) {
    ServeMailbox();
}

void TransferDialog::ServeMailbox() {
    if (inTimer) return;  // a tick during a message box of the worker
    inTimer = 1;
    mailbox_.ServeOnce(*this);
    // The only way this dialog ends: after the worker has ended.
    if (!flags_.workerRunning.load(kAcquire)) EndDialog(0);
    inTimer = 0;
}

void TransferDialog::SetStatusText(uint32_t controlId, const char* text) {
    if (controlId > static_cast<uint32_t>(INT32_MAX)) return;
    SetDlgItemText(static_cast<int>(controlId), FromWorker(text));
}

// Progress requests always address this dialog's own bar, whatever bar the worker named.
platform::ProgressBar* TransferDialog::ProgressBarFor(platform::ProgressBar*) {
    return &progress;
}

void TransferDialog::ShowMessageBox(const char* text, const char* caption, uint32_t flags) {
    QString body = FromWorker(text);
    // The port did not open: say which device and why under the box's own line. The worker
    // recorded the reason before it posted this box.
    if (failure_->openResult != 0) {
        body +=
            QLatin1Char('\n') + app::PortOpenFailureLine(TextToInt(settings_.portNumber),
                                                         QString::fromStdString(settings_.baudRate),
                                                         failure_->openResult);
    }
    platform::MessageBox(this, body, FromWorker(caption), flags);
}

QString TransferDialog::NoAnswerText() const {
    // Read only after the worker ended: it wrote the failure before clearing its running flag.
    if (!startedWorker_ || cancelGiven_ || flags_.workerRunning.load(kAcquire)) return {};
    const std::string step = ConnectFailureText(*failure_);
    if (step.empty()) return {};
    const int n = TextToInt(settings_.portNumber);
    const QString device = n >= 1 && n <= 4 ? PortMap::DeviceForNumber(n) : QString();
    return QStringLiteral("No answer from the adapter on COM%1 (%2): %3")
        .arg(QString::number(n), device, QString::fromStdString(step));
}

// Enter must not end the dialog while a worker runs: there is no OK command here.
void TransferDialog::OnOK() {}

// The close box and the system menu's Close arrive here too (as the cancel command), and the
// system menu has no other command this dialog acts on.
void TransferDialog::OnCancel() {
    cancelGiven_ = true;
    flags_.cancelRequested.store(1, kRelease);
}

void TransferDialog::OnDestroy() {
    platform::Dialog::OnDestroy();
    ReleaseMailbox();
}

void TransferDialog::ReleaseMailbox() {
    // The hook may only change while no worker runs; if one still does, the relay keeps the
    // hook harmless instead.
    if (!ownsPostHook_ || flags_.workerRunning.load(kAcquire)) return;
    mailbox_.onPosted = nullptr;
    ownsPostHook_ = false;
}

}  // namespace devlink
