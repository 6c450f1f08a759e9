// zelkor-cli: read, write and verify the EEPROM from scripts and production lines, on one
// adapter or several at once. Runs without a display.

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "cli/PortListing.h"
#include "cli/TransferRun.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = cli::ParseArguments(args, error);
    if (!options) {
        std::fprintf(stderr, "zelkor-cli: %s\nTry 'zelkor-cli --help'.\n", error.c_str());
        return cli::kExitUsage;
    }
    switch (options->command) {
        case cli::Command::Help:
            std::fputs(cli::UsageText(), stdout);
            return cli::kExitOk;
        case cli::Command::Ports:
            return cli::ListPorts(*options);
        default:
            return cli::RunTransfer(*options);
    }
}
