#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

// Backup files: their proposed names and the reading and writing of their text. The system's
// file dialogs that pick a path live with the screens (json_file_dialogs).
class FileExportService {
public:
    // "varnel_export_" + sanitizeFileName(label) + "_" + yyyyMMdd of `today` + ".json".
    static QString generateExportFileName(const QString& label, const QDate& today = QDate::currentDate());
    // Characters no file system takes ( / \ : * ? " < > | and controls) become "_", runs of
    // "_" one "_", then spaces and leading or trailing dots go; "notebook" when nothing is left.
    static QString sanitizeFileName(const QString& name);

    // Writes the text as UTF-8, replacing the file only once the whole text is on disk. The
    // file is readable and writable by its owner alone (0600), a replaced one too.
    // Throws std::runtime_error with the reason when it cannot.
    static void writeTextFile(const QString& path, const QByteArray& utf8);
    // The file's text; nullopt when it is not valid UTF-8. Throws std::runtime_error when the
    // file cannot be read.
    static std::optional<QString> readTextFile(const QString& path);
};
