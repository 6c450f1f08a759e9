#pragma once

#include <QString>
#include <cstdint>

class QLabel;

namespace platform {

// A static control is a QLabel that also keeps its style bits and its window text (the caption
// as given, before "&" prefixes are taken out), so that a control attached later reads them back
// just as it would from the window.
void InitStatic(QLabel* label, uint32_t style, const QString& text);
uint32_t GetStaticStyle(const QLabel* label);
QString GetStaticText(const QLabel* label);
// Sets the window text and shows it per the style (SS_NOPREFIX keeps every "&").
void SetStaticText(QLabel* label, const QString& text);
// A static's text as shown: "&x" gives x, "&&" gives &.
QString StripPrefix(const QString& text);

}  // namespace platform
