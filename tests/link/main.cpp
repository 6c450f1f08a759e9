#include <gtest/gtest.h>

#include "tests/support/AdapterSimProcess.h"

int main(int argc, char** argv) {
    // Nothing here may touch the user's own settings.
    testsupport::UseTemporaryConfigHome();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
