#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// The system clipboard in the terms the controls use: blocks of bytes under numbered formats,
// CF_TEXT or an id from RegisterClipboardFormat. A registered format travels under the MIME
// name application/x-qt-windows-mime;value="<name>", which Qt on Windows maps to the
// registered format of that name, so other programs there see the same block.
class Clipboard {
  public:
    struct Block {
        uint32_t format = 0;
        QByteArray bytes;
    };

    // False when there is no clipboard to talk to (no GUI application).
    static bool IsAvailable();
    // Replaces the clipboard's contents with the blocks, offered in the order given; false when
    // there is no clipboard or a format has no name.
    static bool SetData(const std::vector<Block>& blocks);
    static bool IsFormatAvailable(uint32_t format);
    // The bytes offered under format, exactly as many as were put there; nullopt when the
    // clipboard does not offer it.
    static std::optional<QByteArray> GetData(uint32_t format);
    // The MIME name a format travels under; empty for an unknown id.
    static QString MimeType(uint32_t format);
};

}  // namespace platform
