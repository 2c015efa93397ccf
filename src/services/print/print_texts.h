#pragma once

#include <QDate>
#include <QString>
#include <functional>

// The localized texts of a printed day sheet, filled in by the caller from the application's
// strings in the language in use.
struct PrintTexts {
    std::function<QString(QDate)> formatDate;  // the long date of the header
    std::function<QString(QString)> holidayName;  // the holiday's name as printed; none: as stored
    QString timelineHeading;
    QString notesHeading;
    QString todoHeading;
    QString noEntries;
    QString noNotes;
    QString noTodos;
    QString personal;
    QString business;
};
