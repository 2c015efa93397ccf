#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reads PDF bytes back with poppler's command-line tools, as any PDF viewer would see them.
namespace poppler {

struct Word {
    QString text;
    QRectF box;  // points, origin top-left
};
struct Page {
    QSizeF size;
    QList<Word> words;
    // The first word equal to text, or a null box.
    QRectF find(const QString& text) const;
    // The words in reading order (top to bottom, then left to right) joined by spaces.
    QString text() const;
};

// Writes the bytes to a temporary file that lives as long as the object.
class PdfFile {
public:
    explicit PdfFile(const QByteArray& bytes);
    ~PdfFile();
    QString path() const { return path_; }

    // pdftotext -layout (all pages, or one page from 1).
    QString layoutText(int page = 0) const;
    // pdftotext -bbox: the words of every page with their boxes.
    QList<Page> words() const;
    // pdffonts: the table rows (after the header).
    QStringList fonts() const;
    // pdfinfo: "Pages", "Page size", ... to their values.
    QString info(const QString& key) const;
    // pdftoppm -gray at dpi: page (from 1) as an 8-bit grey image.
    QImage render(int page, int dpi) const;

private:
    QString path_;
};

// Runs a tool and hands back its standard output; fails (QFAIL-like, by throwing) when it
// cannot run or exits with an error.
QByteArray run(const QString& program, const QStringList& arguments);

}  // namespace poppler
