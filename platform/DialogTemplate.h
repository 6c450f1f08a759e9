#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// Window and control style bits, with their Win32 values, so that templates read like the
// resource script they stand for. The layer never includes <windows.h>, so the names are free.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;

constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
constexpr uint32_t WS_EX_STATICEDGE = 0x00020000;
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;

constexpr uint32_t DS_SETFONT = 0x40;
constexpr uint32_t DS_MODALFRAME = 0x80;

constexpr uint32_t ES_LEFT = 0x0000;
constexpr uint32_t ES_CENTER = 0x0001;
constexpr uint32_t ES_RIGHT = 0x0002;
constexpr uint32_t ES_READONLY = 0x0800;

constexpr uint32_t SS_LEFT = 0x0000;
constexpr uint32_t SS_CENTER = 0x0001;
constexpr uint32_t SS_RIGHT = 0x0002;
constexpr uint32_t SS_ICON = 0x0003;
constexpr uint32_t SS_BLACKFRAME = 0x0007;
constexpr uint32_t SS_TYPEMASK = 0x001F;
constexpr uint32_t SS_NOPREFIX = 0x0080;
constexpr uint32_t SS_NOTIFY = 0x0100;
constexpr uint32_t SS_CENTERIMAGE = 0x0200;
constexpr uint32_t SS_SUNKEN = 0x1000;

constexpr uint32_t PBS_SMOOTH = 0x01;

// Dialog result and command identifiers the ending rules use.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Notification codes carried by a command.
constexpr int BN_CLICKED = 0;

// System commands.
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_CLOSE = 0xF060;
// System command ids are compared with their low four bits ignored.
constexpr uint32_t SC_MASK = 0xFFF0;

// What a template item creates. Buttons and statics take their finer look from the style bits
// (alignment, edges, frames) as the real controls do.
enum class ItemKind {
    PushButton,
    DefPushButton,
    CheckBox,     // automatic check box
    RadioButton,  // automatic radio button; WS_GROUP starts a new group
    Edit,
    Static,  // text; SS_BLACKFRAME gives a frame without text
    GroupBox,
    ProgressBar,
    Icon,    // caption is the icon resource number, e.g. "128"
    Custom,  // a registered window class (className)
};

struct DialogItem {
    int id = -1;  // -1 for items nobody addresses
    ItemKind kind = ItemKind::Static;
    QString caption;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    QString className;                 // for ItemKind::Custom
};

// One item as a resource script line gives it: id, kind, caption, style, position and size.
inline DialogItem MakeItem(int id, ItemKind kind, const QString& caption, uint32_t style, int x,
                           int y, int cx, int cy, uint32_t exStyle = 0) {
    DialogItem item;
    item.id = id;
    item.kind = kind;
    item.caption = caption;
    item.style = style;
    item.exStyle = exStyle;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// A dialog as a resource describes it: sizes in dialog units of its own font, items in tab
// order (the order in which they are created).
struct DialogTemplate {
    int id = 0;
    QString caption;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int cx = 0, cy = 0;  // dialog units
    QString fontName;
    int pointSize = 8;
    std::vector<DialogItem> items;
};

}  // namespace platform
