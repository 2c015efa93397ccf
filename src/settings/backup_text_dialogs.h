#pragma once

#include "l10n/app_strings.h"
#include "providers/data_management.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Both backup dialogs show at most kPreviewChars of a text, so that a backup of many years
// never stalls the window; copying, saving and importing always use the whole text.
constexpr int kBackupPreviewChars = 200'000;

// "JSON Export": the backup text, with copy, save to file and close.
class ExportResultDialog : public QDialog {
    Q_OBJECT

public:
    ExportResultDialog(QByteArray json, QString label, QWidget* parent = nullptr);

    const QByteArray& json() const { return json_; }
    void copy();
    void saveToFile();

private:
    QByteArray json_;
    QString label_;
};

// "JSON Import": a pasted text, or one read from a file. "Next" first checks the text (off the
// UI thread): a text that is no backup keeps the dialog open with the text as it is and the
// reason under it. After Accepted, text() is the whole text to import (or empty).
class ImportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ImportDialog(QWidget* parent = nullptr);

    // What the user is told about a checked text; empty for a text that may go on.
    static QString checkMessage(DataManagement::ImportCheck check, const AppStrings& strings);

    QString text() const;
    void loadFromFile();
    // As if a file with this text had been picked.
    void setLoadedText(const QString& text);
    // Checks the text and accepts the dialog when it is a backup or empty.
    void next();
    QPlainTextEdit* editor() const { return editor_; }
    QLabel* errorLabel() const { return error_; }

Q_SIGNALS:
    void checked();  // a check of next() ended (the dialog stays open when it failed)

private:
    QPlainTextEdit* editor_;
    QLabel* note_;
    QLabel* error_;
    QPushButton* next_ = nullptr;
    QString loaded_;  // a long loaded text, shown only in part
    bool checking_ = false;
};
