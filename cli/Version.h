#pragma once

#include <string>

namespace cli {

// "1.0", or "1.0+3f2a9c1" when the commit the tool was built from is known: what --version
// prints and every JSON object carries as `tool_version`, so that a board's record names the
// exact build that programmed it.
std::string ToolVersion();

// The --version text: name, version, and the commit when known.
std::string VersionText();

}  // namespace cli
