// The undo history on its own: swaps, the redo branch, and both bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hexedit/EditHistory.h"

namespace hexedit::test {
namespace {

// Overwrites data like the editor does: the step first, then the bytes.
void Write(EditHistory& h, std::vector<uint8_t>& data, uint32_t offset,
           std::vector<uint8_t> bytes) {
    h.Record(offset, data.data() + offset, static_cast<uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), data.begin() + offset);
}

TEST(EditHistory, UndoAndRedoSwapTheBytesBackAndForth) {
    std::vector<uint8_t> data{1, 2, 3, 4, 5};
    EditHistory h;
    Write(h, data, 1, {0xA1, 0xA2});
    Write(h, data, 2, {0xB2});
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 0xA1, 0xB2, 4, 5}));

    EditHistory::Range r = h.Undo(data.data(), 5);
    EXPECT_EQ(r.offset, 2u);
    EXPECT_EQ(r.length, 1u);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 0xA1, 0xA2, 4, 5}));
    r = h.Undo(data.data(), 5);
    EXPECT_EQ(r.offset, 1u);
    EXPECT_EQ(r.length, 2u);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(h.CanUndo());
    EXPECT_EQ(h.Undo(data.data(), 5).length, 0u);

    h.Redo(data.data(), 5);
    h.Redo(data.data(), 5);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 0xA1, 0xB2, 4, 5}));
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.Redo(data.data(), 5).length, 0u);
}

TEST(EditHistory, ANewStepDropsWhatCouldBeRedone) {
    std::vector<uint8_t> data{0, 0, 0};
    EditHistory h;
    Write(h, data, 0, {7});
    Write(h, data, 1, {8});
    h.Undo(data.data(), 3);
    Write(h, data, 2, {9});
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.StepCount(), 2u);
    h.Undo(data.data(), 3);
    h.Undo(data.data(), 3);
    EXPECT_EQ(data, (std::vector<uint8_t>{0, 0, 0}));
}

// A typed byte costs its 8-byte record and the one saved byte; the step bound drops the oldest.
TEST(EditHistory, StepsAreBoundedAndTypedBytesCostNineBytesEach) {
    std::vector<uint8_t> data(512, 0);
    EditHistory h;
    const size_t total = EditHistory::kMaxSteps + 5000;
    size_t worstAllocated = 0;  // per step, all along the way
    for (size_t i = 0; i < total; ++i) {
        Write(h, data, static_cast<uint32_t>(i % 512), {static_cast<uint8_t>(i)});
        if (h.StepCount() >= 64)
            worstAllocated = std::max(worstAllocated, h.AllocatedBytes() * 1000 / h.StepCount());
    }
    // What is allocated, room for growth included, stays within 16 bytes per step.
    EXPECT_LE(worstAllocated, 16000u);
    EXPECT_EQ(h.StepCount(), EditHistory::kMaxSteps);
    EXPECT_EQ(h.StoredBytes(), EditHistory::kMaxSteps * 9);
    EXPECT_LE(h.StoredBytes(), EditHistory::kMaxSteps * 16);

    // Undoing all that is kept lands on the bytes the oldest kept step found.
    std::vector<uint8_t> expected(512, 0);
    for (size_t i = 0; i < total - EditHistory::kMaxSteps; ++i)
        expected[i % 512] = static_cast<uint8_t>(i);
    size_t undone = 0;
    while (h.Undo(data.data(), 512).length > 0) ++undone;
    EXPECT_EQ(undone, EditHistory::kMaxSteps);
    EXPECT_EQ(data, expected);
}

TEST(EditHistory, LargeStepsAreBoundedByTheirBytes) {
    std::vector<uint8_t> data(4096, 0);
    EditHistory h;
    for (int i = 0; i < 1000; ++i) Write(h, data, 0, std::vector<uint8_t>(4096, uint8_t(i)));
    EXPECT_LE(h.StoredBytes(), EditHistory::kMaxBytes);
    EXPECT_EQ(h.StepCount(), EditHistory::kMaxBytes / (4096 + 8));
    // A step that alone exceeds the bound is not kept, and older steps go with it.
    std::vector<uint8_t> huge(EditHistory::kMaxBytes, 1);
    h.Record(0, huge.data(), static_cast<uint32_t>(huge.size()));
    EXPECT_FALSE(h.CanUndo());
    EXPECT_EQ(h.StoredBytes(), 0u);
}

// A step that no longer fits the buffer it is undone on is refused, and the history with it.
TEST(EditHistory, AStepOutsideTheBufferIsRefused) {
    std::vector<uint8_t> data(16, 0);
    EditHistory h;
    Write(h, data, 10, {1, 2, 3, 4});
    EXPECT_EQ(h.Undo(data.data(), 12).length, 0u);
    EXPECT_FALSE(h.CanUndo());
    EXPECT_EQ(data[10], 1);
}

}  // namespace
}  // namespace hexedit::test
