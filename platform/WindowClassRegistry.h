#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace platform {

// Creates the widget for a window of a registered class. The widget it returns also implements
// platform::Window when the class is one of the controls' window classes.
using WindowFactory = std::function<QWidget*(QWidget* parent, uint32_t style, int id)>;

// Window classes by name ("CHexEditBase", "CHexEditBase_SC"), so that dialog templates and code
// can create a control's window just by naming its class.
class WindowClassRegistry {
public:
    static bool IsRegistered(const QString& className);
    // Returns false when a class of that name is already registered (the first one stays).
    static bool Register(const QString& className, WindowFactory factory);
    // Replaces a class's factory and returns the previous one (empty when the class was
    // unknown); an empty factory removes the class. Lets tests make window creation fail.
    static WindowFactory Replace(const QString& className, WindowFactory factory);
    // nullptr when the class is unknown or its factory refuses to create the window.
    static QWidget* Create(const QString& className, QWidget* parent, uint32_t style, int id);
};

}  // namespace platform
