/*
 * Keeps a static control's style and its unstripped caption as properties on the QLabel, and shows
 * the caption with & prefixes removed unless SS_NOPREFIX is set; InitStatic stores the style
 * before SetStaticText reads it.
 */
#include "platform/StaticText.h"

#include <QLabel>

#include "platform/DialogTemplate.h"

namespace platform {

namespace {
const char* const kStyleProperty = "dlgStyle";
const char* const kTextProperty = "dlgText";
}  // namespace

QString StripPrefix(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // A lone trailing & is dropped; otherwise the next character is copied as is and
            // skipped, so "a&&b" gives "a&b" and "&Open" gives "Open".
            if (i + 1 < text.size()) out += text[++i];
        } else {
            out += text[i];
        }
    }
    return out;
}

void InitStatic(QLabel* label, uint32_t style, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setProperty(kStyleProperty, style);
    SetStaticText(label, text);
}

uint32_t GetStaticStyle(const QLabel* label) {
    return label->property(kStyleProperty).toUInt();
}

QString GetStaticText(const QLabel* label) {
    const QVariant text = label->property(kTextProperty);
    return text.isValid() ? text.toString() : label->text();
}

void SetStaticText(QLabel* label, const QString& text) {
    label->setProperty(kTextProperty, text);
    label->setText((GetStaticStyle(label) & SS_NOPREFIX) ? text : StripPrefix(text));
}

}  // namespace platform
