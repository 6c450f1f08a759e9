#pragma once

#include <QString>

namespace res {

constexpr int IDS_ABOUTBOX = 101;

// The program's string table; an unknown id gives an empty string.
QString LoadString(int id);

// The program's version, e.g. "1.0", as the build names it.
QString ProductVersion();

}  // namespace res
