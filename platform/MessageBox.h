#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/MessageBoxFlags.h"

class QWidget;

namespace platform {

// Shows the box; returns the command of the button that closed it.
using MessageBoxHandler =
    std::function<int(QWidget* owner, const QString& text, const QString& caption, uint32_t flags)>;

// A modal message box with one OK button (IDOK), or with MB_YESNO Yes and No (IDYES or IDNO; Esc
// answers No), owned by `owner` (which stays disabled until the box is dismissed). Runs its own
// event loop, so timers keep ticking meanwhile.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t flags);

// The system sound for a kind of message (MB_ICONEXCLAMATION, ...). Qt has one beep for all.
void MessageBeep(uint32_t type);

// Makes the sound instead of the system (tests record the call); an empty handler restores the
// real sound. Returns the previous handler.
using MessageBeepHandler = std::function<void(uint32_t type)>;
MessageBeepHandler SetMessageBeepHandler(MessageBeepHandler handler);

// Replaces the box (tests record the call and return at once); an empty handler restores the
// real one. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
