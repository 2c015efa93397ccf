#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <stdexcept>

// Independent readers of the exported files (tests/support/readers/*.py, on the Debian
// packages python3-icalendar and python3-markdown-it), run on a written file; their JSON
// output is handed back. The system's interpreter comes first, as it is the one that sees
// the Debian packages.
namespace readers {

inline QString python() {
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStringLiteral("python3") : system;
}

// script: "read_ics.py" or "read_markdown.py".
inline QJsonArray read(const QString& script, const QString& file) {
    QProcess process;
    process.start(python(), {QStringLiteral(VARNEL_SOURCE_DIR "/tests/support/readers/") + script, file});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        throw std::runtime_error((script + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError())).toStdString());
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

}  // namespace readers
