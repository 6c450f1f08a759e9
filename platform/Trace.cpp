/*
 * Writes text to stderr unchanged, adding no newline; NDEBUG builds discard it.
 */
#include "platform/Trace.h"

#include <cstdio>

namespace platform {

void Trace(const char* text) {
#ifndef NDEBUG
    if (text != nullptr) std::fputs(text, stderr);
#else
    (void)text;
#endif
}

}  // namespace platform
