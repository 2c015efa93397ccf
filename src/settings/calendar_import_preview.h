#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

// Shows what a calendar import would add, day by day, and what it leaves out and why; "Add"
// accepts (only when there is something to add), "Cancel" rejects.
class CalendarImportPreview : public QDialog {
    Q_OBJECT

public:
    struct Day {
        QString heading;     // the long date
        QStringList cards;   // "10:00–11:30 Title" or "All day Title"
    };

    CalendarImportPreview(const QList<Day>& days, const QStringList& leftOut, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QPushButton* addButton() const { return add_; }

private:
    QListWidget* list_;
    QPushButton* add_;
};
