#pragma once

#include <QString>

class QPrinter;
class QWidget;

// The PDF file a paint of the printer writes: its path when the paint is a print to a PDF
// file (the preview's own paints write nothing and give an empty text).
QString pdfFileBeingWritten(QPrinter* printer);

// Tells the user, in a message bar of the window, which file the PDF was saved to.
void announcePdfFile(QWidget* anyWidgetInWindow, const QString& path);
