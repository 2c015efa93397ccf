/*
 * Puts PDF bytes into a temporary file and examines them with the Poppler command-line tools. Each
 * query on a PdfFile starts a new process through run, which blocks until it ends and throws when
 * it fails; no result is cached. words turns the tool's markup into Page objects, which find and
 * text then search without running anything.
 */
#include "poppler_tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUuid>
#include <algorithm>
#include <stdexcept>

namespace poppler {

// Standard output is returned only after a normal exit with code 0 within 30 seconds. Otherwise
// the exception carries the tool's error output, which is empty if the program could not start.
QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    }
    return process.readAllStandardOutput();
}

// Compares whole words exactly and gives the first match in stored order, so a phrase with a space
// in it is not found where the tool split it into words. No match gives a null rectangle.
QRectF Page::find(const QString& text) const {
    for (const Word& w : words) {
        if (w.text == text) return w.box;
    }
    return {};
}

QString Page::text() const {
    // Sorts a copy, so words keeps the order of the tool's output, which find depends on.
    QList<Word> sorted = words;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Word& a, const Word& b) {
        if (qAbs(a.box.top() - b.box.top()) > 2) return a.box.top() < b.box.top();
        return a.box.left() < b.box.left();
    });
    QStringList parts;
    for (const Word& w : sorted) parts << w.text;
    return parts.join(u' ');
}

PdfFile::PdfFile(const QByteArray& bytes) {
    // The random name keeps several PdfFile objects, and test programs running side by side, from
    // sharing a file.
    path_ = QDir::temp().filePath(QStringLiteral("varnel-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                  QStringLiteral(".pdf"));
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write the PDF");
    }
}

PdfFile::~PdfFile() { QFile::remove(path_); }

// Pages count from 1; zero or less means the whole document. The final "-" sends the text to
// standard output, where run collects it.
QString PdfFile::layoutText(int page) const {
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path_ << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), args));
}

QList<Page> PdfFile::words() const {
    const QString html = QString::fromUtf8(run(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path_,
                                      QStringLiteral("-")}));
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Page> pages;
    const QStringList chunks = html.split(QStringLiteral("<page "));
    // Chunk 0 is the text before the first page tag and is skipped. Splitting removes the tag's
    // opening, so it is put back for pageRe to match: three chunks give two pages.
    for (qsizetype i = 1; i < chunks.size(); ++i) {
        const QString chunk = QStringLiteral("<page ") + chunks[i];
        Page page;
        const auto pm = pageRe.match(chunk);
        // A page whose tag does not match is still appended, without a size, so that list index i
        // stays page i + 1.
        if (pm.hasMatch()) page.size = QSizeF(pm.captured(1).toDouble(), pm.captured(2).toDouble());
        for (auto it = wordRe.globalMatch(chunk); it.hasNext();) {
            const auto m = it.next();
            QString text = m.captured(5);
            // The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and decoding
            // "&amp;" first would turn it into "<".
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            page.words.append(Word{text, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
        pages.append(page);
    }
    return pages;
}

QStringList PdfFile::fonts() const {
    QStringList lines = QString::fromUtf8(run(QStringLiteral("pdffonts"), {path_})).split(u'\n', Qt::SkipEmptyParts);
    // The first two lines are the column names and a dashed rule. A document without fonts gives
    // an empty list.
    return lines.mid(2);
}

QString PdfFile::info(const QString& key) const {
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path_})).split(u'\n');
    for (const QString& line : lines) {
        // The colon is part of the match, so the key "Page" does not pick up the line "Pages: 3",
        // while "Pages" gives "3".
        if (line.startsWith(key + u':')) return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

QImage PdfFile::render(int page, int dpi) const {
    QTemporaryFile out(QDir::temp().filePath(QStringLiteral("varnel-render-XXXXXX")));
    // Opening creates the file and fixes its unique name, which pdftoppm then uses as the base for
    // its own output next to it.
    out.open();
    const QString base = out.fileName();
    // With -singlefile the tool adds no page number, so the output is exactly the base name plus
    // ".pgm".
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-singlefile"), path_, base});
    QImage image(base + QStringLiteral(".pgm"));
    // The pixels are already in memory, so the file can go. If it could not be read, the result is
    // a null image, not an exception.
    QFile::remove(base + QStringLiteral(".pgm"));
    return image.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace poppler
