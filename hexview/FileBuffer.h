#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "hexview/MapGuard.h"

namespace hexview {

// The bytes of a file opened for viewing. Small files are read into memory, so a program that
// rewrites the file meanwhile cannot pull the bytes from under the viewer; larger ones are
// mapped, privately, so only the pages on screen are ever read and nothing done to the bytes
// can reach the file. A private mapping still loses the pages a truncation cuts off: those read
// as zeros (MapGuard) instead of killing the viewer, and ChangedOnDisk tells the viewer to
// load the file again.
class FileBuffer {
  public:
    // Files up to this size are read; larger ones are mapped.
    static constexpr int64_t kReadLimit = 16 * 1024 * 1024;
    // The most bytes a hex editor control takes: its byte indices are 32-bit, all bits set
    // meaning "none".
    static constexpr int64_t kMaxShown = 0xFFFFFFFF;

    // Opens path; nullptr and a message for the user in *error when it cannot be shown.
    static std::unique_ptr<FileBuffer> Open(const QString& path, QString* error,
                                            int64_t readLimit = kReadLimit);

    ~FileBuffer();
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // The bytes shown; writable so the control can take them, but never written back.
    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    uint32_t Length() const { return length_; }
    // The file's own size; larger than Length when only the first kMaxShown bytes are shown.
    int64_t FileSize() const { return fileSize_; }
    bool IsMapped() const { return mapped_; }
    const QString& Path() const { return path_; }

    // True when the file on disk is no longer the one these bytes came from: another size,
    // modification time or file, gone, or mapped pages cut off by a truncation.
    bool ChangedOnDisk() const;
    // Takes the file as it is now as the one shown, so a change is reported once.
    void AcceptCurrentFile();

  private:
    // What identifies the file's contents on disk without reading them.
    struct Stamp {
        bool exists = false;
        int64_t size = 0;
        int64_t modifiedNs = 0;
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const QString& path);

    FileBuffer() = default;

    QString path_;
    QFile file_;  // holds the mapping
    std::vector<uint8_t> bytes_;
    uint8_t* data_ = nullptr;
    uint32_t length_ = 0;
    int64_t fileSize_ = 0;
    bool mapped_ = false;
    Stamp stamp_;
    MapGuard guard_;
    bool faultAccepted_ = false;
};

}  // namespace hexview
