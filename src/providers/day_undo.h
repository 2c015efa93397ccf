#pragma once

#include "models/date_time.h"
#include "models/page_edit.h"
#include "providers/detached_tasks.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class DayEditor;
class QUndoStack;
class SettingsNotifier;

// The undo history of the pages: one stack of steps for each day of each notebook, kept in
// memory while the program runs, so that a day's steps are still there when the user comes back
// to it. Every edit the day editor reports becomes a step of the day shown when it was made (an
// edit of several pages, one step); consecutive keystrokes in the notes make one step a word
// long, and a card brought to the front as it is picked up, then dropped, makes one step.
//
// Undo writes back each page of the step as it was before, redo as it was after, through the
// editor's write path (on disk, queued for the sync). When a page has changed since the step
// (a change merged in from another computer), the step's own change is taken back on top of the
// page as it is now, so that the other change stays.
class DayUndo : public QObject {
    Q_OBJECT

public:
    static constexpr int kStepLimit = 200;

    using NotesSeparator = std::function<QString(const DateTime& otherPageTime)>;

    DayUndo(DayEditor& editor, SettingsNotifier& settings, NotesSeparator separator = {}, QObject* parent = nullptr);
    ~DayUndo() override;

    // The stack of the shown day of the active notebook (made when first asked for).
    QUndoStack& shownStack();
    bool canUndo() const;
    bool canRedo() const;
    // What the next undo and redo take back or do again.
    std::optional<PageEditSummary> undoStep() const;
    std::optional<PageEditSummary> redoStep() const;

    // Take back the latest step of the shown day, or do again the latest one taken back. The
    // shown page changes at once; pages of other days are written when they have been read.
    void undo();
    void redo();
    // Undo, only while that step is still the latest of the shown day (a deletion bar's action).
    void undoIfLatest(int serial);
    // The serial of the latest step of the shown day (0 when there is none).
    int latestSerial() const;

    // Undo and redo writes still running.
    int pendingWork() const { return tasks_.running(); }

Q_SIGNALS:
    // What can be undone or redone changed (a step, an undo, another day shown).
    void changed();
    // A new step was recorded on the shown day.
    void recorded(const PageEditSummary& step, int serial);

private:
    class Step;
    QString shownKey() const;
    QUndoStack* stackOf(const QString& key) const;
    void record(const QList<PageChange>& changes, bool restored);
    // Writes `wanted` over each page, or its own change taken back on top of it where the page
    // is no longer `left` (the page as the step left it).
    void apply(const QList<PageChange>& changes, bool backwards);
    QCoro::Task<void> writePages(QList<PageChange> changes, bool backwards);

    DayEditor& editor_;
    SettingsNotifier& settings_;
    NotesSeparator separator_;
    std::map<QString, std::unique_ptr<QUndoStack>> stacks_;
    QString shown_;
    bool shownLoading_ = false;
    int serial_ = 0;
    DetachedTasks tasks_;
};
