/*
 * Runs the save and open dialogs for JSON backups and passes the chosen path to ExportFiles. Both
 * dialogs start in the same folder and treat a closed dialog or an empty selection as a cancel.
 * Failures to read or write are not caught here, so they reach the caller as exceptions.
 */
#include "settings/json_file_dialogs.h"

#include "l10n/app_strings.h"
#include "providers/export_files.h"

#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QStandardPaths>

namespace JsonFileDialogs {

namespace {

const QString kFilter = QStringLiteral("JSON (*.json)");

}  // namespace

QString startFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system can name a documents folder that does not exist, so it is checked on disk first.
    if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
    return QFileInfo(QDir::homePath()).isDir() ? QDir::homePath() : QString();
}

ExportFileResult exportJsonFile(QWidget* parent, const QByteArray& json, const QString& label) {
    QFileDialog dialog(parent, AppStrings::of().saveJsonDialogTitle(), startFolder(), kFilter);
    dialog.setObjectName(QStringLiteral("saveJsonDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(ExportFiles::backupFileName(label));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return ExportFileResult::cancelled;
    ExportFiles::writeTextFile(dialog.selectedFiles().first(), json);
    return ExportFileResult::success;
}

std::optional<QString> pickJsonFile(QWidget* parent, bool* notUtf8) {
    if (notUtf8) *notUtf8 = false;
    QFileDialog dialog(parent, QString(), startFolder(), kFilter);
    dialog.setObjectName(QStringLiteral("openJsonDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    auto text = ExportFiles::readTextFile(dialog.selectedFiles().first());
    // No text and no exception means the bytes were not UTF-8. The flag lets the caller tell this
    // from a cancel, where it stays false.
    if (!text && notUtf8) *notUtf8 = true;
    return text;
}

}  // namespace JsonFileDialogs
