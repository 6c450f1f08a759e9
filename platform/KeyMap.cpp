/*
 * Translates Qt key events into Win32 virtual-key codes and WM_CHAR codes. VirtualKey searches a
 * fixed table, then maps digit, letter and function-key ranges by arithmetic. Characters returns
 * control characters for Tab, Enter, Escape and Backspace, and otherwise the event's text,
 * replaced by a letter's control code or by nothing while Ctrl is held without Alt.
 */
#include "platform/KeyMap.h"

#include <QKeyEvent>
#include <iterator>

#include "platform/WinTypes.h"

namespace platform {

namespace {

struct KeyEntry {
    int qtKey;
    uint32_t vk;
};

constexpr uint32_t VK_NUMPAD0 = 0x60;

const KeyEntry kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Menu, VK_APPS},
};

}  // namespace

uint32_t KeyMap::VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    for (const auto& entry : kKeys)
        if (entry.qtKey == key) return entry.vk;
    // Qt's codes for digits and letters equal their ASCII values, which are also the virtual-key
    // codes; a keypad digit maps into the numpad range instead, so keypad 7 gives 0x60 + 7 = 0x67.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (event.modifiers() & Qt::KeypadModifier)
            return VK_NUMPAD0 + static_cast<uint32_t>(key - Qt::Key_0);
        return static_cast<uint32_t>(key);  // '0'..'9'
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>(key);  // 'A'..'Z'
    // Function keys are consecutive in both schemes, so F5 gives VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<uint32_t>(key - Qt::Key_F1);
    return 0;
}

std::vector<uint32_t> KeyMap::Characters(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return {0x09};
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return {0x0D};
        case Qt::Key_Escape:
            return {0x1B};
        case Qt::Key_Backspace:
            return {0x08};
        default:
            break;
    }
    std::vector<uint32_t> chars;
    const QString text = event.text();
    // With Ctrl (and not AltGr, which arrives as Ctrl+Alt) a letter gives its control code and
    // any other key no character at all, as keyboard translation does on Windows: Ctrl+1 must
    // not type a digit.
    const Qt::KeyboardModifiers mods = event.modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        const int key = event.key();
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            chars.push_back(static_cast<uint32_t>(key - Qt::Key_A + 1));
        return chars;
    }
    // Each UTF-16 unit is pushed on its own, so a character outside the Basic Multilingual Plane
    // gives two surrogate codes.
    for (const QChar c : text) chars.push_back(c.unicode());
    return chars;
}

}  // namespace platform
