#pragma once

#include <QString>
#include <cstdint>

namespace platform {

// Identifier of a named private clipboard format; the same name always gives the same id
// within the process (ids start at 0xC000 as registered formats do on Windows).
uint32_t RegisterClipboardFormat(const QString& name);
// The name registered for an id, empty when unknown.
QString ClipboardFormatName(uint32_t id);

}  // namespace platform
