#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace platform {

class View;

// Makes a default-constructed object of the factory's class.
using RuntimeClassFactory = std::function<std::unique_ptr<View>()>;

// Classes that code creates by name, the way a frame creates its view from a class name given
// to it: each record carries the name and a factory that default-constructs one object.
class RuntimeClassRegistry {
  public:
    static bool IsRegistered(const QString& className);
    // Returns false when the factory is empty or a class of that name is already registered
    // (the first one stays).
    static bool Register(const QString& className, RuntimeClassFactory factory);
    // A new object of the named class; nullptr when the class is unknown.
    static std::unique_ptr<View> CreateObject(const QString& className);
};

}  // namespace platform
