#include "services/exchange/file_export_service.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <stdexcept>

namespace {

const QRegularExpression& forbiddenChars() {
    static const QRegularExpression re(QStringLiteral("[/\\\\:*?\"<>|\\x{0000}-\\x{001F}]"));
    return re;
}

const QRegularExpression& repeatedUnderscores() {
    static const QRegularExpression re(QStringLiteral("_+"));
    return re;
}

}  // namespace

QString FileExportService::sanitizeFileName(const QString& name) {
    QString s = name;
    s.replace(forbiddenChars(), QStringLiteral("_"));
    s.replace(repeatedUnderscores(), QStringLiteral("_"));
    s = s.trimmed();
    qsizetype start = 0;
    while (start < s.size() && s.at(start) == u'.') ++start;
    qsizetype end = s.size();
    while (end > start && s.at(end - 1) == u'.') --end;
    s = s.mid(start, end - start).trimmed();
    return s.isEmpty() ? QStringLiteral("notebook") : s;
}

QString FileExportService::generateExportFileName(const QString& label, const QDate& today) {
    return QStringLiteral("varnel_export_") + sanitizeFileName(label) + u'_' + today.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".json");
}

void FileExportService::writeTextFile(const QString& path, const QByteArray& utf8) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
    // A backup holds every page in plain text: the owner's alone, like the databases, from
    // before its first byte (the new file replaces an old one whatever the old one's mode).
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(why.toStdString());
    }
    if (file.write(utf8) != utf8.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(why.toStdString());
    }
    // commit() flushes the data to disk before it replaces the old file.
    if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
}

std::optional<QString> FileExportService::readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw std::runtime_error(file.errorString().toStdString());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    // A byte order mark is not part of the text.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}
