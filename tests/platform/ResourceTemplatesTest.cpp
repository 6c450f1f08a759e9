/*
 * Checks the compiled-in dialog templates from res against their expected layouts, and the Dialog
 * that builds widgets from them. A DialogTemplate holds an id, a caption, a size in dialog units,
 * a font, styles and an ordered item list. Dialog turns each item into a Qt widget that can be
 * reached by id through Item and ItemAs, and maps dialog units to pixels with MapDialogRect. Items
 * of a custom class are created by factories registered in WindowClassRegistry. The two helpers
 * search a template's items by id and check that an item lies within the template.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/Dialog.h"
#include "platform/WindowClassRegistry.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

using namespace platform;

namespace {

// A linear search in template order that returns the first item with the id, or nullptr. Ids such
// as -1 occur several times, so it is only meaningful for unique ids.
const DialogItem* FindItem(const DialogTemplate& t, int id) {
    for (const DialogItem& item : t.items)
        if (item.id == id) return &item;
    return nullptr;
}

// All four edges are checked in dialog units against the template size. For example, an item at x
// 4 with cx 295 fits a dialog 302 wide because 4 + 295 = 299 <= 302.
bool Inside(const DialogTemplate& t, const DialogItem& i) {
    return i.x >= 0 && i.y >= 0 && i.x + i.cx <= t.cx && i.y + i.cy <= t.cy;
}

}  // namespace

TEST(ResourceTemplates, TransferDialogIsAsDescribed) {
    const DialogTemplate& t = res::TransferDialogTemplate();
    EXPECT_EQ(t.id, 129);
    EXPECT_EQ(t.caption, QStringLiteral("Dialog"));
    EXPECT_EQ(QSize(t.cx, t.cy), QSize(268, 81));
    EXPECT_EQ(t.fontName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(t.pointSize, 8);
    struct Expect {
        int id;
        ItemKind kind;
        QRect dlu;
    };
    const Expect expected[] = {
        {2, ItemKind::PushButton, QRect(109, 60, 50, 14)},
        {1000, ItemKind::ProgressBar, QRect(6, 45, 254, 8)},
        {1004, ItemKind::Static, QRect(5, 5, 250, 8)},
        {1020, ItemKind::Static, QRect(5, 20, 255, 15)},
    };
    // Items are compared by index, so this also fixes their order in the template.
    ASSERT_EQ(t.items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DialogItem& item = t.items[i];
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.kind, expected[i].kind);
        EXPECT_EQ(QRect(item.x, item.y, item.cx, item.cy), expected[i].dlu) << item.id;
    }
    EXPECT_EQ(t.items[0].caption, QStringLiteral("Cancel"));
    EXPECT_TRUE(t.items[0].style & WS_TABSTOP);

    Dialog d(t);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_NE(d.ItemAs<QProgressBar>(1000), nullptr);
    EXPECT_TRUE(d.GetDlgItemText(1004).isEmpty());
    EXPECT_TRUE(d.GetDlgItemText(1020).isEmpty());
    // The empty label 1020 is 15 units high, and its text must be centred vertically within that
    // height.
    EXPECT_TRUE(d.ItemAs<QLabel>(1020)->alignment() & Qt::AlignVCenter);
}

TEST(ResourceTemplates, MainDialogHasItsControlsInTabOrder) {
    const DialogTemplate& t = res::MainDialogTemplate();
    EXPECT_EQ(t.id, 102);
    EXPECT_EQ(t.caption, QStringLiteral("ZELKOR"));
    EXPECT_EQ(QSize(t.cx, t.cy), QSize(302, 190));
    EXPECT_EQ(t.fontName, QStringLiteral("Fixedsys"));
    EXPECT_TRUE(t.style & WS_MINIMIZEBOX);
    EXPECT_FALSE(t.style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(t.exStyle & WS_EX_APPWINDOW);

    // Expected ids in template order, which is also the tab order. A -1 marks an item without an
    // id of its own, such as the frame at index 10 checked below.
    const int order[] = {-1,   1001, 1028, 1003, 1036, 1030, 1026, 1029, 1021, -1, -1,   1005, 1010,
                         1011, 1012, -1,   1031, -1,   1027, -1,   -1,   1024, -1, 1004, 1038};
    ASSERT_EQ(t.items.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(t.items[i].id, order[i]) << i;
        EXPECT_TRUE(Inside(t, t.items[i])) << i;
    }

    const DialogItem* hex = FindItem(t, 1029);
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->kind, ItemKind::Custom);
    EXPECT_EQ(hex->className, QStringLiteral("CHexEditBase"));
    EXPECT_EQ(hex->style, 0x4u | 0x80u | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
    EXPECT_EQ(QSize(hex->cx, hex->cy), QSize(295, 70));
    // Adds numbers to the placement: the hex editor starts at y 116 (see the last test), and 116 +
    // 70 + 4 = 190, the dialog's height.
    EXPECT_EQ(hex->y + hex->cy + 4, t.cy);  // across the bottom

    const DialogItem* path = FindItem(t, 1021);
    EXPECT_TRUE(path->style & ES_READONLY);
    EXPECT_TRUE(path->style & ES_RIGHT);
    EXPECT_EQ(FindItem(t, 1012)->style & WS_TABSTOP, WS_TABSTOP);
    EXPECT_EQ(FindItem(t, 1010)->style & WS_TABSTOP, 0u);
    // The frame has id -1 like several other items, so it is reached by its index instead of
    // FindItem.
    EXPECT_EQ(t.items[10].style & SS_TYPEMASK, SS_BLACKFRAME);
    EXPECT_TRUE(FindItem(t, 1038)->caption.startsWith(QStringLiteral("https://")));

    // Built, with the hex editor's class unknown here: an empty place, the rest works.
    Dialog d(t);
    EXPECT_EQ(d.ItemAs<QPushButton>(1001)->text(), QStringLiteral("File Open"));
    EXPECT_NE(d.ItemAs<QCheckBox>(1036), nullptr);
    EXPECT_NE(d.Item(1029), nullptr);
    EXPECT_EQ(d.ItemAs<QLineEdit>(1031)->accessibleName(), QStringLiteral("Baud"));
    EXPECT_EQ(d.ItemAs<QLineEdit>(1027)->accessibleName(), QStringLiteral("Delay"));
    // Checks 1005 within the group 1005..1012, so that the click below has a checked button to
    // clear.
    d.CheckRadioButton(1005, 1012, 1005);
    d.show();
    // A real mouse click needs the dialog to be shown. Afterwards the check must have moved from
    // 1005 to 1011 within the group.
    QTest::mouseClick(d.Item(1011), Qt::LeftButton);
    EXPECT_EQ(d.IsDlgButtonChecked(1005), 0);
    EXPECT_EQ(d.IsDlgButtonChecked(1011), 1);
    d.hide();
}

TEST(ResourceTemplates, RegisteredClassesAreCreatedByName) {
    QWidget* created = nullptr;
    uint32_t seenStyle = 0;
    int seenId = 0;
    // The factory is registered under a name only this test uses. It records the style and id it
    // receives and returns a plain child of the given parent.
    WindowClassRegistry::Register(QStringLiteral("TestClass_ResourceTemplates"),
                                  [&](QWidget* parent, uint32_t style, int id) {
                                      seenStyle = style;
                                      seenId = id;
                                      created = new QWidget(parent);
                                      return created;
                                  });
    // A copy of the template, so that renaming the class of item 1029 does not change the shared
    // template that other tests use.
    DialogTemplate t = res::MainDialogTemplate();
    for (DialogItem& item : t.items)
        if (item.id == 1029) item.className = QStringLiteral("TestClass_ResourceTemplates");
    Dialog d(t);
    EXPECT_EQ(d.Item(1029), created);
    EXPECT_EQ(seenId, 1029);
    EXPECT_EQ(seenStyle, 0x4u | 0x80u | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
    // The factory's widget must get the item's rectangle, converted from dialog units to pixels by
    // the Dialog.
    EXPECT_EQ(created->geometry(), d.MapDialogRect(QRect(4, 116, 295, 70)));
}

TEST(ResourceTemplates, TheApplicationIconIsCompiledIn) {
    EXPECT_FALSE(res::AppIcon().isNull());
    EXPECT_FALSE(res::AppIcon().pixmap(32, 32).isNull());
    const DialogTemplate& about = res::AboutDialogTemplate();
    EXPECT_EQ(about.caption, QStringLiteral("About ZELKOR"));
    Dialog d(about);
    bool iconShown = false;
    // The icon counts as shown when any QLabel in the about dialog holds a non-null pixmap.
    for (QLabel* l : d.findChildren<QLabel*>())
        if (!l->pixmap().isNull()) iconShown = true;
    EXPECT_TRUE(iconShown);
    // An unknown template id gives nullptr, not some default template.
    EXPECT_EQ(res::FindDialogTemplate(4711), nullptr);
}
