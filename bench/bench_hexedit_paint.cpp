// Paints a 1280 x 800 hex editor, scrolled to the middle, through the Qt surface for a 512-byte
// and a 64 MiB buffer. Painting formats only the visible rows, so both should cost about the
// same; the ratio of the two frame times is printed at the end (target: at most 1.2).
//
// With the stock font all 32 rows of 512 bytes fit into 800 pixels, so that buffer cannot scroll
// and paints fewer rows than the big one. The second pair of runs uses a 28-pixel fixed font, at
// which 512 bytes are taller than the window: both buffers are scrolled to the middle and paint
// the same number of rows, which is the comparison the ratio is about.
//
// PaintMarkedFrame paints the same scenes with a reference that differs in every byte, so every
// visible byte is drawn as changed; its ratio to the unmarked frame is printed too (target: at
// most 1.2).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hexedit/CHexEditBase.h"
#include "platform/QtSurface.h"
#include "platform/QtWindow.h"

namespace {

using hexedit::CHexEditBase;
using platform::RGB;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// The control the way the main window configures it, on a shown Qt window of the bench size.
class PaintScene {
  public:
    PaintScene(uint32_t length, int fontPixels, bool marked = false) : data_(length) {
        for (uint32_t i = 0; i < length; ++i) data_[i] = static_cast<uint8_t>(i * 7 + 3);
        if (marked) {
            reference_.resize(length);
            for (uint32_t i = 0; i < length; ++i) reference_[i] = static_cast<uint8_t>(~data_[i]);
        }
        window_ = std::make_unique<platform::QtWindow>(
            nullptr, platform::ES_MULTILINE | platform::WS_VSCROLL | platform::WS_BORDER, 1029);
        window_->resize(kWidth, kHeight);
        window_->show();
        control_.SubclassWindow(window_.get());
        if (fontPixels > 0) {
            QFont font("DejaVu Sans Mono");
            font.setPixelSize(fontPixels);
            window_->setFont(font);  // reaches the control as WM_SETFONT
        }
        constexpr auto grey = RGB(208, 208, 208);
        control_.SetDataPointer(data_.data(), length, false);
        control_.SetAddressDigits(8, false);
        control_.SetShowAddress(true, false);
        control_.SetShowCharacters(true, false);
        control_.SetBytesPerRow(16, false, true);
        control_.SetAddressColors(grey, RGB(0, 0, 0), false);
        control_.SetHexColors(grey, RGB(0, 0, 0), false);
        control_.SetCharacterColors(grey, RGB(0, 0, 0), false);
        control_.SetHighlightColors(RGB(255, 0, 0), grey, RGB(0, 0, 0), false);
        if (marked) control_.SetReferenceData(reference_.data(), length, false);
        QCoreApplication::processEvents();
        // Scroll to the middle, with a highlight and a selection around it.
        const uint32_t middle = length / 2;
        control_.SetHighlightRange(middle - 40, middle + 90, true, false);
        control_.SetSelectionRange(middle + 3, middle + 20, true, false);
        target_ = QImage(window_->viewport()->size(), QImage::Format_RGB32);
        Paint();  // first paint computes the layout
    }
    ~PaintScene() { control_.UnsubclassWindow(); }

    void Paint() {
        QPainter painter(&target_);
        platform::QtSurface surface(&painter);
        control_.OnPaint(surface);
    }

  private:
    std::vector<uint8_t> data_;
    std::vector<uint8_t> reference_;
    std::unique_ptr<platform::QtWindow> window_;
    CHexEditBase control_;
    QImage target_;
};

void PaintFrame(benchmark::State& state) {
    PaintScene scene(static_cast<uint32_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) scene.Paint();
    state.SetLabel(std::string(state.range(0) == 512 ? "512 bytes" : "64 MiB") +
                   (state.range(1) > 0 ? ", 28 px font" : ", stock font"));
}
BENCHMARK(PaintFrame)
    ->Args({512, 0})
    ->Args({64 << 20, 0})
    ->Args({512, 28})
    ->Args({64 << 20, 28})
    ->Unit(benchmark::kMicrosecond);

void PaintMarkedFrame(benchmark::State& state) {
    PaintScene scene(static_cast<uint32_t>(state.range(0)), static_cast<int>(state.range(1)), true);
    for (auto _ : state) scene.Paint();
    state.SetLabel(std::string(state.range(0) == 512 ? "512 bytes" : "64 MiB") +
                   (state.range(1) > 0 ? ", 28 px font" : ", stock font") + ", every byte marked");
}
BENCHMARK(PaintMarkedFrame)
    ->Args({512, 0})
    ->Args({64 << 20, 0})
    ->Args({512, 28})
    ->Args({64 << 20, 28})
    ->Unit(benchmark::kMicrosecond);

// Keeps each run's time per frame so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            frameUs[run.benchmark_name()] =
                run.GetAdjustedRealTime() *
                benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> frameUs;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* font : {"0", "28"}) {
        const auto small = reporter.frameUs.find(std::string("PaintFrame/512/") + font);
        const auto large = reporter.frameUs.find(std::string("PaintFrame/67108864/") + font);
        if (small == reporter.frameUs.end() || large == reporter.frameUs.end() ||
            small->second <= 0)
            continue;
        std::printf(
            "%s: frame 512 B %.1f us, frame 64 MiB %.1f us, ratio 64 MiB / 512 B %.2f "
            "(target <= 1.2)\n",
            font[0] == '0' ? "stock font" : "28 px font", small->second, large->second,
            large->second / small->second);
    }
    for (const char* args : {"512/0", "67108864/0", "512/28", "67108864/28"}) {
        const auto plain = reporter.frameUs.find(std::string("PaintFrame/") + args);
        const auto marked = reporter.frameUs.find(std::string("PaintMarkedFrame/") + args);
        if (plain == reporter.frameUs.end() || marked == reporter.frameUs.end() ||
            plain->second <= 0)
            continue;
        std::printf(
            "%s: frame %.1f us, every byte marked %.1f us, ratio marked / unmarked %.2f "
            "(target <= 1.2)\n",
            args, plain->second, marked->second, marked->second / plain->second);
    }
    benchmark::Shutdown();
    return 0;
}
