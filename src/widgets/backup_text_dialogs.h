#pragma once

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

// "JSON Import": a pasted text, or one read from a file. After Accepted, text() is the whole
// text to import.
class ImportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ImportDialog(QWidget* parent = nullptr);

    QString text() const;
    void loadFromFile();
    // As if a file with this text had been picked.
    void setLoadedText(const QString& text);
    QPlainTextEdit* editor() const { return editor_; }

private:
    QPlainTextEdit* editor_;
    QLabel* note_;
    QString loaded_;  // a long loaded text, shown only in part
};
