#pragma once

#include "providers/search_state.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class DateRangeDialog;
class IconButton;
class Pill;
class ProviderScope;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class SearchResultList;

// The full-page search: the box (focused on open, holding the last query; typing searches
// after a short pause, Enter or the arrow button at once), the
// category and period chips (each row scrolls sideways when narrow), the custom-range chip
// with its date-range picker, a thin progress bar while a search runs, the error line, and
// the results, or a text when there are none. A result opens its day: the day screen moves
// to it and this screen closes. Esc or the back button closes it too.
//
// It owns only its text box; the query, filters and results live in the search controller,
// so they are still there when the screen opens again, with their query in the box.
class SearchScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFirstYear = 2000;   // the range picker offers 2000-01-01 ...
    static constexpr int kLastYear = 2100;    // ... to 2100-01-01
    static constexpr int kTypingPauseMs = 300;  // typing searches once the keys rest this long

    explicit SearchScreen(ProviderScope& scope, QWidget* parent = nullptr);

    // For tests and the screenshot tool.
    QLineEdit* searchBox() const { return box_; }
    IconButton* submitButton() const { return submit_; }
    IconButton* backButton() const { return back_; }
    const QList<Pill*>& categoryChips() const { return categoryChips_; }
    const QList<Pill*>& periodChips() const { return periodChips_; }  // the custom chip last
    IconButton* clearRangeButton() const { return clearRange_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* errorLine() const { return error_; }
    QLabel* emptyText() const { return empty_; }
    SearchResultList* results() const { return results_; }
    // The range picker while it is open.
    DateRangeDialog* rangeDialog() const;

    void submit();
    void jumpToDay(const QString& dayKey);
    void pickCustomDateRange();

Q_SIGNALS:
    // The screen asks its host to close it (back, Esc, or after a jump to a day).
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* chipRow(const QList<Pill*>& chips, QWidget* trailing);
    void render();
    void retranslate();
    void styleChip(Pill* chip, bool selected);
    void styleChips();

    ProviderScope& scope_;
    QLabel* title_;
    IconButton* back_;
    QLineEdit* box_;
    IconButton* submit_;
    QList<Pill*> categoryChips_;
    QList<Pill*> periodChips_;
    IconButton* clearRange_;
    QProgressBar* progress_;
    QLabel* error_;
    QStackedWidget* resultArea_;
    QLabel* empty_;
    SearchResultList* results_;
    QList<SearchHit> shownResults_;
    QString shownNeedle_;
    bool shownJapanese_ = true;
    QTimer typingPause_;
};
