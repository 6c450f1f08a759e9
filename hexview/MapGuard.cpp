#include "hexview/MapGuard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace hexview {

namespace {

// Mappings guarded at once: a viewer holds one file, two while it swaps in a new one.
constexpr int kSlots = 8;

// Read by the signal handler, so plain lock-free atomics only.
struct Slot {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};

Slot g_slots[kSlots];
std::atomic<uintptr_t> g_pageSize{0};
struct sigaction g_previous;
std::once_flag g_installOnce;
bool g_installed = false;
std::mutex g_slotMutex;  // guards taking and freeing slots, never held in the handler

// Passes a fault that is not ours on to the handler that was there before us.
void ForwardFault(int sig, siginfo_t* info, void* context) {
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(sig, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN &&
        g_previous.sa_handler != nullptr) {
        g_previous.sa_handler(sig);
        return;
    }
    // The default action: put it back; the faulting read runs again and ends the process as it
    // would have without us.
    sigaction(SIGBUS, &g_previous, nullptr);
}

void OnBusError(int sig, siginfo_t* info, void* context) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t pageSize = g_pageSize.load(std::memory_order_relaxed);
    for (Slot& slot : g_slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end) continue;
        // The page past the file's end becomes zeros; the read is then retried and succeeds.
        void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        void* zero = mmap(page, pageSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zero == MAP_FAILED) break;
        slot.faulted.store(true, std::memory_order_release);
        return;
    }
    ForwardFault(sig, info, context);
}

void Install() {
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return;
    g_pageSize.store(static_cast<uintptr_t>(pageSize));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    g_installed = sigaction(SIGBUS, &action, &g_previous) == 0;
}

}  // namespace

bool MapGuard::Guard(void* begin, size_t length) {
    Release();
    std::call_once(g_installOnce, Install);
    if (!g_installed || begin == nullptr || length == 0) return false;
    const uintptr_t b = reinterpret_cast<uintptr_t>(begin);
    std::lock_guard<std::mutex> lock(g_slotMutex);
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        if (slot.begin.load() != 0) continue;
        slot.faulted.store(false);
        slot.end.store(b + length, std::memory_order_release);
        slot.begin.store(b, std::memory_order_release);
        slot_ = i;
        return true;
    }
    return false;
}

void MapGuard::Release() {
    if (slot_ < 0) return;
    std::lock_guard<std::mutex> lock(g_slotMutex);
    Slot& slot = g_slots[slot_];
    slot.begin.store(0, std::memory_order_release);
    slot.end.store(0, std::memory_order_release);
    slot_ = -1;
}

bool MapGuard::Faulted() const {
    return slot_ >= 0 && g_slots[slot_].faulted.load(std::memory_order_acquire);
}

}  // namespace hexview
