/*
 * Keeps one process-wide map from window class name to factory: Register adds a name only once,
 * Replace swaps or removes a factory, and Create calls the named factory with the parent, style
 * and id, returning nullptr for an unknown name.
 */
#include "platform/WindowClassRegistry.h"

#include <map>

namespace platform {

namespace {
// Built on the first call, so registering from another static's initializer finds the map already
// constructed.
std::map<QString, WindowFactory>& Classes() {
    static std::map<QString, WindowFactory> classes;
    return classes;
}
}  // namespace

bool WindowClassRegistry::IsRegistered(const QString& className) {
    return Classes().count(className) != 0;
}

bool WindowClassRegistry::Register(const QString& className, WindowFactory factory) {
    if (IsRegistered(className) || !factory) return false;
    Classes().emplace(className, std::move(factory));
    return true;
}

WindowFactory WindowClassRegistry::Replace(const QString& className, WindowFactory factory) {
    WindowFactory previous;
    auto it = Classes().find(className);
    if (it != Classes().end()) {
        previous = std::move(it->second);
        Classes().erase(it);
    }
    // emplace never overwrites an existing entry, hence the erase above; an empty factory leaves
    // the name unregistered.
    if (factory) Classes().emplace(className, std::move(factory));
    return previous;
}

QWidget* WindowClassRegistry::Create(const QString& className, QWidget* parent, uint32_t style,
                                     int id) {
    auto it = Classes().find(className);
    if (it == Classes().end()) return nullptr;
    return it->second(parent, style, id);
}

}  // namespace platform
