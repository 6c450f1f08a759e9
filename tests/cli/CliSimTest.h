#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestFiles.h"
#include "tests/support/AdapterSimProcess.h"

namespace clitest {

// A scratch folder, simulated adapters on pseudo-terminals and the tool as a process: what the
// command line's end-to-end tests start from. Everything is gone after each test.
class CliSimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelkor-cli-e2e-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override {
        sims.clear();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Starts a simulated adapter whose EEPROM file holds `eeprom`, with the simulator's further
    // `options`; returns its pty path.
    std::string StartSim(const Bytes& eeprom, std::vector<std::string> options = {}) {
        const std::string file = EepromFile(sims.size());
        WriteFile(file, eeprom);
        options.insert(options.begin(), {"--eeprom", file});
        sims.push_back(std::make_unique<testsupport::AdapterSimProcess>());
        EXPECT_TRUE(sims.back()->Start(options));
        return sims.back()->PtyPath();
    }
    std::string EepromFile(size_t sim) const {
        return dir + "/eeprom" + std::to_string(sim) + ".bin";
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
    std::vector<std::unique_ptr<testsupport::AdapterSimProcess>> sims;
    CliProcess cli;
};

}  // namespace clitest
