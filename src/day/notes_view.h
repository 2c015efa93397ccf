#pragma once

// The notes section of a day page: a heading and one multi-line field bound to the page's
// notes. Every change goes to the day controller at once (it stores after a pause); leaving
// the field, ending a composition by leaving, closing the view and the end of the
// controller's work store at once. Notes in encrypted form show a lock text and cannot be
// edited.
//
//     auto* notes = new NotesView(scope.day());   // one view per notebook, day and section

#include <QPointer>
#include <QRect>
#include <QWidget>

class DayNotifier;
class LimitedTextEdit;
class QLabel;

class NotesView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 5000;

    explicit NotesView(DayNotifier& day, QWidget* parent = nullptr);
    ~NotesView() override;

    LimitedTextEdit* field() const { return field_; }
    QLabel* counter() const { return counter_; }
    // Takes a composition in progress as typed (before the page is left).
    void commitComposition();
    // Marks every place the needle occurs (case-insensitively) on a tinted background, until
    // the notes are typed in or change; returns where the first one is drawn, in this view's
    // coordinates (empty when there is none, or the notes are locked).
    QRect markMatches(const QString& needle);
    bool hasMarks() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNotes(const QString& notes);
    void clearMarks();
    void updateCounter();
    void retranslate();

    QPointer<DayNotifier> day_;
    QString dayKey_;
    LimitedTextEdit* field_;
    QLabel* heading_;
    QLabel* counter_;
    bool locked_ = false;
};
