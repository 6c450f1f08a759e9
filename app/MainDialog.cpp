#include "app/MainDialog.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "app/AboutDialog.h"
#include "app/PortMenu.h"
#include "app/ProgrammerApp.h"
#include "app/TransferDialog.h"
#include "image/RawImageFile.h"
#include "image/WindowImageFile.h"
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
// Changed bytes and, after a verify, bytes that differ from the EEPROM: both read well on the
// panel grey and differ from the black text, the red highlight frame and each other.
constexpr platform::COLORREF kChangedText = platform::RGB(176, 0, 0);
constexpr platform::COLORREF kVerifyText = platform::RGB(0, 64, 224);
// Qt's modified marker in the title: "ZELKOR *" while edits are unsaved.
const char* const kTitleMarker = " [*]";
// The worker's own words for a completed transfer.
const char* const kReadOkText = "EEPROM read OK";
const char* const kWriteOkText = "EEPROM write OK";

constexpr uint32_t kOpenFlags = platform::OFN_FILEMUSTEXIST | platform::OFN_PATHMUSTEXIST |
                                platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
constexpr uint32_t kSaveFlags =
    platform::OFN_OVERWRITEPROMPT | platform::OFN_PATHMUSTEXIST | platform::OFN_HIDEREADONLY;
// Window managers keep Alt+Space for their own window menu, so the band says where ours is.
const char* const kHeaderBandTip = "Right-click here for the window menu. F1: About ZELKOR";

struct PortButton {
    int id;
    const char* number;
};
constexpr PortButton kPortButtons[] = {
    {res::IDC_COM1, "1"}, {res::IDC_COM2, "2"}, {res::IDC_COM3, "3"}, {res::IDC_COM4, "4"}};

// The transfer dialog, noting whether the worker reported its transfer complete.
class ObservedTransferDialog : public devlink::TransferDialog {
  public:
    using devlink::TransferDialog::TransferDialog;
    bool quietReadOk = false;
    bool completed = false;

    void ShowMessageBox(const char* text, const char* caption, uint32_t flags) override {
        const bool readOk = text != nullptr && std::strcmp(text, kReadOkText) == 0;
        if (readOk || (text != nullptr && std::strcmp(text, kWriteOkText) == 0)) completed = true;
        if (readOk && quietReadOk) return;
        devlink::TransferDialog::ShowMessageBox(text, caption, flags);
    }
};

QString DifferText(int count, uint32_t firstIndex) {
    const QString address =
        QString("%1")
            .arg(image::EepromImage::kBaseAddress + firstIndex, 4, 16, QChar('0'))
            .toUpper();
    if (count == 1) return QString("1 byte differs, first at %1").arg(address);
    return QString("%1 bytes differ, first at %2").arg(count).arg(address);
}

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

    m_title = windowTitle();
    setAcceptDrops(true);
    if (QWidget* read = Item(res::IDC_EE_READ)) read->installEventFilter(this);
    SetReference();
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
            if (notifyCode == platform::BN_CLICKED) EndIfConfirmed();
            return;
        case res::IDC_HEXEDIT:
            if (notifyCode == platform::EN_CHANGE) {
                OnHexEdited();
                OnHexEditChanged();
            }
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

bool MainDialog::RunTransfer(char operation, image::EepromImage& target, bool quietReadOk) {
    m_app.settings.operation = operation;
    ObservedTransferDialog dialog(m_app.settings, target, m_app.port, platform::SystemClock(),
                                  devlink::TransferWorker);
    dialog.quietReadOk = quietReadOk;
    dialog.DoModal();
    // The adapter left a step unanswered: say so, instead of closing without a word.
    const QString noAnswer = dialog.NoAnswerText();
    if (!noAnswer.isEmpty())
        platform::MessageBox(this, noAnswer, QStringLiteral("ERROR"), platform::MB_ICONSTOP);
    return dialog.completed;
}

void MainDialog::OnEeRead() {
    if (!ConfirmDiscard()) return;
    // A read that fails or is cancelled leaves the image, and so its changes and their history,
    // as they were. A completed one replaced every byte: earlier edits no longer apply.
    if (RunTransfer('R', m_app.image)) {
        SetReference();
        m_hexEdit.ClearHistory();
    }
    // Whatever the outcome, show the image as the transfer left it.
    InvalidateHexEdit();
}

void MainDialog::OnEeWrite() {
    // Only a completed write puts the image into the EEPROM; anything else keeps it changed.
    if (RunTransfer('W', m_app.image)) SetReference();
}

void MainDialog::OnVerify() {
    m_eepromCopy = m_app.image;
    m_eepromCopy.validLength = 0;
    // A failed read has said so in its own box, as EE Read does.
    if (!RunTransfer('R', m_eepromCopy, true)) return;
    int differing = 0;
    uint32_t first = 0;
    for (uint32_t i = 0; i < image::EepromImage::kSize; ++i) {
        if (m_eepromCopy.data[i] == m_app.image.data[i]) continue;
        if (differing++ == 0) first = i;
    }
    if (differing == 0) {
        ShowChangeMarks();
        platform::MessageBox(this, "EEPROM matches the image", kVerifyCaption,
                             platform::MB_ICONINFORMATION);
        return;
    }
    // The marks are up while the box tells the count.
    ShowVerifyMarks();
    platform::MessageBox(this, DifferText(differing, first), kVerifyCaption,
                         platform::MB_ICONEXCLAMATION);
}

void MainDialog::OnFileOpen() {
    // The open dialog's option word carries the overwrite-prompt bit too; it is ignored there.
    platform::FileDialog dialog(true, QString(), QString(), kOpenFlags, image::ImageFileFilter());
    dialog.StartIn(CurrentImagePath());
    dialog.DoModal();
    QString path = dialog.GetPathName();
    // Cancel changes nothing: a reload would throw away bytes read from the device and edits.
    if (path.isEmpty()) return;
    if (!ConfirmDiscard()) return;
    OpenImageFile(path);
}

QString MainDialog::CurrentImagePath() const {
    return QFile::decodeName(QByteArray::fromStdString(m_app.settings.imagePath));
}

void MainDialog::OpenImageFile(const QString& path) {
    // The path is kept as the system names the file, so that it leads back to the same file.
    m_app.settings.imagePath = QFile::encodeName(path).toStdString();
    QString error;
    m_app.image.loadStatus = image::LoadAnyImageFile(path, m_app.image, &error);
    RefreshStatus();
    // Only a load that put bytes into the image gives a new reference.
    const int32_t status = m_app.image.loadStatus;
    // Such a load starts a new image: edits beyond its length are no longer the user's intent for
    // it, and its history is gone. A refused load (-15, -17, -31) changed no byte.
    if (status == image::LoadOk || status == image::LoadShortRead) {
        SetReference();
        m_editedEnd = 0;
        m_hexEdit.ClearHistory();
    }
    InvalidateHexEdit();
    if (status == image::LoadMalformed)
        platform::MessageBox(this, error, "File Open", platform::MB_ICONEXCLAMATION);
}

void MainDialog::OnSaveAs() {
    platform::FileDialog dialog(false, QString(), QString(), kSaveFlags, image::ImageFileFilter());
    dialog.StartIn(CurrentImagePath());
    dialog.DoModal();
    QString path = dialog.GetPathName();
    if (path.isEmpty()) return;
    // A typed extension names the format; otherwise the filter chosen does.
    const image::ImageFileKind kind = image::HasKnownExtension(path)
                                          ? image::KindForPath(path)
                                          : image::KindForFilter(dialog.GetSelectedFilter());
    QString reason;
    if (!image::SaveAnyImageFile(path, kind, m_app.image, &reason, m_editedEnd)) {
        platform::MessageBox(this, QString("Can't save %1: %2").arg(path, reason), "Save As",
                             platform::MB_ICONEXCLAMATION);
        return;
    }
    SetReference();
}

bool MainDialog::IsImageModified() const {
    return m_app.image.data != m_reference;
}

void MainDialog::UpdateModified() {
    // The marker's place is in the title only while there is something to mark, so that the
    // plain title stays exactly the caption.
    const bool modified = IsImageModified();
    setWindowModified(modified);
    setWindowTitle(modified ? m_title + QLatin1String(kTitleMarker) : m_title);
}

bool MainDialog::ConfirmDiscard() {
    UpdateModified();
    if (!IsImageModified()) return true;
    return platform::MessageBox(this, kDiscardText, kDiscardCaption,
                                platform::MB_YESNO | platform::MB_ICONQUESTION |
                                    platform::MB_DEFBUTTON2) == platform::IDYES;
}

void MainDialog::SetReference() {
    m_reference = m_app.image.data;
    ShowChangeMarks();
    UpdateModified();
}

void MainDialog::ShowChangeMarks() {
    m_showingVerify = false;
    m_hexEdit.SetMarkColor(kChangedText, false);
    m_hexEdit.SetReferenceData(m_reference.data(), image::EepromImage::kSize, false);
    InvalidateHexEdit();
}

void MainDialog::ShowVerifyMarks() {
    m_showingVerify = true;
    m_hexEdit.SetMarkColor(kVerifyText, false);
    m_hexEdit.SetReferenceData(m_eepromCopy.data.data(), image::EepromImage::kSize, false);
    InvalidateHexEdit();
}

void MainDialog::OnHexEditChanged() {
    // An edit ends what a verify showed: the marks tell the changes again.
    if (m_showingVerify) ShowChangeMarks();
    UpdateModified();
}

void MainDialog::EndIfConfirmed() {
    if (ConfirmDiscard()) EndDialog(0);
}

std::unique_ptr<QMenu> MainDialog::BuildEeReadMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(QString::fromLatin1(kVerifyMenuText), this, [this] { OnVerify(); });
    return menu;
}

void MainDialog::PopupEeReadMenu(const QPoint& globalPos, bool fromKeyboard) {
    std::unique_ptr<QMenu> menu = BuildEeReadMenu();
    // Opened by the menu key, the item is ready for Enter.
    if (fromKeyboard && !menu->actions().isEmpty()) menu->setActiveAction(menu->actions().front());
    menu->exec(globalPos);
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && watched == Item(res::IDC_EE_READ)) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        PopupEeReadMenu(e->globalPos(), e->reason() == QContextMenuEvent::Keyboard);
        return true;
    }
    return platform::Dialog::eventFilter(watched, event);
}

namespace {
// The first local file a drag carries, or an empty string.
QString DroppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}
}  // namespace

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // The question and the load run after the drop has ended, so the dragging program is
    // not kept waiting while the box is up.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (ConfirmDiscard()) OpenImageFile(path);
        },
        Qt::QueuedConnection);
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
        EndIfConfirmed();
        return;
    }
    platform::Dialog::OnSysCommand(id);
}

void MainDialog::InvalidateHexEdit() {
    if (platform::Window* window = m_hexEdit.GetWindow()) window->Invalidate(true);
}

}  // namespace app
