#pragma once

#include <QString>
#include <cstdint>

#include "image/EepromImage.h"
#include "image/ImageFile.h"
#include "image/RawImageFile.h"

namespace image {

// A text file that is neither raw bytes nor a format this program reads: the image is left as
// it was and the reason names the line.
constexpr int32_t LoadMalformed = -17;

// The kinds of image file the window program opens and saves.
using ImageFileKind = FileFormat;

// The file dialogs' filter: "Bin Files (*.bin)" first (the default), then Intel HEX and
// S-record, then every file.
QString ImageFileFilter();

// The kind a file name's extension stands for; anything unknown is raw bytes.
ImageFileKind KindForPath(const QString& path);
// Whether the name's extension is one of the known ones (".bin" included).
bool HasKnownExtension(const QString& path);
// The kind a name filter of ImageFileFilter() stands for (in Qt's form, as the dialog reports
// it); raw for "Bin Files" and "All Files".
ImageFileKind KindForFilter(const QString& nameFilter);

// Loads the file at `path` by its extension. Raw files follow LoadImageFile's rules and codes.
// Intel HEX and S-record files write the bytes they give and leave the others as they are, like
// a short raw file: status 0, validLength up to the last byte given, `loaded` set. A malformed
// file returns LoadMalformed with the reason in `error` and changes nothing but `loaded`.
int32_t LoadAnyImageFile(const QString& path, EepromImage& image, QString* error);

// Saves the first validLength bytes (or up to editedEnd, when the user edited beyond them) in
// the given kind, atomically. False with the reason.
bool SaveAnyImageFile(const QString& path, ImageFileKind kind, const EepromImage& image,
                      QString* reason, uint32_t editedEnd = 0);

}  // namespace image
