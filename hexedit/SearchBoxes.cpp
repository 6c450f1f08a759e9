/*
 * Builds the Go To and Find boxes on a shared modeless dialog base that lays out a labelled field
 * above a note. Each subclass inserts its own widget between them, turns Enter (and for Find, F3
 * or Shift+F3) into a call to its handler, and shows the returned note. Hiding any box runs its
 * closed callback.
 */
#include "hexedit/SearchBoxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace hexedit {

namespace {

// Wide enough for "DE AD BE EF 00 11 22 33" or a 16-digit address.
constexpr int kFieldChars = 28;

bool IsEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

}  // namespace

EditorBox::EditorBox(QWidget* parent, const QString& caption, const QString& fieldLabel)
    : QDialog(parent) {
    setWindowTitle(caption);
    setModal(false);
    field_ = new QLineEdit(this);
    // The field is kFieldChars widths of '0' in its own font, so it grows with the font.
    field_->setMinimumWidth(field_->fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                            kFieldChars);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("note"));
    auto* form = new QFormLayout;
    form->addRow(fieldLabel, field_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note_);
}

void EditorBox::Open() {
    // Clears the previous note so a reopened box shows no stale message.
    SetNote(QString());
    show();
    raise();
    activateWindow();
    field_->setFocus();
    field_->selectAll();
}

void EditorBox::SetNote(const QString& note) {
    note_->setText(note);
}

void EditorBox::hideEvent(QHideEvent* e) {
    // Runs on every hide, Esc or a successful Go To alike, so the editor regains focus either way.
    QDialog::hideEvent(e);
    if (onClosed_) onClosed_();
}

GoToBox::GoToBox(QWidget* parent, GoHandler go)
    : EditorBox(parent, QString::fromLatin1(kCaption), QStringLiteral("Address (hex):")),
      go_(std::move(go)) {
    range_ = new QLabel(this);
    // Index 1 places the range label between the form and the note.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, range_);
}

void GoToBox::SetRangeText(const QString& range) {
    range_->setText(range);
}

void GoToBox::Submit() {
    // Without a handler the note is empty, so the box simply closes.
    const QString note = go_ ? go_(field_->text()) : QString();
    SetNote(note);
    if (note.isEmpty()) hide();
}

void GoToBox::keyPressEvent(QKeyEvent* e) {
    if (IsEnter(e)) {
        Submit();
        return;
    }
    QDialog::keyPressEvent(e);  // Esc closes
}

FindBox::FindBox(QWidget* parent, FindHandler find)
    : EditorBox(parent, QString::fromLatin1(kCaption), QStringLiteral("Bytes:")),
      find_(std::move(find)) {
    textOption_ = new QCheckBox(QStringLiteral("Text"), this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, textOption_);
}

void FindBox::Submit(bool backward) {
    SetNote(find_ ? find_(field_->text(), textOption_->isChecked(), backward) : QString());
}

void FindBox::keyPressEvent(QKeyEvent* e) {
    // Only unmodified F3 searches forward; Ctrl+F3 and the like reach the dialog.
    if (IsEnter(e) || (e->key() == Qt::Key_F3 && e->modifiers() == Qt::NoModifier)) {
        Submit(false);
        return;
    }
    if (e->key() == Qt::Key_F3 && e->modifiers() == Qt::ShiftModifier) {
        Submit(true);
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace hexedit
