#pragma once

// The content of the history sheet of a day: the earlier versions of the shown day's page
// kept on this computer, newest first (each with its time, why it was put aside and what
// differs from the page shown now), and a chosen one shown read-only (its to-dos, cards and
// notes) with "Restore this version" and Back. Restoring is not done here: the view reports
// the chosen version and whoever opened the sheet brings it back.
//
//     BottomSheet* sheet = PageHistoryView::open(this, scope.notebookData(), shownPage);
//     connect(history, &PageHistoryView::restoreRequested, ...);   // then close the sheet

#include "models/day_page.h"
#include "models/page_version.h"

#include <QList>
#include <QWidget>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>

class BottomSheet;
class NotebookData;
class QAbstractButton;
class QLabel;
class QListWidget;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The header's history icon: a clock face with an arrow turning back around it.
void paintHistoryIcon(QPainter& painter, const QRectF& box, const QColor& color);

class PageHistoryView : public QWidget {
    Q_OBJECT

public:
    // Reads the versions of `current`'s day at once.
    PageHistoryView(NotebookData& data, DayPage current, QWidget* parent = nullptr);

    // The sheet with this view over the window of `anyWidgetInWindow`, open.
    static BottomSheet* open(QWidget* anyWidgetInWindow, NotebookData& data, DayPage current);

    // The list, once read: one row per version (Enter or a click shows it).
    QList<QAbstractButton*> rows() const { return rows_; }
    QLabel* listStatus() const { return listStatus_; }
    bool isLoaded() const { return loaded_; }
    // The version shown, if one is.
    std::optional<PageVersion> shownVersion() const { return shown_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* restoreButton() const { return restore_; }
    QListWidget* versionTodos() const { return todos_; }
    QListWidget* versionCards() const { return cards_; }
    QPlainTextEdit* versionNotes() const { return notes_; }

    // The time and reason of a version as its row and its view name it.
    static QString versionTitle(const PageVersion& version);

Q_SIGNALS:
    // The list has been read (or could not be).
    void loaded();
    // A version is shown (or could not be read: shownVersion() is then empty).
    void versionShown();
    // "Restore this version" on the shown version.
    void restoreRequested(const PageVersion& version);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> showVersion(qint64 id);
    void fillList();
    void fillVersion();
    void showList();
    void showPage(int index);
    void retranslate();

    NotebookData& data_;
    DayPage current_;
    QList<PageVersion> versions_;
    std::optional<QString> loadError_;
    bool loaded_ = false;
    std::optional<PageVersion> shown_;

    std::array<QWidget*, 2> pages_{};  // the list, the version
    // The list page.
    QLabel* listHeading_;
    QLabel* listStatus_;
    QVBoxLayout* rowsLayout_;
    QList<QAbstractButton*> rows_;
    // The version page.
    QLabel* versionHeading_;
    QLabel* versionSummary_;
    QLabel* todosHeading_;
    QListWidget* todos_;
    QLabel* cardsHeading_;
    QListWidget* cards_;
    QLabel* notesHeading_;
    QPlainTextEdit* notes_;
    QPushButton* back_;
    QPushButton* restore_;
};
