/*
 * Serves the string table from a switch in which only IDS_ABOUTBOX has text, and the version from
 * ZELKOR_VERSION.
 */
#include "res/StringTable.h"

namespace res {

QString LoadString(int id) {
    switch (id) {
        case IDS_ABOUTBOX:
            return QStringLiteral("&About ZELKOR...");
        default:
            return QString();
    }
}

QString ProductVersion() {
    return QStringLiteral(ZELKOR_VERSION);
}

}  // namespace res
