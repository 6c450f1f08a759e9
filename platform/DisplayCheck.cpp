#include "platform/DisplayCheck.h"

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace platform {

namespace {

// Where a local X server listens: display n at this folder's "Xn".
constexpr const char* kX11SocketFolder = "/tmp/.X11-unix/X";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

#ifndef Q_OS_WIN
// Whether an X server answers at a local display name such as ":0" or ":99.0". A name with a
// host part (forwarded displays) is taken as reachable: only the connection itself can tell.
bool LocalXServerListens(const std::string& display) {
    if (display.empty() || display[0] != ':') return true;
    const std::string number = display.substr(1, display.find('.') - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return true;
    const std::string path = kX11SocketFolder + number;
    for (bool abstract : {false, true}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return true;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The abstract name starts with a zero byte; Linux servers listen on both.
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(),
                    std::min(path.size(), sizeof address.sun_path - 1 - offset));
        const socklen_t length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        close(fd);
        if (ok) return true;
    }
    return false;
}
#endif

// Whether one platform name of QT_QPA_PLATFORM ("xcb", "wayland", "offscreen:arg", ...) has
// what it needs.
std::string CheckPlatform(std::string_view name) {
    name = name.substr(0, name.find(':'));
#ifndef Q_OS_WIN
    if (name == "xcb") {
        const std::string display = Env("DISPLAY");
        if (display.empty()) return "no display here (DISPLAY is unset)";
        if (!LocalXServerListens(display)) return "no X server answers at DISPLAY=" + display;
        return {};
    }
    if (name.substr(0, 7) == "wayland" && Env("WAYLAND_DISPLAY").empty())
        return "no display here (WAYLAND_DISPLAY is unset)";
#endif
    return {};  // offscreen, vnc, eglfs, ...: no display server needed, or none we can check
}

}  // namespace

std::string MissingDisplay() {
#ifdef Q_OS_WIN
    return {};
#else
    const std::string platforms = Env("QT_QPA_PLATFORM");
    if (platforms.empty()) {
        if (!Env("WAYLAND_DISPLAY").empty()) return {};
        if (Env("DISPLAY").empty())
            return "no display here (DISPLAY and WAYLAND_DISPLAY are unset)";
        return CheckPlatform("xcb");
    }
    // A list of fallbacks: one that works is enough.
    std::string first;
    size_t start = 0;
    while (start <= platforms.size()) {
        const size_t end = std::min(platforms.find(';', start), platforms.size());
        const std::string reason =
            CheckPlatform(std::string_view(platforms).substr(start, end - start));
        if (reason.empty()) return {};
        if (first.empty()) first = reason;
        start = end + 1;
    }
    return first;
#endif
}

}  // namespace platform
