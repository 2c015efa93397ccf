#pragma once

// The dialog that edits a to-do's text: the text with the cursor at its end, at most 150
// characters (applied after an input-method composition), the length counter, Cancel and
// Save. Save and Enter close it with the trimmed text; Cancel and Esc with nothing.
//
//     auto* dialog = new TodoEditDialog(this, item.text);
//     connect(dialog, &TodoEditDialog::saved, this, [](const QString& text) { ... });
//     dialog->open();

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TodoEditDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 150;

    TodoEditDialog(QWidget* parent, const QString& text);

    QLineEdit* field() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* counter() const { return counter_; }

Q_SIGNALS:
    // The trimmed text when the user saves (possibly empty: the caller decides).
    void saved(const QString& text);

private:
    QLineEdit* field_;
    QLabel* counter_;
    QPushButton* save_;
    QPushButton* cancel_;
};
