/*
 * Keeps a process-wide, mutex-guarded list of format names; a name's index plus 0xC000 is its id,
 * so the second name gets 0xC001. Names match case-insensitively, so registering one again returns
 * its first id.
 */
#include "platform/ClipboardFormat.h"

#include <mutex>
#include <vector>

namespace platform {

namespace {
constexpr uint32_t kFirstRegisteredFormat = 0xC000;
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::vector<QString>& Names() {
    static std::vector<QString> names;
    return names;
}
}  // namespace

uint32_t RegisterClipboardFormat(const QString& name) {
    std::lock_guard<std::mutex> guard(Lock());
    auto& names = Names();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return kFirstRegisteredFormat + static_cast<uint32_t>(i);
    }
    names.push_back(name);
    return kFirstRegisteredFormat + static_cast<uint32_t>(names.size() - 1);
}

QString ClipboardFormatName(uint32_t id) {
    std::lock_guard<std::mutex> guard(Lock());
    const auto& names = Names();
    // The lower bound is checked before subtracting, so an id below 0xC000 cannot wrap into a
    // valid index.
    if (id < kFirstRegisteredFormat || id - kFirstRegisteredFormat >= names.size()) return {};
    return names[id - kFirstRegisteredFormat];
}

}  // namespace platform
