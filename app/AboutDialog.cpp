#include "app/AboutDialog.h"

#include <QLabel>
#include <array>
#include <cstdint>

#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace app {

namespace {

// The second credit line, kept scrambled so that it does not show up as plain text in the
// program file: byte i is stored XORed with (i XOR 0xAA).
constexpr uint8_t kScrambleKey = 0xAA;
constexpr std::array<uint8_t, 33> kScrambledCredit = {
    0xE7, 0xCA, 0xCC, 0xCC, 0x8E, 0xCD, 0xD5, 0x8D, 0xD6, 0xCB, 0xC5,
    0x81, 0xFC, 0xE2, 0xE8, 0xEE, 0xF5, 0xE9, 0x98, 0xCE, 0xD1, 0xCD,
    0xD7, 0xDF, 0xD7, 0xDD, 0xD3, 0xD9, 0x96, 0xD4, 0xC6, 0xD0, 0xFD};

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : platform::Dialog(res::AboutDialogTemplate(), parent) {}

AboutDialog::~AboutDialog() = default;

QString AboutDialog::CreditText() {
    char text[kScrambledCredit.size() + 1];
    for (size_t i = 0; i < kScrambledCredit.size(); ++i)
        text[i] = static_cast<char>(kScrambledCredit[i] ^ (static_cast<uint8_t>(i) ^ kScrambleKey));
    text[kScrambledCredit.size()] = '\0';
    return QString::fromLatin1(text);
}

void AboutDialog::DoDataExchange() {
    // Nothing is set on the link: it takes its address from its caption.
    m_link.SubclassWindow(ItemAs<QLabel>(res::IDC_WEBLINK_ABOUT));
}

bool AboutDialog::OnInitDialog() {
    platform::Dialog::OnInitDialog();
    DoDataExchange();
    SetDlgItemText(res::IDC_ABOUT_CREDIT, CreditText());
    return true;
}

}  // namespace app
