#pragma once

#include <QByteArray>
#include <QString>

// Writes an export (calendar, Markdown, PDF) to path: readable and writable by its owner
// alone, replacing the file only once all bytes are on disk. Throws std::runtime_error with
// the reason when it cannot.
void writeExportFile(const QString& path, const QByteArray& bytes);
