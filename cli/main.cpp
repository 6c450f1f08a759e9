// zelkor-cli: read, write and verify the EEPROM from scripts and production lines, on one
// adapter or several at once. Runs without a display.

#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/AdapterReport.h"
#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "cli/ImageCheck.h"
#include "cli/PortListing.h"
#include "cli/TransferRun.h"
#include "cli/Version.h"

namespace {

// A usage error: the line on standard error, and with --json also an object on standard output.
int UsageError(const std::vector<std::string>& args, const std::string& error) {
    std::fprintf(stderr, "zelkor-cli: %s\nTry 'zelkor-cli --help'.\n", error.c_str());
    if (cli::WantsJson(args))
        std::printf("%s\n", cli::EarlyReport("", "", cli::kExitUsage, error).ToJson().c_str());
    return cli::kExitUsage;
}

int Run(const std::vector<std::string>& args) {
    std::string error;
    const auto options = cli::ParseArguments(args, error);
    if (!options) return UsageError(args, error);
    switch (options->command) {
        case cli::Command::Help:
            std::fputs(cli::UsageText(), stdout);
            return cli::kExitOk;
        case cli::Command::Version:
            std::fputs(cli::VersionText().c_str(), stdout);
            return cli::kExitOk;
        case cli::Command::Ports:
            return cli::ListPorts(*options);
        case cli::Command::Check:
            return cli::CheckImage(*options);
        default:
            return cli::RunTransfer(*options);
    }
}

// A report that never reached standard output (a full disk, a closed pipe) is a failure: a
// script must not take silence for success.
int CheckStdout(int exitCode) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exitCode;
    std::fprintf(stderr, "zelkor-cli: cannot write the report to standard output\n");
    return std::max(exitCode, static_cast<int>(cli::kExitFile));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A reader that went away is a lost report like a full disk: the write fails and the run
    // says so with its exit code, instead of the process dying without a word.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    return CheckStdout(Run(args));
}
