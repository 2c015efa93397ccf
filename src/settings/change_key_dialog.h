#pragma once

#include "models/notebook_profile.h"

#include <QDialog>

class NotebookRekey;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// Asks for a notebook's new encryption key (twice), starts the change and follows it: the
// phases, the days sent so far, and on a failure why, with a retry once the new key is saved.
// Closing the dialog leaves the change running.
class ChangeKeyDialog : public QDialog {
    Q_OBJECT

public:
    ChangeKeyDialog(NotebookRekey& rekey, const NotebookProfile& notebook, QWidget* parent = nullptr);

    // The dialog's action, also reachable by its button: checks the keys and starts the change.
    void start();

private:
    void refresh();

    NotebookRekey& rekey_;
    NotebookProfile notebook_;
    QStackedWidget* pages_;
    QLineEdit* newKey_;
    QLineEdit* repeatKey_;
    QLabel* keyError_;
    QPushButton* start_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* retry_;
};
