#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

// A modal question with two buttons: "cancel" (the default, also Esc) and the confirming one,
// red for destructive actions, optionally filled. Only the confirming button answers yes.
//
//     if (!ConfirmDialog::ask(this, {.title = s.deleteNotebookTitle(), .text = ...,
//                                    .confirmLabel = s.deleteAction(), .cancelLabel = s.cancel()}))
//         return;
class ConfirmDialog : public QDialog {
    Q_OBJECT

public:
    struct Options {
        QString title;
        QString text;
        QString confirmLabel;
        QString cancelLabel;
        bool destructive = true;   // confirming button in the error colour
        bool filled = false;       // confirming button filled instead of text only
        bool warningIcon = false;  // a warning sign in the error colour before the title
    };

    ConfirmDialog(QWidget* parent, const Options& options);

    // Shows the dialog and waits; true exactly when the confirming button was pressed.
    static bool ask(QWidget* parent, const Options& options);

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QPushButton* confirm_;
    QPushButton* cancel_;
};
