#include "app/TransferDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>

#include "link/PortMap.h"
#include "link/SerialPort.h"
#include "platform/MessageBox.h"
#include "res/ResourceIds.h"
#include "tests/support/ModalRunner.h"
#include "tests/support/SimSerialDevice.h"
#include "tests/support/VirtualClock.h"

using namespace devlink;
using testutil::RunModal;

namespace {

constexpr uint32_t kStatusControl = 1020;

// Polls `done` from a worker thread; gives up after a while so that a broken test cannot keep
// a thread spinning for ever.
template <class F>
bool SpinUntil(F done, int limitMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// How every worker leaves, as the port guard does: the cancel flag, then the running flag.
void EndWorker(TransferContext& ctx) {
    ctx.flags.cancelRequested.store(0, std::memory_order_release);
    ctx.flags.workerRunning.store(0, std::memory_order_release);
}

class ProbeTransferDialog : public TransferDialog {
  public:
    using TransferDialog::TransferDialog;
    std::atomic<int> ticks{0};
    std::function<void(int tick)> onTick;

  protected:
    void OnTimer(int id) override {
        const int tick = ++ticks;
        if (onTick) onTick(tick);
        TransferDialog::OnTimer(id);
    }
};

struct Box {
    QWidget* owner;
    QString text, caption;
    uint32_t flags;
};

class TransferDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetMessageBoxHandler(
            [this](QWidget* owner, const QString& text, const QString& caption, uint32_t flags) {
                boxes.push_back({owner, text, caption, flags});
                if (boxAction) boxAction();
                return platform::IDOK;
            });
    }

    void TearDown() override {
        platform::SetMessageBoxHandler(nullptr);
        // A failed test may leave a fake worker waiting in Post: serve it out before the
        // mailbox it uses goes away.
        release = true;
        struct Null : MailboxExecutor {
            void SetStatusText(uint32_t, const char*) override {}
            void ShowMessageBox(const char*, const char*, uint32_t) override {}
        } null;
        mailbox.progressControl = nullptr;
        SpinUntil([&] {
            mailbox.ServeOnce(null);
            return flags.workerRunning.load() == 0;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::unique_ptr<ProbeTransferDialog> MakeDialog(TransferDialog::WorkerProc worker) {
        return std::make_unique<ProbeTransferDialog>(settings, image, port, clock,
                                                     std::move(worker), mailbox, flags);
    }

    ProgramSettings settings;
    EepromImage image;
    platform::SteadyClock clock;
    // The fake workers never touch the port; the dialog only hands the reference on.
    SerialPort port{clock, {}};
    WorkerMailbox mailbox;  // fresh: uiReady is 0, as at program start
    WorkerFlags flags;
    std::vector<Box> boxes;
    std::function<void()> boxAction;
    std::atomic<bool> release{false};
    std::atomic<int> workerCalls{0};
};

}  // namespace

TEST_F(TransferDialogTest, ARunShowsStatusAndProgressAndEndsAfterTheWorker) {
    flags.cancelRequested = 1;  // a late cancel from an earlier transfer
    std::atomic<bool> aboutToPost{false};
    std::atomic<uint32_t> runningAtStart{9}, cancelAtStart{9};
    auto worker = [&](TransferContext ctx) -> int32_t {
        ++workerCalls;
        runningAtStart = ctx.flags.workerRunning.load();
        cancelAtStart = ctx.flags.cancelRequested.load();
        aboutToPost = true;
        ctx.mailbox.PostStatusText(kStatusControl, "Waiting for Connect ...");
        ctx.mailbox.PostProgressRange(ctx.progress, 0, 31);
        ctx.mailbox.PostProgressStep(ctx.progress, 1);
        ctx.mailbox.PostProgressPos(ctx.progress, 0);
        ctx.mailbox.PostStatusText(kStatusControl, "Connect");
        for (int i = 1; i <= 5; ++i) ctx.mailbox.PostProgressPos(ctx.progress, i);
        ctx.mailbox.PostMessageBox("EEPROM read OK", "EE Read", 0);
        EndWorker(ctx);
        return 0;
    };
    auto d = MakeDialog(worker);

    // The first request waits for the first tick: nothing is taken before it.
    QString textAtFirstTick = QStringLiteral("unset");
    uint32_t pendingAtFirstTick = 9;
    int32_t upperAtFirstTick = 0;
    d->onTick = [&](int tick) {
        if (tick != 1) return;
        SpinUntil([&] { return aboutToPost.load(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        textAtFirstTick = d->GetDlgItemText(kStatusControl);
        pendingAtFirstTick = mailbox.requestPending.load();
        upperAtFirstTick = d->progress.Upper();
    };
    QString statusAtBox;
    int barAtBox = -1, barMaxAtBox = -1;
    boxAction = [&] {
        statusAtBox = d->GetDlgItemText(kStatusControl);
        barAtBox = d->ItemAs<QProgressBar>(res::IDC_PROGRESS)->value();
        barMaxAtBox = d->ItemAs<QProgressBar>(res::IDC_PROGRESS)->maximum();
    };

    EXPECT_EQ(RunModal(*d, nullptr), 0);
    EXPECT_EQ(workerCalls, 1);
    EXPECT_EQ(runningAtStart, 1u);  // raised before the thread started
    EXPECT_EQ(cancelAtStart, 0u);   // the old cancel did not carry over
    EXPECT_EQ(flags.workerRunning, 0u);

    EXPECT_TRUE(textAtFirstTick.isEmpty());
    EXPECT_EQ(pendingAtFirstTick, 0u);
    EXPECT_EQ(upperAtFirstTick, 30);  // the dialog's own initial range

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("EEPROM read OK"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("EE Read"));
    EXPECT_EQ(boxes[0].flags, 0u);
    EXPECT_EQ(boxes[0].owner, d.get());
    EXPECT_EQ(statusAtBox, QStringLiteral("Connect"));
    EXPECT_EQ(barAtBox, 5);
    EXPECT_EQ(barMaxAtBox, 31);
    EXPECT_TRUE(d->GetDlgItemText(res::IDC_TRANSFER_TOP).isEmpty());
    EXPECT_FALSE(mailbox.onPosted);  // released with the dialog
}

TEST_F(TransferDialogTest, AMessageBoxHoldsTheWorkerUntilDismissed) {
    std::atomic<bool> pastBox{false};
    auto worker = [&](TransferContext ctx) -> int32_t {
        ctx.mailbox.PostMessageBox("Port open failed", "ERROR", 0x10);
        pastBox = true;
        EndWorker(ctx);
        return -13;
    };
    auto d = MakeDialog(worker);
    bool heldThroughTicks = false;
    boxAction = [&] {
        // Ticks keep arriving during the box, as in its own message loop, and must not let
        // the worker go on. (A box shown from inside a tick gets no further ticks from Qt, so
        // the wait is also bounded in time.)
        const int start = d->ticks;
        (void)QTest::qWaitFor([&] { return d->ticks >= start + 2; }, 1000);
        heldThroughTicks =
            !pastBox && mailbox.uiReady == 0 && flags.workerRunning == 1 && d->IsInModalRun();
    };
    EXPECT_EQ(RunModal(*d, nullptr), 0);
    EXPECT_TRUE(heldThroughTicks);
    EXPECT_TRUE(pastBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags, 0x10u);
}

TEST_F(TransferDialogTest, CancelEscAndTheCloseBoxOnlyRequestACancel) {
    std::atomic<bool> waiting{false};
    auto worker = [&](TransferContext ctx) -> int32_t {
        ctx.mailbox.PostStatusText(kStatusControl, "Waiting for Connect ...");
        waiting = true;
        SpinUntil([&] { return release.load(); });
        EndWorker(ctx);  // a connect failure: no final message box
        return -29;
    };
    auto d = MakeDialog(worker);
    struct Step {
        const char* what;
        std::function<void()> act;
        uint32_t cancelAfter;
    };
    std::vector<std::string> failures;
    auto actions = [&] {
        if (!QTest::qWaitFor([&] { return waiting.load(); }, 5000)) {
            failures.push_back("worker never started");
            release = true;
            return;
        }
        QWidget* cancelButton = d->Item(res::IDC_TRANSFER_CANCEL);
        const Step steps[] = {
            {"Esc", [&] { QTest::keyClick(d.get(), Qt::Key_Escape); }, 1},
            {"close box", [&] { d->close(); }, 1},
            {"Alt+F4", [&] { QTest::keyClick(d.get(), Qt::Key_F4, Qt::AltModifier); }, 1},
            {"system Close", [&] { d->SendSysCommand(platform::SC_CLOSE); }, 1},
            {"Cancel button", [&] { QTest::mouseClick(cancelButton, Qt::LeftButton); }, 1},
            {"Enter on Cancel",
             [&] {
                 cancelButton->setFocus();
                 QTest::keyClick(cancelButton, Qt::Key_Return);
             },
             1},
            {"OK command", [&] { d->accept(); }, 0},
            {"About command", [&] { d->SendSysCommand(0x0010); }, 0},
            {"About command, low bits set", [&] { d->SendSysCommand(0x0013); }, 0},
        };
        for (const Step& s : steps) {
            flags.cancelRequested = 0;
            s.act();
            const int start = d->ticks;
            // Let a tick pass: the dialog must still be there.
            if (!QTest::qWaitFor([&] { return d->ticks > start; }, 5000))
                failures.push_back(std::string(s.what) + ": no tick");
            if (flags.cancelRequested != s.cancelAfter)
                failures.push_back(std::string(s.what) + ": wrong cancel flag");
            if (!d->IsInModalRun() || !d->isVisible())
                failures.push_back(std::string(s.what) + ": dialog ended");
        }
        release = true;
    };
    EXPECT_EQ(RunModal(*d, actions, 30000), 0);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(flags.workerRunning, 0u);
    // Closed silently with the status line as the worker left it.
    EXPECT_EQ(d->GetDlgItemText(kStatusControl), QStringLiteral("Waiting for Connect ..."));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferDialogTest, OpeningWhileAWorkerRunsStartsNoSecondOneAndClosesWhenItEnds) {
    // A worker left over from an earlier dialog, still addressing that dialog's bar.
    flags.workerRunning = 1;
    platform::QtProgressBar staleBar;
    std::thread leftover([&] {
        mailbox.PostStatusText(kStatusControl, "still busy");
        mailbox.PostProgressPos(&staleBar, 7);
        SpinUntil([&] { return release.load(); });
        flags.cancelRequested = 0;
        flags.workerRunning = 0;
    });
    auto d = MakeDialog([&](TransferContext) -> int32_t {
        ++workerCalls;
        return 0;
    });
    bool stayedOpen = false;
    auto actions = [&] {
        const bool served = QTest::qWaitFor(
            [&] { return d->GetDlgItemText(kStatusControl) == QStringLiteral("still busy"); },
            5000);
        const bool moved = QTest::qWaitFor([&] { return d->progress.Pos() == 7; }, 5000);
        const int start = d->ticks;
        const bool ticked = QTest::qWaitFor([&] { return d->ticks >= start + 2; }, 5000);
        stayedOpen = served && moved && ticked && d->IsInModalRun() && d->isVisible();
        release = true;
    };
    EXPECT_EQ(RunModal(*d, actions, 20000), 0);
    leftover.join();
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(d->StartedWorker());
    EXPECT_EQ(workerCalls, 0);
    EXPECT_EQ(staleBar.Pos(), 0);  // never reached through the stale pointer
    // The dialog chose its own bar while serving and left the worker's request as it was.
    EXPECT_EQ(mailbox.progressControl.load(), &staleBar);
    EXPECT_EQ(d->ItemAs<QProgressBar>(res::IDC_PROGRESS)->value(), 7);
    EXPECT_FALSE(mailbox.onPosted);
}

TEST_F(TransferDialogTest, RequestsAreServedWhenPostedNotOnlyOnTicks) {
    constexpr int kRequests = 30;
    std::atomic<int> ticksBefore{0}, ticksAfter{0};
    ProbeTransferDialog* dialog = nullptr;
    auto worker = [&](TransferContext ctx) -> int32_t {
        ctx.mailbox.PostProgressPos(ctx.progress, 0);  // waits for the first tick
        ticksBefore = dialog->ticks.load();
        for (int i = 1; i <= kRequests; ++i) ctx.mailbox.PostProgressPos(ctx.progress, i);
        ticksAfter = dialog->ticks.load();
        EndWorker(ctx);
        return 0;
    };
    auto d = MakeDialog(worker);
    dialog = d.get();
    EXPECT_EQ(RunModal(*d, nullptr), 0);
    EXPECT_EQ(d->progress.Pos(), kRequests);
    // Served on ticks alone, they would need one tick each.
    EXPECT_LT(ticksAfter - ticksBefore, kRequests / 2);
}

TEST_F(TransferDialogTest, AWorkerThatThrowsStillLetsTheDialogClose) {
    auto d = MakeDialog([&](TransferContext) -> int32_t { throw std::runtime_error("boom"); });
    EXPECT_EQ(RunModal(*d, nullptr), 0);
    EXPECT_EQ(flags.workerRunning, 0u);
}

namespace {

// A port whose name leads nowhere: Open fails with -3 before any device is made.
SerialPort::NameResolver NoDevice() {
    return [](const std::string&) { return std::string(); };
}
SerialPort::NameResolver SameName() {
    return [](const std::string& com) { return com; };
}

// Maps COM1 to `path` for the life of the object, then restores the mapping.
struct Com1MappedTo {
    explicit Com1MappedTo(const QString& path) : previous(PortMap::DeviceForNumber(1)) {
        PortMap::SetDeviceForNumber(1, path);
    }
    ~Com1MappedTo() { PortMap::SetDeviceForNumber(1, previous); }
    QString previous;
};

}  // namespace

// The real worker against the simulated adapter, in virtual time: after each step that got no
// answer, or a wrong one, the dialog names the port, its device and the step.
TEST_F(TransferDialogTest, AnUnansweredStepIsNamedAfterTheRun) {
    using adaptersim::Faults;
    using adaptersim::Reply;
    struct Case {
        const char* name;
        void (*fault)(Faults&);
        uint8_t wpo;
        const char* step;  // empty: every step answered
    };
    const Case cases[] = {
        {"no ready byte", [](Faults& f) { f.silent = true; }, 0, "no ready byte after reset"},
        {"wrong WPO reply", [](Faults& f) { f.wpoReply = Reply::Wrong; }, 1,
         "wrong reply to the WPO command"},
        {"missing WPO reply", [](Faults& f) { f.wpoReply = Reply::Missing; }, 1,
         "no reply to the WPO command"},
        {"wrong hello reply", [](Faults& f) { f.helloReply = Reply::Wrong; }, 0,
         "wrong handshake reply"},
        {"missing hello reply", [](Faults& f) { f.helloReply = Reply::Missing; }, 0,
         "no handshake reply"},
        {"swapped confirmation", [](Faults& f) { f.confirmReply = Reply::Swapped; }, 0,
         "wrong confirmation after the baud switch"},
        {"wrong confirmation", [](Faults& f) { f.confirmReply = Reply::Wrong; }, 0,
         "wrong confirmation after the baud switch"},
        {"missing confirmation", [](Faults& f) { f.confirmReply = Reply::Missing; }, 0,
         "no confirmation after the baud switch"},
        {"all answered", [](Faults&) {}, 1, ""},
    };
    const Com1MappedTo mapped(QStringLiteral("/dev/ttyUSB7"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults;
        c.fault(faults);
        platform::VirtualClock virtualTime{1000};
        adaptersim::SimLine line(virtualTime, faults);
        SerialPort simPort(
            virtualTime, [&line] { return line.MakeDevice(); }, SameName());
        settings.portNumber = "1";
        settings.baudRate = "19200";
        settings.wpo = c.wpo;
        settings.operation = 'R';
        boxes.clear();
        TransferDialog d(settings, image, simPort, virtualTime, TransferWorker, mailbox, flags);
        ASSERT_EQ(RunModal(d, nullptr, 20000), 0);
        if (*c.step) {
            EXPECT_EQ(
                d.NoAnswerText(),
                QStringLiteral("No answer from the adapter on COM1 (/dev/ttyUSB7): ") + c.step);
            EXPECT_TRUE(boxes.empty());  // the worker itself says nothing
        } else {
            EXPECT_TRUE(d.NoAnswerText().isEmpty());
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "EEPROM read OK");
        }
    }
}

// A cancel stays silent, even when the worker then ends on a step that got no answer.
TEST_F(TransferDialogTest, ACancelledRunNamesNoStep) {
    std::atomic<bool> started{false};
    auto worker = [&](TransferContext ctx) -> int32_t {
        started = true;
        SpinUntil([&] { return ctx.flags.cancelRequested.load() != 0; });
        *ctx.failure = {ConnectStep::ReadyByte, false};
        EndWorker(ctx);
        return -1;
    };
    auto d = MakeDialog(worker);
    EXPECT_EQ(RunModal(*d,
                       [&] {
                           SpinUntil([&] { return started.load(); });
                           QTest::keyClick(d.get(), Qt::Key_Escape);
                       }),
              0);
    EXPECT_TRUE(d->NoAnswerText().isEmpty());

    // The same end without the cancel is named.
    auto named = MakeDialog([](TransferContext ctx) -> int32_t {
        *ctx.failure = {ConnectStep::ReadyByte, false};
        EndWorker(ctx);
        return -1;
    });
    settings.portNumber = "2";
    const QString device = PortMap::DeviceForNumber(2);
    EXPECT_EQ(RunModal(*named, nullptr), 0);
    EXPECT_EQ(named->NoAnswerText(),
              "No answer from the adapter on COM2 (" + device + "): no ready byte after reset");
}

// "Can't open COM" keeps its line and gains one with the device and the reason.
TEST_F(TransferDialogTest, TheOpenFailureBoxSaysWhichDeviceAndWhy) {
    QTemporaryDir dir;
    const QString present = dir.filePath("ttyUSB0");
    {
        QFile f(present);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString gone = dir.filePath("ttyUSB9");
    platform::VirtualClock virtualTime{1000};
    adaptersim::SimLine line(virtualTime);
    struct Case {
        const char* name;
        QString mapping;
        const char* baud;
        bool holdLine;  // another program has the port open
        SerialPort::NameResolver resolver;
        QString second;
    };
    const Case cases[] = {
        {"missing device", gone, "9600", false, NoDevice(), gone + ": no such device."},
        {"held by another program", present, "9600", true, SameName(),
         present + ": held by another program."},
        {"no baud rate", present, "abc", false, SameName(), present + ": \"abc\" is no baud rate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Com1MappedTo mapped(c.mapping);
        SerialPort simPort(
            virtualTime, [&line] { return line.MakeDevice(); }, c.resolver);
        auto holder = line.MakeDevice();
        if (c.holdLine) {
            ASSERT_TRUE(holder->Open("COM1"));
        }
        settings.portNumber = "1";
        settings.baudRate = c.baud;
        settings.operation = 'W';
        boxes.clear();
        TransferDialog d(settings, image, simPort, virtualTime, TransferWorker, mailbox, flags);
        ASSERT_EQ(RunModal(d, nullptr), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Can't open COM\n" + c.second);
        EXPECT_EQ(boxes[0].caption, "ERROR");
        EXPECT_EQ(boxes[0].flags, 0x10u);
        EXPECT_TRUE(d.NoAnswerText().isEmpty());  // said once, in the box
        if (c.holdLine) holder->Close();
    }
}

TEST_F(TransferDialogTest, TheTitleNamesTheOperation) {
    for (const auto& [operation, title] : {std::pair{'R', "EE Read"}, std::pair{'W', "EE Write"}}) {
        settings.operation = operation;
        QString shown;
        auto d = MakeDialog([](TransferContext ctx) -> int32_t {
            EndWorker(ctx);
            return 0;
        });
        d->onTick = [&](int) { shown = d->windowTitle(); };
        EXPECT_EQ(RunModal(*d, nullptr), 0);
        EXPECT_EQ(shown, title);
    }
}
