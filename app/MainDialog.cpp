#include "app/MainDialog.h"

#include <QFile>
#include <QLabel>
#include <QShortcut>
#include <algorithm>

#include "app/AboutDialog.h"
#include "app/PortMenu.h"
#include "app/ProgrammerApp.h"
#include "app/TransferDialog.h"
#include "image/RawImageFile.h"
#include "link/DecimalText.h"
#include "link/TransferWorker.h"
#include "platform/FileDialog.h"
#include "platform/Font.h"
#include "platform/MessageBox.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

namespace app {

namespace {

constexpr uint32_t kMaxBlockDelay = 999;
// The baud field is read into a 64-character buffer.
constexpr int kMaxBaudChars = 63;

constexpr platform::COLORREF kPanelGrey = platform::RGB(208, 208, 208);
constexpr platform::COLORREF kBlack = platform::RGB(0, 0, 0);
constexpr platform::COLORREF kRed = platform::RGB(255, 0, 0);

constexpr uint32_t kOpenFlags = platform::OFN_FILEMUSTEXIST | platform::OFN_PATHMUSTEXIST |
                                platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
constexpr uint32_t kSaveFlags =
    platform::OFN_OVERWRITEPROMPT | platform::OFN_PATHMUSTEXIST | platform::OFN_HIDEREADONLY;
const char* const kImageFilter =
    "Bin Files (*.bin)|*.bin|Intel HEX Files (*.hex)|*.hex;*.ihex;*.ihx|"
    "S-record Files (*.s19)|*.s19;*.s28;*.s37;*.srec;*.mot|All Files (*.*)|*.*||";
// Window managers keep Alt+Space for their own window menu, so the band says where ours is.
const char* const kHeaderBandTip = "Right-click here for the window menu. F1: About ZELKOR";

struct PortButton {
    int id;
    const char* number;
};
constexpr PortButton kPortButtons[] = {
    {res::IDC_COM1, "1"}, {res::IDC_COM2, "2"}, {res::IDC_COM3, "3"}, {res::IDC_COM4, "4"}};

}  // namespace

MainDialog::MainDialog(ProgrammerApp& app, QWidget* parent)
    : platform::Dialog(res::MainDialogTemplate(), parent), m_app(app), m_hIcon(res::AppIcon()) {
    // F1 is the desktop's key for Help/About.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            &MainDialog::RunAboutBox);
}

MainDialog::~MainDialog() = default;

void MainDialog::DoDataExchange() {
    if (auto* window = dynamic_cast<platform::Window*>(Item(res::IDC_HEXEDIT)))
        m_hexEdit.SubclassWindow(window);
    m_link.SubclassWindow(ItemAs<QLabel>(res::IDC_WEBLINK_MAIN));
}

bool MainDialog::OnInitDialog() {
    platform::Dialog::OnInitDialog();
    DoDataExchange();
    AddAboutEntry();

    setWindowIcon(m_hIcon);
    RefreshStatus();

    // Port buttons: the stored text picks the button, anything unknown shows COM1; the text
    // itself stays until the user clicks a button.
    int port = devlink::TextToInt(m_app.settings.portNumber);
    int checked = res::IDC_COM1;
    if (port >= 2 && port <= 4) checked = kPortButtons[port - 1].id;
    CheckRadioButton(res::IDC_COM1, res::IDC_COM4, checked);
    // A right click on a port button maps it to a device; its tooltip tells the device's state.
    new PortMenu(
        this, {Item(res::IDC_COM1), Item(res::IDC_COM2), Item(res::IDC_COM3), Item(res::IDC_COM4)});

    // Both writes notify their handlers, which read the text back (and limit the delay).
    SetDlgItemText(res::IDC_BAUD, QString::fromStdString(m_app.settings.baudRate));
    SetDlgItemInt(res::IDC_DELAY, m_app.settings.blockDelay, true);

    // The editor writes in the dialog's fixed-pitch font at the dialog's size: at the size a
    // desktop theme gives fixed-pitch text, 16 bytes per row would not fit the control.
    const platform::Font dialogFont = platform::Font::FromQFont(font());
    m_hexEdit.OnSetFont(&dialogFont, false);
    m_hexEdit.SetDataPointer(m_app.image.data.data(), image::EepromImage::kSize, false);
    m_hexEdit.SetAddressDigits(4, false);
    m_hexEdit.SetShowAddress(true, false);
    m_hexEdit.SetShowCharacters(true, false);
    m_hexEdit.SetBytesPerRow(16, false, true);
    m_hexEdit.SetAddressColors(kPanelGrey, kBlack, true);
    m_hexEdit.SetHexColors(kPanelGrey, kBlack, true);
    m_hexEdit.SetCharacterColors(kPanelGrey, kBlack, true);
    m_hexEdit.SetHighlightColors(kRed, kPanelGrey, kBlack, true);
    return true;
}

void MainDialog::RefreshStatus() {
    SetDlgItemText(res::IDC_PATH,
                   QFile::decodeName(QByteArray::fromStdString(m_app.settings.imagePath)));
    SetDlgItemText(res::IDC_LEN, m_app.image.loaded ? QString("%1 ").arg(m_app.image.validLength)
                                                    : QStringLiteral("Not Loaded ! "));
    SetDlgItemText(res::IDC_LOAD_STATUS, QString("%1 ").arg(m_app.image.loadStatus));
}

void MainDialog::OnCommand(int id, int notifyCode) {
    switch (id) {
        case res::IDC_COM1:
        case res::IDC_COM2:
        case res::IDC_COM3:
        case res::IDC_COM4:
            if (notifyCode == platform::BN_CLICKED) OnPortClicked(id);
            return;
        case res::IDC_EXIT:
            if (notifyCode == platform::BN_CLICKED) EndDialog(0);
            return;
        case res::IDC_DELAY:
            if (notifyCode == platform::EN_CHANGE) OnDelayChanged();
            return;
        case res::IDC_BAUD:
            if (notifyCode == platform::EN_CHANGE) OnBaudChanged();
            return;
        case res::IDC_WPO:
            if (notifyCode == platform::BN_CLICKED)
                m_app.settings.wpo = IsDlgButtonChecked(res::IDC_WPO) ? 1 : 0;
            return;
        case res::IDC_EE_READ:
            if (notifyCode == platform::BN_CLICKED) OnEeRead();
            return;
        case res::IDC_EE_WRITE:
            if (notifyCode == platform::BN_CLICKED) OnEeWrite();
            return;
        case res::IDC_FILE_OPEN:
            if (notifyCode == platform::BN_CLICKED) OnFileOpen();
            return;
        case res::IDC_SAVE_AS:
            if (notifyCode == platform::BN_CLICKED) OnSaveAs();
            return;
        case res::IDC_HEXEDIT:
            if (notifyCode == platform::EN_CHANGE) OnHexEdited();
            return;
        default:
            platform::Dialog::OnCommand(id, notifyCode);
    }
}

void MainDialog::OnPortClicked(int id) {
    for (const PortButton& b : kPortButtons)
        if (b.id == id) m_app.settings.portNumber = b.number;
}

void MainDialog::OnDelayChanged() {
    uint32_t delay = GetDlgItemInt(res::IDC_DELAY, nullptr, false);
    m_app.settings.blockDelay = std::min(delay, kMaxBlockDelay);
}

void MainDialog::OnBaudChanged() {
    m_app.settings.baudRate = GetDlgItemText(res::IDC_BAUD).left(kMaxBaudChars).toStdString();
}

void MainDialog::RunTransfer(char operation) {
    m_app.settings.operation = operation;
    devlink::TransferDialog dialog(m_app.settings, m_app.image, m_app.port, platform::SystemClock(),
                                   devlink::TransferWorker);
    dialog.DoModal();
    // The adapter left a step unanswered: say so, instead of closing without a word.
    const QString noAnswer = dialog.NoAnswerText();
    if (!noAnswer.isEmpty())
        platform::MessageBox(this, noAnswer, QStringLiteral("ERROR"), platform::MB_ICONSTOP);
}

void MainDialog::OnEeRead() {
    RunTransfer('R');
    // The bytes are the device's now (or partly so): earlier edits no longer apply to them.
    m_hexEdit.ClearHistory();
    // Whatever the outcome, show the image as the transfer left it.
    InvalidateHexEdit();
}

void MainDialog::OnEeWrite() {
    RunTransfer('W');
}

void MainDialog::OnFileOpen() {
    // The open dialog's option word carries the overwrite-prompt bit too; it is ignored there.
    platform::FileDialog dialog(true, QString(), QString(), kOpenFlags, kImageFilter);
    dialog.StartIn(QString::fromStdString(m_app.settings.imagePath));
    dialog.DoModal();
    QString path = dialog.GetPathName();
    // Cancel changes nothing: a reload would throw away bytes read from the device and edits.
    if (path.isEmpty()) return;
    // The path is kept as the system names the file, so that it leads back to the same file.
    m_app.settings.imagePath = QFile::encodeName(path).toStdString();
    QString reason;
    m_app.image.loadStatus = image::LoadImageFile(path, m_app.image, &reason);
    // A load that read the file starts a new image: edits beyond its length are no longer the
    // user's intent for it, and its history is gone. A refused load (-15, -31) changed no byte.
    if (m_app.image.loadStatus == image::LoadOk ||
        m_app.image.loadStatus == image::LoadShortRead) {
        m_editedEnd = 0;
        m_hexEdit.ClearHistory();
    }
    RefreshStatus();
    InvalidateHexEdit();
    // A record file that does not parse says where, as the number alone cannot.
    if (m_app.image.loadStatus == image::LoadBadRecords) {
        platform::MessageBox(this, QString("Can't open %1: %2").arg(path, reason), "Open",
                             platform::MB_ICONEXCLAMATION);
    }
}

void MainDialog::OnSaveAs() {
    platform::FileDialog dialog(false, QString(), QString(), kSaveFlags, kImageFilter);
    dialog.StartIn(QString::fromStdString(m_app.settings.imagePath));
    dialog.DoModal();
    QString path = dialog.GetPathName();
    if (path.isEmpty()) return;
    QString reason;
    if (!SaveImageFile(path, m_app.image, &reason, m_editedEnd)) {
        platform::MessageBox(this, QString("Can't save %1: %2").arg(path, reason), "Save As",
                             platform::MB_ICONEXCLAMATION);
    }
}

void MainDialog::OnHexEdited() {
    m_editedEnd = std::max(m_editedEnd, m_hexEdit.LastChangeEnd());
}

void MainDialog::AddAboutEntry() {
    platform::SystemMenu* menu = GetSystemMenu();
    if (!menu) return;
    const QString about = res::LoadString(res::IDS_ABOUTBOX);
    if (about.isEmpty()) return;
    menu->AppendMenu(platform::MF_SEPARATOR, 0, QString());
    menu->AppendMenu(platform::MF_STRING, res::IDM_ABOUTBOX, about);
    SetHeaderBandToolTip(QString::fromLatin1(kHeaderBandTip));
}

void MainDialog::RunAboutBox() {
    AboutDialog about;
    about.DoModal();
}

void MainDialog::OnSysCommand(uint32_t id) {
    if ((id & platform::SC_MASK) == res::IDM_ABOUTBOX) RunAboutBox();
    if ((id & platform::SC_MASK) == platform::SC_CLOSE) {
        EndDialog(0);
        return;
    }
    platform::Dialog::OnSysCommand(id);
}

void MainDialog::InvalidateHexEdit() {
    if (platform::Window* window = m_hexEdit.GetWindow()) window->Invalidate(true);
}

}  // namespace app
