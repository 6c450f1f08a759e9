/*
 * Describes the main, transfer and About dialogs as data: each builder fills a DialogTemplate with
 * caption, styles, size, font and an item list, where each item carries its kind, id, text, styles
 * and rectangle. Each public accessor first registers the compiled-in resources once through
 * InitResources, then builds its template on the first call into a function-local static and hands
 * out that same object afterwards, so callers may keep the reference. FindDialogTemplate routes a
 * dialog id to the matching accessor, and AppIcon loads the application icon after the same
 * registration.
 */
#include "res/DialogTemplates.h"

#include <mutex>

#include "platform/Dialog.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

// Resources of a static library must be registered by name, from the global namespace.
static void InitZelkorResources() {
    Q_INIT_RESOURCE(zelkor);
}

namespace res {

using namespace platform;

namespace {

// Items with id -1 are labels and frames; they all share that id, so code cannot tell them apart
// by id.
DialogTemplate BuildMain() {
    DialogTemplate t;
    t.id = IDD_MAIN;
    t.caption = QStringLiteral("ZELKOR");
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT;
    t.exStyle = WS_EX_APPWINDOW | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
    t.cx = 302;
    t.cy = 190;
    t.fontName = QStringLiteral("Fixedsys");
    t.pointSize = 8;

    const QString none;
    auto& v = t.items;
    // Tab order as the items are listed.
    v.push_back(MakeItem(-1, ItemKind::Static, QStringLiteral("ZELKOR"),
                         SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN, 4, 4, 294, 14));
    v.push_back(MakeItem(IDC_FILE_OPEN, ItemKind::PushButton, QStringLiteral("File Open"),
                         WS_TABSTOP, 4, 23, 48, 14));
    v.push_back(MakeItem(IDC_SAVE_AS, ItemKind::PushButton, QStringLiteral("Save As"), WS_TABSTOP,
                         56, 23, 48, 14));
    v.push_back(MakeItem(IDC_EE_READ, ItemKind::PushButton, QStringLiteral("EE Read"), WS_TABSTOP,
                         108, 23, 48, 14));
    v.push_back(
        MakeItem(IDC_WPO, ItemKind::CheckBox, QStringLiteral("WPO"), WS_TABSTOP, 162, 25, 30, 10));
    v.push_back(MakeItem(IDC_EE_WRITE, ItemKind::PushButton, QStringLiteral("EE Write"), WS_TABSTOP,
                         196, 23, 48, 14));
    v.push_back(MakeItem(IDC_EXIT, ItemKind::PushButton, QStringLiteral("EXIT"), WS_TABSTOP, 250,
                         23, 48, 14));
    // Listed after the buttons, this editor at y 116 is the next tab stop after EXIT, ahead of the
    // path field at y 41 that follows it in the list. As a Custom item it names its window class
    // through className, set next.
    DialogItem hex = MakeItem(IDC_HEXEDIT, ItemKind::Custom, none,
                              ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
                              4, 116, 295, 70);
    hex.className = QStringLiteral("CHexEditBase");
    v.push_back(hex);
    v.push_back(MakeItem(IDC_PATH, ItemKind::Edit, none,
                         ES_RIGHT | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 4, 41,
                         294, 12));
    // The group box spans x 4 to 156 and y 56 to 112; the black frame inside it (x 10 to 150, y 64
    // to 80) rims the four port buttons at y 67.
    v.push_back(MakeItem(-1, ItemKind::GroupBox, none, 0, 4, 56, 152, 56));
    v.push_back(MakeItem(-1, ItemKind::Static, none, SS_BLACKFRAME, 10, 64, 140, 16));
    // COM1 opens the radio group with WS_GROUP; the buttons sit 34 units apart, at x 14, 48, 82
    // and 116.
    v.push_back(MakeItem(IDC_COM1, ItemKind::RadioButton, QStringLiteral("COM1"),
                         WS_GROUP | WS_TABSTOP, 14, 67, 32, 10));
    v.push_back(
        MakeItem(IDC_COM2, ItemKind::RadioButton, QStringLiteral("COM2"), 0, 48, 67, 32, 10));
    v.push_back(
        MakeItem(IDC_COM3, ItemKind::RadioButton, QStringLiteral("COM3"), 0, 82, 67, 32, 10));
    v.push_back(MakeItem(IDC_COM4, ItemKind::RadioButton, QStringLiteral("COM4"), WS_TABSTOP, 116,
                         67, 32, 10));
    // WS_GROUP on the label closes the port buttons' group.
    v.push_back(MakeItem(-1, ItemKind::Static, QStringLiteral("Baud:"), WS_GROUP, 10, 89, 22, 10));
    v.push_back(MakeItem(IDC_BAUD, ItemKind::Edit, none,
                         ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 34, 87, 40, 12));
    // Like the Baud label, this one and the two labels below carry WS_GROUP, so each starts a new
    // group after the control before it.
    v.push_back(MakeItem(-1, ItemKind::Static, QStringLiteral("Delay:"), WS_GROUP, 80, 89, 26, 10));
    v.push_back(MakeItem(IDC_DELAY, ItemKind::Edit, none,
                         ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 108, 87, 26, 12));
    v.push_back(MakeItem(-1, ItemKind::Static, QStringLiteral("ms"), WS_GROUP, 137, 89, 12, 10));
    v.push_back(
        MakeItem(-1, ItemKind::Static, QStringLiteral("Load Status:"), WS_GROUP, 162, 62, 56, 10));
    v.push_back(MakeItem(IDC_LOAD_STATUS, ItemKind::Static, none, SS_RIGHT, 222, 60, 76, 12,
                         WS_EX_STATICEDGE));
    v.push_back(MakeItem(-1, ItemKind::Static, QStringLiteral("Len:"), WS_GROUP, 162, 79, 56, 10));
    v.push_back(
        MakeItem(IDC_LEN, ItemKind::Static, none, SS_RIGHT, 222, 77, 76, 12, WS_EX_STATICEDGE));
    // SS_NOTIFY lets this static report clicks to the dialog, and SS_NOPREFIX keeps an '&' in the
    // text from becoming an underline.
    v.push_back(MakeItem(IDC_WEBLINK_MAIN, ItemKind::Static, QString::fromLatin1(kWebAddress),
                         SS_NOTIFY | SS_NOPREFIX, 162, 99, 136, 10));
    return t;
}

// Cancel is the only item with WS_TABSTOP, so it is the sole tab stop; the smooth progress bar
// spans x 6 to 260 of the 268-unit width.
DialogTemplate BuildTransfer() {
    DialogTemplate t;
    t.id = IDD_TRANSFER;
    t.caption = QStringLiteral("Dialog");
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 268;
    t.cy = 81;
    t.fontName = QStringLiteral("MS Sans Serif");
    t.pointSize = 8;
    auto& v = t.items;
    v.push_back(MakeItem(IDC_TRANSFER_CANCEL, ItemKind::PushButton, QStringLiteral("Cancel"),
                         WS_TABSTOP, 109, 60, 50, 14));
    v.push_back(MakeItem(IDC_PROGRESS, ItemKind::ProgressBar, QString(), PBS_SMOOTH | WS_BORDER, 6,
                         45, 254, 8));
    v.push_back(MakeItem(IDC_TRANSFER_TOP, ItemKind::Static, QString(), SS_CENTER, 5, 5, 250, 8));
    v.push_back(MakeItem(IDC_STATUS, ItemKind::Static, QString(), SS_LEFT | SS_CENTERIMAGE, 5, 20,
                         255, 15, WS_EX_CLIENTEDGE));
    return t;
}

// OK is the default push button and the only tab stop; the credit line starts with no text.
DialogTemplate BuildAbout() {
    DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = QStringLiteral("About ZELKOR");
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 182;
    t.cy = 65;
    t.fontName = QStringLiteral("MS Sans Serif");
    t.pointSize = 8;
    auto& v = t.items;
    // The icon is named by its id as text, here "128".
    v.push_back(MakeItem(-1, ItemKind::Icon, QString::number(IDI_APP), SS_ICON, 11, 17, 20, 20));
    v.push_back(MakeItem(-1, ItemKind::Static, QStringLiteral("ZELKOR programmer"), SS_NOPREFIX, 40,
                         8, 136, 8));
    // %1 takes ProductVersion(), so a version of "1.0" reads "Version 1.0, ...".
    v.push_back(MakeItem(-1, ItemKind::Static,
                         QStringLiteral("Version %1, (C) 2026 ZELKOR team").arg(ProductVersion()),
                         SS_NOPREFIX, 40, 19, 136, 8));
    v.push_back(MakeItem(IDC_ABOUT_OK, ItemKind::DefPushButton, QStringLiteral("OK"),
                         WS_GROUP | WS_TABSTOP, 140, 44, 36, 14));
    v.push_back(
        MakeItem(IDC_ABOUT_CREDIT, ItemKind::Static, QString(), SS_NOPREFIX, 40, 30, 136, 8));
    v.push_back(MakeItem(IDC_WEBLINK_ABOUT, ItemKind::Static, QString::fromLatin1(kWebAddress),
                         SS_NOTIFY | SS_NOPREFIX, 40, 47, 96, 8));
    return t;
}

}  // namespace

// std::call_once runs the registration exactly once even when threads race on the first call; the
// others wait until it has finished.
void InitResources() {
    static std::once_flag once;
    std::call_once(once, [] { InitZelkorResources(); });
}

const DialogTemplate& MainDialogTemplate() {
    InitResources();
    // The static is built on the first call only, with initialization made thread-safe by the
    // language; later calls return the same object.
    static const DialogTemplate t = BuildMain();
    return t;
}

const DialogTemplate& TransferDialogTemplate() {
    InitResources();
    static const DialogTemplate t = BuildTransfer();
    return t;
}

const DialogTemplate& AboutDialogTemplate() {
    InitResources();
    static const DialogTemplate t = BuildAbout();
    return t;
}

// Only 102, 129 and 100 match; any other id, such as the string id 101, gives nullptr.
const DialogTemplate* FindDialogTemplate(int id) {
    switch (id) {
        case IDD_MAIN:
            return &MainDialogTemplate();
        case IDD_TRANSFER:
            return &TransferDialogTemplate();
        case IDD_ABOUTBOX:
            return &AboutDialogTemplate();
        default:
            return nullptr;
    }
}

QIcon AppIcon() {
    InitResources();
    return LoadIconResource(IDI_APP);
}

}  // namespace res
