#include "cli/Version.h"

#include "cli/CommitId.h"

namespace cli {

namespace {
// Set by the build; the commit is empty when the sources were not a git checkout.
constexpr const char* kVersion = ZELKOR_VERSION;
constexpr const char* kCommit = ZELKOR_COMMIT;
}  // namespace

std::string ToolVersion() {
    const std::string commit = kCommit;
    return commit.empty() ? std::string(kVersion) : std::string(kVersion) + "+" + commit;
}

std::string VersionText() {
    const std::string commit = kCommit;
    return std::string("zelkor-cli ") + kVersion +
           (commit.empty() ? std::string() : " (commit " + commit + ")") + "\n";
}

}  // namespace cli
