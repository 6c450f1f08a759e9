#pragma once

namespace platform {

// Debug trace channel for diagnostic lines; emits nothing in release builds (NDEBUG).
void Trace(const char* text);

}  // namespace platform
