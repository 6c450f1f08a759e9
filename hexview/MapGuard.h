#pragma once

#include <cstddef>

namespace hexview {

// Keeps a read-only file mapping readable when the file shrinks under it. Reading a mapped page
// that lies beyond the file's new end raises SIGBUS; while a mapping is guarded, such a fault
// puts a page of zeros in place of the lost one and notes it, so the viewer goes on and can
// notice the change instead of being killed. Faults outside guarded mappings go to whatever
// handled SIGBUS before.
class MapGuard {
  public:
    MapGuard() = default;
    ~MapGuard() { Release(); }
    MapGuard(const MapGuard&) = delete;
    MapGuard& operator=(const MapGuard&) = delete;

    // Guards the mapping [begin, begin + length); false when no guard could be set up (the
    // mapping must then not be used).
    bool Guard(void* begin, size_t length);
    // Ends the guard; call before the mapping goes.
    void Release();
    // True once a read beyond the file's end has been answered with zeros.
    bool Faulted() const;

  private:
    int slot_ = -1;
};

}  // namespace hexview
