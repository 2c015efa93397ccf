#pragma once

#include "models/notebook_draft.h"
#include "models/test_connection_result.h"

#include <QDialog>
#include <optional>
#include <qcoro/qcorotask.h>

class ColorSwatch;
class IconButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class SectionOrderList;
class SegmentedChoice;
class ServerContact;
class SwitchButton;

// Creates a notebook or edits one: kind, name, colour, and for a server notebook its journal
// id, server, access key and encryption key with a connection test; delete protection; the
// shown sections and their order. exec() == Accepted leaves the finished notebook in result().
class NotebookProfileDialog : public QDialog {
    Q_OBJECT

public:
    NotebookProfileDialog(const std::optional<NotebookProfile>& existing, QList<NotebookProfile> allNotebooks,
                          ServerContact& server, QWidget* parent = nullptr);

    std::optional<NotebookProfile> result() const { return result_; }
    // The dialog was closed by "Change encryption key…" (offered when the server can read
    // the notebook): the caller starts that change; nothing else of the dialog is kept.
    bool changeKeyRequested() const { return changeKeyRequested_; }
    const NotebookDraft& draft() const { return draft_; }

    // The dialog's actions, also reachable by its buttons.
    void save();
    QCoro::Task<void> testConnection();
    void requestUnlockKey();

    // For tests: the last connection test's result, when one finished.
    std::optional<TestConnectionResult> testResult() const { return testResult_; }

private:
    void buildServerBlock(class QVBoxLayout* into);
    void readFields();
    void refresh();
    void showErrors(NotebookDraft::DbNameError dbError, NotebookDraft::KeyError keyError);
    void handleSectionToggle(DaySectionType section, bool shown);

    NotebookDraft draft_;
    QList<NotebookProfile> all_;
    ServerContact& server_;
    std::optional<NotebookProfile> result_;
    bool changeKeyRequested_ = false;
    bool showKey_ = false;
    bool testing_ = false;
    bool testedWithoutScheme_ = false;  // the last test's URL lacked "http://" or "https://"
    std::optional<TestConnectionResult> testResult_;

    QScrollArea* scroll_;
    SegmentedChoice* kind_;
    QLineEdit* name_;
    QList<ColorSwatch*> swatches_;
    QWidget* serverBlock_;
    QLineEdit* dbName_;
    QLabel* dbNameError_;
    QLineEdit* serverUrl_;
    QLabel* urlWarning_;
    QLineEdit* apiKey_;
    QLineEdit* encryptionKey_;
    QLabel* keyCounter_;
    QLabel* keyError_;
    IconButton* lock_;
    IconButton* eye_;
    QPushButton* test_;
    IconButton* testSpinner_;
    QLabel* testLine_;
    SwitchButton* protect_;
    SectionOrderList* sections_;
};
