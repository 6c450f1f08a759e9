#include "link/WorkerMailbox.h"

#include "tests/support/WorkerHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using devlink::WorkerMailbox;

// Executes requests by writing down what it was asked; its own bar counts what reaches it.
struct Executor : devlink::MailboxExecutor, platform::ProgressBar {
    std::vector<std::string> seen;
    platform::ProgressBar* ownBar = nullptr;
    std::function<void()> duringBox;

    void SetStatusText(uint32_t id, const char* text) override {
        seen.push_back("status " + std::to_string(id) + " " + text);
    }
    void ShowMessageBox(const char* text, const char* caption, uint32_t flags) override {
        seen.push_back(std::string("box ") + caption + "|" + text + "|" + std::to_string(flags));
        if (duringBox) duringBox();
    }
    platform::ProgressBar* ProgressBarFor(platform::ProgressBar* requested) override {
        return ownBar ? ownBar : requested;
    }
    void SetRange32(int32_t lo, int32_t hi) override {
        seen.push_back("range " + std::to_string(lo) + " " + std::to_string(hi));
    }
    int32_t SetStep(int32_t s) override {
        seen.push_back("step " + std::to_string(s));
        return 0;
    }
    int32_t SetPos(int32_t p) override {
        seen.push_back("pos " + std::to_string(p));
        return 0;
    }
    int32_t StepIt() override {
        seen.push_back("stepit");
        return 0;
    }
};

// A bar that only counts the calls that reach it.
struct CountingBar : platform::ProgressBar {
    int calls = 0;
    void SetRange32(int32_t, int32_t) override { ++calls; }
    int32_t SetStep(int32_t) override { return ++calls, 0; }
    int32_t SetPos(int32_t) override { return ++calls, 0; }
    int32_t StepIt() override { return ++calls, 0; }
};

// Serves each request the moment it is posted, on the posting thread.
void ServeInline(WorkerMailbox& mailbox, Executor& executor) {
    mailbox.uiReady = 1;
    mailbox.onPosted = [&] { mailbox.ServeOnce(executor); };
}

TEST(WorkerMailboxTest, TheRequestKeepsItsOwnCopyOfEachText) {
    WorkerMailbox mailbox;
    Executor executor;
    ServeInline(mailbox, executor);

    // The worker's buffer changes (as a dead stack frame would) after the request was posted
    // and before it is carried out: the interface must still show what was posted.
    char text[32] = "Timeout !";
    char caption[8] = "READ";
    auto serve = mailbox.onPosted;
    mailbox.onPosted = [&] {
        std::memset(text, 'X', sizeof text - 1);
        std::memset(caption, 'Y', sizeof caption - 1);
        serve();
    };
    mailbox.PostMessageBox(text, caption, 0);
    mailbox.PostStatusText(1020, text);
    std::string scribbled(sizeof text - 1, 'X');
    EXPECT_EQ(executor.seen,
              (std::vector<std::string>{"box READ|Timeout !|0", "status 1020 " + scribbled}));

    // Bounded: a text longer than the room is cut, not overrun; no text is an empty one.
    mailbox.onPosted = serve;
    executor.seen.clear();
    const std::string longText(200, 'L');
    mailbox.PostMessageBox(longText.c_str(), nullptr, 0x10);
    ASSERT_EQ(executor.seen.size(), 1u);
    EXPECT_EQ(executor.seen[0],
              "box |" + std::string(WorkerMailbox::kTextCapacity - 1, 'L') + "|16");
}

// Requests posted back to back from a worker thread and served on another arrive whole and in
// order: the worker never writes a request while the server still reads the one before.
TEST(WorkerMailboxTest, BackToBackRequestsArriveWholeAndInOrder) {
    WorkerMailbox mailbox;
    testsupport::MailboxRecorder server;
    server.Start(mailbox);
    std::vector<std::string> expected;
    std::thread worker([&] {
        // Each kind twice in a row, so that each text field is written again right after use.
        for (int i = 0; i < 400; ++i) {
            const std::string status = "status text number " + std::to_string(i);
            const std::string box = "message number " + std::to_string(i / 2);
            if (i % 4 < 2) {
                mailbox.PostStatusText(1020, status.c_str());
                expected.push_back("status 1020 " + status);
            } else {
                mailbox.PostMessageBox(box.c_str(), status.c_str(), 0);
                expected.push_back("box " + status + "|" + box + "|0");
            }
        }
    });
    worker.join();
    server.Stop();
    EXPECT_EQ(server.Log(), expected);
}

TEST(WorkerMailboxTest, AFailingPostHookLeavesTheRequestToTheNextTick) {
    WorkerMailbox mailbox;
    Executor executor;
    mailbox.onPosted = [] { throw std::runtime_error("queue full"); };
    std::atomic<bool> stop{false};
    std::thread ticks([&] {
        while (!stop) {
            mailbox.ServeOnce(executor);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    mailbox.PostStatusText(1020, "Connect");
    mailbox.PostProgressPos(&executor, 3);
    stop = true;
    ticks.join();
    EXPECT_EQ(executor.seen, (std::vector<std::string>{"status 1020 Connect", "pos 3"}));
}

TEST(WorkerMailboxTest, TheServerDecidesTheBarOfEachProgressRequest) {
    WorkerMailbox mailbox;
    Executor executor;
    CountingBar requested;
    ServeInline(mailbox, executor);
    executor.ownBar = &executor;
    mailbox.PostProgressRange(&requested, 0, 31);
    mailbox.PostProgressStep(&requested, 1);
    mailbox.PostProgressPos(&requested, 4);
    mailbox.PostProgressStepIt(&requested);
    mailbox.PostProgressPos(nullptr, 5);
    EXPECT_EQ(requested.calls, 0);
    EXPECT_EQ(executor.seen,
              (std::vector<std::string>{"range 0 31", "step 1", "pos 4", "stepit", "pos 5"}));
    // The request itself is left as the worker wrote it.
    EXPECT_EQ(mailbox.progressControl.load(), nullptr);

    // Without an answer of its own the server uses the bar the request names.
    executor.ownBar = nullptr;
    executor.seen.clear();
    mailbox.PostProgressPos(&requested, 6);
    EXPECT_EQ(requested.calls, 1);
    EXPECT_TRUE(executor.seen.empty());
}

#ifdef __linux__
// The scheduler's view of a thread: 'R' running or runnable, 'S' asleep, ...
char ThreadState(long tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

TEST(WorkerMailboxTest, AWorkerHeldByAnOpenMessageBoxSleeps) {
    WorkerMailbox mailbox;
    Executor executor;
    std::atomic<long> workerTid{0};
    std::atomic<bool> boxOpen{false}, dismiss{false};
    executor.duringBox = [&] {
        boxOpen = true;
        while (!dismiss) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::atomic<bool> stop{false};
    std::thread interface([&] {
        while (!stop) {
            mailbox.ServeOnce(executor);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread worker([&] {
        workerTid = static_cast<long>(syscall(SYS_gettid));
        mailbox.PostMessageBox("EEPROM read OK", "EE READ", 0);
    });
    while (!boxOpen) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // While the box is open the worker must be asleep in its wait, not polling. It may take a
    // moment on a busy machine to get there from taking the request; then sample its state over
    // some 200 ms.
    for (int i = 0; i < 400 && ThreadState(workerTid) != 'S'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int running = 0;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ThreadState(workerTid) == 'R') ++running;
    }
    dismiss = true;
    worker.join();
    stop = true;
    interface.join();
    EXPECT_EQ(running, 0) << "the waiting worker was found running " << running << " of 40 times";
    EXPECT_EQ(executor.seen, std::vector<std::string>{"box EE READ|EEPROM read OK|0"});
}
#endif

}  // namespace
