#pragma once

#include <QDialog>
#include <qcoro/qcorotask.h>

class IconButton;
class QPlainTextEdit;
class QPushButton;
class ServerContact;

// "Report a Bug": a short text sent to the notebook's server. While it is sent both buttons
// are disabled and a progress ring replaces "Submit". Closes with Accepted when the server
// took the report and Rejected otherwise; sent() tells whether anything was sent.
class BugReportDialog : public QDialog {
    Q_OBJECT

public:
    BugReportDialog(ServerContact& server, QWidget* parent = nullptr);

    QCoro::Task<void> submit();
    bool wasSent() const { return sent_; }
    // An answer came while the dialog was open; then succeeded() is the server's verdict.
    bool answered() const { return answered_; }
    bool succeeded() const { return succeeded_; }
    QPlainTextEdit* editor() const { return editor_; }

private:
    ServerContact& server_;
    QPlainTextEdit* editor_;
    QPushButton* cancel_;
    QPushButton* submit_;
    IconButton* spinner_;
    bool sent_ = false;
    bool succeeded_ = false;
    bool answered_ = false;
};
