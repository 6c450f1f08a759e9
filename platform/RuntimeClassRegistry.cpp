/*
 * Keeps one map from class name to factory: Register adds each name once, and CreateObject calls
 * the stored factory or returns nullptr for a name never registered.
 */
#include "platform/RuntimeClassRegistry.h"

#include <map>

#include "platform/View.h"

namespace platform {

namespace {
std::map<QString, RuntimeClassFactory>& Classes() {
    // Built on first use, so registering from another file's static initializer finds the map
    // ready.
    static std::map<QString, RuntimeClassFactory> classes;
    return classes;
}
}  // namespace

bool RuntimeClassRegistry::IsRegistered(const QString& className) {
    return Classes().count(className) != 0;
}

bool RuntimeClassRegistry::Register(const QString& className, RuntimeClassFactory factory) {
    if (!factory || IsRegistered(className)) return false;
    Classes().emplace(className, std::move(factory));
    return true;
}

std::unique_ptr<View> RuntimeClassRegistry::CreateObject(const QString& className) {
    auto it = Classes().find(className);
    if (it == Classes().end()) return nullptr;
    return it->second();
}

}  // namespace platform
