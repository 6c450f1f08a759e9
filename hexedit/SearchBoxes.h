#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace hexedit {

// The small boxes an editor opens over its window: "Go To" (Ctrl+G) and "Find" (Ctrl+F). They
// hold no search logic: they hand what was typed to the editor and show the note it returns.
// Both close with Esc and then hand the focus back to the editor.

class EditorBox : public QDialog {
    Q_OBJECT
  public:
    // Runs when the box closes, to give the editor its focus back.
    void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
    QLineEdit* Field() const { return field_; }
    QLabel* Note() const { return note_; }
    // Shows the box (again) with the field's text selected, ready for typing.
    void Open();

  protected:
    EditorBox(QWidget* parent, const QString& caption, const QString& fieldLabel);
    void SetNote(const QString& note);
    void hideEvent(QHideEvent* e) override;

    QLineEdit* field_ = nullptr;
    QLabel* note_ = nullptr;

  private:
    std::function<void()> onClosed_;
};

class GoToBox : public EditorBox {
    Q_OBJECT
  public:
    static constexpr const char* kCaption = "Go To";
    // Takes the typed text; returns an empty note when the caret went there (the box closes),
    // otherwise what is wrong (the box stays open and shows it).
    using GoHandler = std::function<QString(const QString& text)>;

    GoToBox(QWidget* parent, GoHandler go);
    // The addresses that may be given, shown under the field.
    void SetRangeText(const QString& range);
    void Submit();

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    GoHandler go_;
    QLabel* range_ = nullptr;
};

class FindBox : public EditorBox {
    Q_OBJECT
  public:
    static constexpr const char* kCaption = "Find";
    // Takes the typed text, the "Text" option and the direction; returns the note to show
    // (empty after a plain match).
    using FindHandler = std::function<QString(const QString& text, bool asText, bool backward)>;

    FindBox(QWidget* parent, FindHandler find);
    QCheckBox* TextOption() const { return textOption_; }
    void Submit(bool backward);

  protected:
    // Enter finds the next match, F3 too, Shift+F3 the previous one.
    void keyPressEvent(QKeyEvent* e) override;

  private:
    FindHandler find_;
    QCheckBox* textOption_ = nullptr;
};

}  // namespace hexedit
