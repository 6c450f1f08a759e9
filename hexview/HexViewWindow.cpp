#include "hexview/HexViewWindow.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "hexedit/HexEditorView.h"
#include "platform/DialogTemplate.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

namespace hexview {

using namespace platform;

namespace {

// The frame's first pane, where a frame window puts its view.
constexpr int kViewId = 0xE900;
constexpr uint32_t kViewStyle = WS_CHILD | WS_VISIBLE;
constexpr COLORREF kGrey = RGB(208, 208, 208);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr uint32_t kBytesPerRow = 16;
// Room for the columns of 16 bytes with 8 address digits, in glyphs, and a screenful of rows.
constexpr int kInitialColumns = 86;
constexpr int kInitialRows = 32;
constexpr char kFilter[] = "All Files (*.*)|*.*|Bin Files (*.bin)|*.bin||";
// How often the file shown is compared with the one on disk.
constexpr int kFileCheckMs = 500;

// Hex digits of the highest address, at least 4 (a 512-byte dump reads 0000 to 01F0).
uint8_t AddressDigits(uint32_t length) {
    const uint64_t last = length > 0 ? length - 1 : 0;
    uint8_t digits = 4;
    while (digits < 8 && (last >> (4 * digits)) != 0) ++digits;
    return digits;
}

// The one local file a drag carries, or an empty path when it carries anything else.
QString DraggedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return QString();
    return mime->urls().first().toLocalFile();
}

}  // namespace

HexViewWindow::HexViewWindow() {
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    openAction_ = fileMenu->addAction(QStringLiteral("&Open..."), this, &HexViewWindow::OnFileOpen);
    openAction_->setShortcut(QKeySequence::Open);
    fileMenu->addSeparator();
    quitAction_ = fileMenu->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    quitAction_->setShortcut(QKeySequence::Quit);

    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);
    position_ = new QLabel(this);
    position_->setObjectName(QStringLiteral("position"));
    statusBar()->addPermanentWidget(position_);

    CreateView();
    fileCheck_ = new QTimer(this);
    fileCheck_->setInterval(kFileCheckMs);
    connect(fileCheck_, &QTimer::timeout, this, &HexViewWindow::CheckFile);
    if (view_ != nullptr) {
        // Over the empty rows, centred; clicks go through to the view.
        hint_ = new QLabel(QString::fromLatin1(kEmptyHint), view_);
        hint_->setAlignment(Qt::AlignCenter);
        hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
        (new QVBoxLayout(view_))->addWidget(hint_);
    }
    setAcceptDrops(true);
    setWindowTitle(QString::fromLatin1(kTitle));
    const QFontMetrics fm(Font::StockFixed().ToQFont());
    resize(fm.horizontalAdvance('0') * kInitialColumns, fm.height() * kInitialRows);
}

HexViewWindow::~HexViewWindow() {
    // The control lets go of the bytes before they are freed.
    if (view_ != nullptr) view_->GetHexEditCtrl().SetDataPointer(nullptr, 0, false);
}

void HexViewWindow::CreateView() {
    auto made = std::make_unique<hexedit::HexEditorView>();
    hexedit::HexEditorView* view = made.get();
    const QSize size = this->size();
    if (!view->Create(kViewStyle, Rect{0, 0, size.width(), size.height()}, this, kViewId)) return;
    made.release();
    view_ = view;
    setCentralWidget(view_);
    ConfigureControl();
}

void HexViewWindow::ConfigureControl() {
    hexedit::HexEditor& control = view_->GetHexEditCtrl();
    control.SetCaretChangedHandler([this] { UpdatePosition(); });
    control.SetReadOnly(true, false);
    control.SetAddressBase(0, false);
    control.SetShowAddress(true, false);
    control.SetShowCharacters(true, false);
    control.SetBytesPerRow(kBytesPerRow, false, false);
    control.SetAddressColors(kGrey, kBlack, false);
    control.SetHexColors(kGrey, kBlack, false);
    control.SetCharacterColors(kGrey, kBlack, false);
    control.SetAddressDigits(AddressDigits(0), true);
    if (auto* window = dynamic_cast<QWidget*>(control.GetWindow())) {
        // The keys go to the control from the start.
        window->setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(window);
        window->setFocus();
    }
}

bool HexViewWindow::OpenFile(const QString& path, QString* error) {
    if (view_ == nullptr) {
        if (error != nullptr) *error = QStringLiteral("The hex editor view could not be created.");
        return false;
    }
    std::unique_ptr<FileBuffer> file = FileBuffer::Open(path, error);
    if (!file) return false;
    notice_.clear();
    ShowFile(std::move(file));
    return true;
}

void HexViewWindow::ShowFile(std::unique_ptr<FileBuffer> file, uint32_t topRow) {
    hexedit::HexEditor& control = view_->GetHexEditCtrl();
    // The control takes the new bytes before the old ones are released.
    control.SetAddressDigits(AddressDigits(file->Length()), false);
    // Repainted whatever the scroll position: the rows on screen may show other bytes now.
    control.SetDataPointer(file->Data(), file->Length(), true);
    control.SetTopRow(topRow, true);
    if (topRow == 0) control.SetHorzScrollPos(0, true);
    file_ = std::move(file);
    fileCheck_->start();
    if (hint_ != nullptr) hint_->hide();
    // Nothing typed before belongs to these bytes.
    control.ClearHistory();
    setWindowTitle(QStringLiteral("%1 - %2").arg(QFileInfo(file_->Path()).fileName(),
                                                 QString::fromLatin1(kTitle)));
    setWindowFilePath(file_->Path());
    status_->setText(StatusText());
    UpdatePosition();
}

QString HexViewWindow::PositionText() const {
    if (!file_ || view_ == nullptr || file_->Length() == 0) return QString();
    const hexedit::HexEditor& control = view_->GetHexEditCtrl();
    uint32_t begin = 0, end = 0;
    // Lengths up to 2^32 - 1 bytes: counted in 64 bits.
    const uint64_t selected = control.GetSelectionRange(begin, end)
                                  ? uint64_t{std::max(begin, end)} - std::min(begin, end) + 1
                                  : 0;
    const QLocale locale = QLocale::system();
    return QStringLiteral("Offset %1  Selected %2 bytes")
        .arg(QStringLiteral("%1")
                 .arg(control.CaretOffset(), AddressDigits(file_->Length()), 16, QLatin1Char('0'))
                 .toUpper(),
             locale.toString(static_cast<qulonglong>(selected)));
}

void HexViewWindow::UpdatePosition() {
    position_->setText(PositionText());
}

QString HexViewWindow::StatusText() const {
    if (!file_) return QString();
    const QLocale locale = QLocale::system();
    QString text =
        QStringLiteral("%1 - %2 bytes").arg(file_->Path(), locale.toString(file_->FileSize()));
    if (file_->Length() < file_->FileSize())
        text += QStringLiteral(", the first %1 shown").arg(locale.toString(file_->Length()));
    text += QStringLiteral(", read-only");
    if (!notice_.isEmpty()) text += QStringLiteral(" - ") + notice_;
    return text;
}

bool HexViewWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) CheckFile();
    return QMainWindow::event(e);
}

void HexViewWindow::CheckFile() {
    if (file_ && file_->ChangedOnDisk()) ReloadChangedFile();
}

void HexViewWindow::ReloadChangedFile() {
    QString error;
    std::unique_ptr<FileBuffer> fresh = FileBuffer::Open(file_->Path(), &error);
    if (fresh) {
        // Where the user was reading stays in view, as far as the file still reaches.
        const uint32_t topRow = view_->GetHexEditCtrl().GetTopRow();
        notice_ = QStringLiteral("the file changed on disk and is shown as it is now");
        ShowFile(std::move(fresh), topRow);
        return;
    }
    // Gone or unreadable now: the bytes already shown stay (cut-off pages read as zeros), and
    // the change is reported once.
    file_->AcceptCurrentFile();
    notice_ = QStringLiteral("the file changed on disk and can't be read again: ") + error;
    status_->setText(StatusText());
}

void HexViewWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void HexViewWindow::dropEvent(QDropEvent* event) {
    const QString path = DraggedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    OpenOrSay(path);
}

void HexViewWindow::OnFileOpen() {
    const QString start = file_ ? file_->Path() : QString();
    FileDialog dialog(true, QString(), start, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                      QString::fromLatin1(kFilter), this);
    if (dialog.DoModal() != IDOK) return;
    OpenOrSay(dialog.GetPathName());
}

void HexViewWindow::OpenOrSay(const QString& path) {
    QString error;
    if (!OpenFile(path, &error))
        MessageBox(this, error, QString::fromLatin1(kTitle), MB_ICONEXCLAMATION);
}

}  // namespace hexview
