#include "storage/IniFile.h"

#include <QList>
#include <utility>

namespace storage {

namespace {

// Escapes that stand for one control character: the letter after the backslash, the character.
constexpr std::pair<char16_t, char16_t> kEscapes[] = {
    {u'a', u'\a'}, {u'b', u'\b'}, {u'f', u'\f'}, {u'n', u'\n'},
    {u'r', u'\r'}, {u't', u'\t'}, {u'v', u'\v'},
};

// The value of c as a digit in base 8 or 16, or -1.
int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= u'0' && u <= u'9')
        digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
        digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        digit = u - u'A' + 10;
    return digit < base ? digit : -1;
}

// Reads the inside of a quoted value; nullopt when a quote inside is not escaped (then the
// quotes are part of a value that merely starts and ends with one).
std::optional<QString> Unquote(QStringView inner) {
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // An unescaped quote inside, or an escaped closing one: not one quoted value.
        if (c == u'"' || (c == u'\\' && i + 1 == inner.size())) return std::nullopt;
        if (c != u'\\') {
            out += c;
            continue;
        }
        const QChar e = inner[++i];
        if (e == u'x' || e == u'0') {
            // Hex after \x, octal after \0: every digit that follows belongs to the number.
            const int base = e == u'x' ? 16 : 8;
            uint code = 0;
            while (i + 1 < inner.size() && DigitValue(inner[i + 1], base) >= 0)
                code = code * static_cast<uint>(base) +
                       static_cast<uint>(DigitValue(inner[++i], base));
            out += QChar(static_cast<char16_t>(code & 0xFFFF));
            continue;
        }
        // \" \\ \' \? and any escape not in the table stand for the character itself.
        QChar plain = e;
        for (const auto& [letter, character] : kEscapes)
            if (e == letter) plain = character;
        out += plain;
    }
    return out;
}

bool NeedsQuotes(const QString& value) {
    if (value.isEmpty()) return false;
    if (value.front().isSpace() || value.back().isSpace() || value.front() == u'"') return true;
    for (QChar c : value) {
        // Readers of the earlier format split at commas and semicolons and stop at '='.
        if (c == u',' || c == u';' || c == u'=' || c == u'"' || c == u'\\' || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            return true;
    }
    return false;
}

}  // namespace

IniFile::IniFile(const QByteArray& text) {
    QString section;
    const QList<QByteArray> rows = text.split('\n');
    for (qsizetype n = 0; n < rows.size(); ++n) {
        // The text ends with a line break, which opens no further line.
        if (n + 1 == rows.size() && rows[n].isEmpty()) break;
        Line line{rows[n], section, {}, {}};
        const QString trimmed = QString::fromUtf8(rows[n]).trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            line.section = section;
        } else if (!trimmed.isEmpty() && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            const qsizetype eq = trimmed.indexOf(u'=');
            if (eq > 0) {
                line.key = trimmed.left(eq).trimmed();
                line.value = trimmed.mid(eq + 1).trimmed();
            }
        }
        lines_.push_back(std::move(line));
    }
}

qsizetype IniFile::Find(const QString& section, const QString& key) const {
    for (qsizetype i = static_cast<qsizetype>(lines_.size()) - 1; i >= 0; --i) {
        const Line& line = lines_[static_cast<size_t>(i)];
        if (!line.key.isEmpty() && line.key == key && line.section == section) return i;
    }
    return -1;
}

std::optional<QString> IniFile::Value(const QString& section, const QString& key) const {
    const qsizetype i = Find(section, key);
    if (i < 0) return std::nullopt;
    return DecodeValue(lines_[static_cast<size_t>(i)].value);
}

void IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
    const QString encoded = EncodeValue(value);
    Line line{(key + u'=' + encoded).toUtf8(), section, key, encoded};
    const qsizetype found = Find(section, key);
    if (found >= 0) {
        lines_[static_cast<size_t>(found)] = std::move(line);
        return;
    }
    // A new key goes after the section's last entry; a new section goes at the end.
    qsizetype after = -1;
    for (qsizetype i = 0; i < static_cast<qsizetype>(lines_.size()); ++i) {
        const Line& l = lines_[static_cast<size_t>(i)];
        if (l.section == section && (!l.key.isEmpty() || l.text.trimmed().startsWith('[')))
            after = i;
    }
    if (after < 0) {
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty())
            lines_.push_back({QByteArray(), lines_.back().section, {}, {}});
        lines_.push_back({('[' + section + ']').toUtf8(), section, {}, {}});
        after = static_cast<qsizetype>(lines_.size()) - 1;
    }
    lines_.insert(lines_.begin() + after + 1, std::move(line));
}

QByteArray IniFile::Text() const {
    QByteArray text;
    for (const Line& line : lines_) text += line.text + '\n';
    return text;
}

QString IniFile::DecodeValue(const QString& text) {
    QString value = text;
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
        if (std::optional<QString> inner = Unquote(QStringView(text).mid(1, text.size() - 2)))
            value = *inner;
    }
    if (value.startsWith(QLatin1String("@@"))) value.remove(0, 1);
    return value;
}

QString IniFile::EncodeValue(const QString& value) {
    const QString text = value.startsWith(u'@') ? u'@' + value : value;
    if (!NeedsQuotes(text)) return text;
    QString out = QStringLiteral("\"");
    bool hexBefore = false;  // a digit right after a \x escape would join its number
    for (QChar c : text) {
        const bool hexDigit = DigitValue(c, 16) >= 0;
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F || (hexBefore && hexDigit)) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 0, 16);
            hexBefore = true;
            continue;
        } else {
            out += c;
        }
        hexBefore = false;
    }
    return out + u'"';
}

}  // namespace storage
