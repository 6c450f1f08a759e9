// The view that hosts one control: created by name, the control's window at the view's full
// size with its fixed id and style, resizing, and a control that cannot be created.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <memory>

#include "HexEditTestSupport.h"
#include "hexedit/CHexEditBaseView.h"
#include "platform/QtWindow.h"
#include "tests/support/RecordingSurface.h"
#include "platform/RuntimeClassRegistry.h"
#include "platform/WindowClassRegistry.h"

namespace hexedit::test {
namespace {

using namespace platform;

constexpr uint32_t kViewStyle = WS_CHILD | WS_VISIBLE;
constexpr int kViewId = 0xE900;

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QtWindow* ControlWindow(CHexEditBaseView& view) {
    return dynamic_cast<QtWindow*>(view.GetHexEditCtrl().GetWindow());
}

// A view made by name inside a shown frame, created at the given size.
struct ViewFixture {
    explicit ViewFixture(int width = 400, int height = 300) {
        CHexEditBaseView::RegisterRuntimeClass();
        frame.resize(width + 20, height + 20);
        std::unique_ptr<View> made = RuntimeClassRegistry::CreateObject("CHexEditBaseView");
        view.reset(dynamic_cast<CHexEditBaseView*>(made.release()));
        EXPECT_NE(view, nullptr);
        created = view->Create(kViewStyle, Rect{0, 0, width, height}, &frame, kViewId);
        frame.show();
        Settle();
    }
    QWidget frame;
    std::unique_ptr<CHexEditBaseView> view;
    bool created = false;
};

TEST(HexEditView, IsCreatableByName) {
    CHexEditBaseView::RegisterRuntimeClass();
    CHexEditBaseView::RegisterRuntimeClass();  // a second registration changes nothing
    std::unique_ptr<View> a = RuntimeClassRegistry::CreateObject("CHexEditBaseView");
    std::unique_ptr<View> b = RuntimeClassRegistry::CreateObject("CHexEditBaseView");
    ASSERT_NE(dynamic_cast<CHexEditBaseView*>(a.get()), nullptr);
    EXPECT_NE(a.get(), b.get());
    // Constructed only: no window yet, and the control has none either.
    EXPECT_FALSE(a->WindowExists());
    EXPECT_EQ(dynamic_cast<CHexEditBaseView*>(a.get())->GetHexEditCtrl().GetWindow(), nullptr);
    EXPECT_EQ(RuntimeClassRegistry::CreateObject("CHexEditBase_View"), nullptr);
    EXPECT_EQ(RuntimeClassRegistry::CreateObject(""), nullptr);
}

TEST(HexEditView, ControlFillsTheViewWithItsOwnIdAndStyle) {
    ViewFixture f(400, 300);
    ASSERT_TRUE(f.created);
    EXPECT_TRUE(f.view->WindowExists());
    EXPECT_EQ(f.view->GetDlgCtrlID(), kViewId);
    QtWindow* w = ControlWindow(*f.view);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), f.view.get());
    EXPECT_EQ(w->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(w->GetDlgCtrlID(), 256);
    EXPECT_EQ(w->GetStyle(), WS_CHILD | WS_VISIBLE | ES_MULTILINE);
    EXPECT_TRUE(w->isVisible());
    // Multi-line: a buffer taller than the view gets the vertical bar.
    std::vector<uint8_t> data = Ramp(4096);
    f.view->GetHexEditCtrl().SetDataPointer(data.data(), 4096, true);
    f.view->resize(401, 300);  // any size change lays the control out again
    Settle();
    EXPECT_EQ(w->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(HexEditView, EveryResizeResizesTheControl) {
    ViewFixture f(400, 300);
    ASSERT_TRUE(f.created);
    std::vector<uint8_t> data = Ramp(512);
    f.view->GetHexEditCtrl().SetDataPointer(data.data(), 512, true);
    QtWindow* w = ControlWindow(*f.view);
    for (QSize size : {QSize(640, 120), QSize(37, 500), QSize(400, 300)}) {
        f.view->resize(size);
        Settle();
        EXPECT_EQ(w->geometry(), QRect(QPoint(0, 0), size));
    }
}

TEST(HexEditView, ShrunkToNothingTheControlShowsNoRowAndNoCaret) {
    ViewFixture f(400, 300);
    ASSERT_TRUE(f.created);
    std::vector<uint8_t> data = Ramp(512);
    CHexEditBase& control = f.view->GetHexEditCtrl();
    control.SetDataPointer(data.data(), 512, true);
    QtWindow* w = ControlWindow(*f.view);
    QApplication::setActiveWindow(&f.frame);
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
    Settle();
    ASSERT_TRUE(w->CaretVisible());  // the caret is there while rows are shown

    f.view->resize(0, 0);
    Settle();
    EXPECT_EQ(w->geometry(), QRect(0, 0, 0, 0));
    EXPECT_FALSE(w->CaretExists());
    control.PlaceCaret(0, true);
    EXPECT_FALSE(w->CaretExists());
    // Painting may format a row beyond the painted band, but the band has no height left, so
    // nothing of any row can show.
    RecordingSurface dc;
    control.OnPaint(dc);
    const auto clips = dc.Find(RecordingSurface::Op::SetClipRect);
    ASSERT_FALSE(clips.empty());
    EXPECT_LE(clips.back().rect.Height(), 0);
    // Every one of the 32 rows lies below the view, so the top-row limit is the row count;
    // the bar carries it as its range minus its (empty) page.
    ScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    ASSERT_TRUE(w->GetScrollInfo(SB_VERT, si));
    EXPECT_EQ(si.nMax + 1 - static_cast<int>(si.nPage), 32);
}

// Restores a window class's factory when the test ends.
class ClassSwap {
  public:
    ClassSwap(const QString& name, WindowFactory factory)
        : name_(name), previous_(WindowClassRegistry::Replace(name, std::move(factory))) {}
    ~ClassSwap() { WindowClassRegistry::Replace(name_, previous_); }

  private:
    QString name_;
    WindowFactory previous_;
};

TEST(HexEditView, AControlThatCannotBeCreatedFailsTheView) {
    enum class Cause { ClassRefuses, ClassUnknown, ControlHasAWindow };
    for (Cause cause : {Cause::ClassRefuses, Cause::ClassUnknown, Cause::ControlHasAWindow}) {
        SCOPED_TRACE(static_cast<int>(cause));
        CHexEditBaseView::RegisterRuntimeClass();
        QWidget frame;
        QWidget elsewhere;
        auto view = std::make_unique<CHexEditBaseView>();
        std::unique_ptr<ClassSwap> swap;
        if (cause == Cause::ClassRefuses)
            swap = std::make_unique<ClassSwap>(
                "CHexEditBase", [](QWidget*, uint32_t, int) -> QWidget* { return nullptr; });
        else if (cause == Cause::ClassUnknown)
            swap = std::make_unique<ClassSwap>("CHexEditBase", WindowFactory());
        else
            ASSERT_TRUE(
                view->GetHexEditCtrl().Create(ES_MULTILINE, Rect{0, 0, 10, 10}, &elsewhere, 1));

        EXPECT_FALSE(view->Create(kViewStyle, Rect{0, 0, 400, 300}, &frame, kViewId));
        EXPECT_FALSE(view->WindowExists());
        EXPECT_EQ(view->parentWidget(), nullptr);  // nothing left behind in the frame
        EXPECT_TRUE(frame.findChildren<QtWindow*>().isEmpty());
        EXPECT_TRUE(view->findChildren<QtWindow*>().isEmpty());
        // Size changes of a view whose creation failed reach no control.
        view->resize(200, 100);
        Settle();
        swap.reset();
        if (cause == Cause::ControlHasAWindow) {
            ASSERT_NE(ControlWindow(*view), nullptr);
            EXPECT_EQ(ControlWindow(*view)->geometry(), QRect(0, 0, 10, 10));
        } else {
            // With the class back, the same object can still be created.
            EXPECT_TRUE(view->Create(kViewStyle, Rect{0, 0, 400, 300}, &frame, kViewId));
            ASSERT_NE(ControlWindow(*view), nullptr);
            EXPECT_EQ(ControlWindow(*view)->geometry(), QRect(0, 0, 400, 300));
        }
    }
}

TEST(HexEditView, DestroyingTheViewTakesTheControlWindowWithIt) {
    ViewFixture f(300, 200);
    ASSERT_TRUE(f.created);
    QPointer<QtWindow> w = ControlWindow(*f.view);
    ASSERT_FALSE(w.isNull());
    f.view.reset();
    Settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(f.frame.findChildren<QtWindow*>().isEmpty());
}

}  // namespace
}  // namespace hexedit::test
