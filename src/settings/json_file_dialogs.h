#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QWidget;

enum class ExportFileResult { success, cancelled };

// The system's save and open dialogs for backup files (json filter).
namespace JsonFileDialogs {

// Where file dialogs open: the documents folder, else the home folder, whichever exists.
// (A missing folder would be taken by the dialog as a file name to pre-fill.)
QString startFolder();

// Asks where to save, proposing FileExportService::generateExportFileName(label) in the
// documents folder, and writes the text there. Throws std::runtime_error when writing fails.
ExportFileResult exportJsonFile(QWidget* parent, const QByteArray& json, const QString& label);

// Asks for one file and returns its text; none when the user cancels. A file that is not
// UTF-8 text gives none as well, with notUtf8 set. Throws when the file cannot be read.
std::optional<QString> pickJsonFile(QWidget* parent, bool* notUtf8 = nullptr);

}  // namespace JsonFileDialogs
