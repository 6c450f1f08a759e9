#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace storage {

// The text of a settings file with [SECTION] headers and KEY=value lines, read and changed in
// place: lines it does not change (comments, other sections, keys it never sets) are written
// back as they were.
//
// A value is read exactly as it stands after the '=' (surrounding blanks aside): commas,
// semicolons and backslashes are part of it. Only a value wholly in double quotes is unquoted,
// with backslash escapes inside, and a leading "@@" stands for "@"; that is how values are
// written that would not read back otherwise, the same way earlier versions wrote this file.
class IniFile {
  public:
    IniFile() = default;
    explicit IniFile(const QByteArray& text);

    std::optional<QString> Value(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);
    QByteArray Text() const;

    // One value as it stands in the file, and the form that reads back as value.
    static QString DecodeValue(const QString& text);
    static QString EncodeValue(const QString& value);

  private:
    struct Line {
        QByteArray text;  // the bytes in the file, or as rewritten by SetValue
        QString section;  // the section the line is in
        QString key;      // empty unless the line is KEY=value
        QString value;    // the line's value as it stands, for a KEY=value line
    };
    // Index of the line that holds section/key (the last one when it appears twice), or -1.
    qsizetype Find(const QString& section, const QString& key) const;

    std::vector<Line> lines_;
};

}  // namespace storage
