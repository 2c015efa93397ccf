#include "providers/day_undo.h"

#include "models/page_merge.h"
#include "providers/day_editor.h"
#include "providers/settings_notifier.h"

#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

namespace {

bool isCardPlacement(PageEditKind kind) {
    return kind == PageEditKind::bringCardForward || kind == PageEditKind::moveCard || kind == PageEditKind::resizeCard;
}

// Typing at one place, one character at a time, or deleting that way.
enum class Run { none, inserting, deleting };

Run runOf(const NotesTyping& t) {
    if (t.removed.isEmpty() && t.inserted.size() == 1) return Run::inserting;
    if (t.inserted.isEmpty() && t.removed.size() == 1) return Run::deleting;
    return Run::none;
}

}  // namespace

// One step of a day's history: the pages it changed, as they were before and after it.
class DayUndo::Step : public QUndoCommand {
public:
    enum Id { notesId = 1, cardPlacementId = 2 };

    Step(DayUndo& owner, QList<PageChange> changes, PageEditSummary summary, int serial)
        : owner_(owner), changes_(std::move(changes)), summary_(std::move(summary)), serial_(serial) {
        if (summary_.kind == PageEditKind::notes && changes_.size() == 1) {
            typing_ = notesTyping(changes_.first().before.notes, changes_.first().after.notes);
            run_ = runOf(typing_);
        }
    }

    const PageEditSummary& summary() const { return summary_; }
    int serial() const { return serial_; }

    int id() const override {
        if (changes_.size() != 1) return -1;
        if (summary_.kind == PageEditKind::notes) return notesId;
        if (isCardPlacement(summary_.kind)) return cardPlacementId;
        return -1;
    }

    bool mergeWith(const QUndoCommand* command) override {
        const auto* next = static_cast<const Step*>(command);
        if (next->changes_.size() != 1 || next->changes_.first().before.date != changes_.first().before.date) return false;
        if (!(id() == notesId ? mergeTyping(*next) : mergePlacement(*next))) return false;
        changes_.first().after = next->changes_.first().after;
        setObsolete(sameContent(changes_.first().before, changes_.first().after));
        return true;
    }

    void undo() override { owner_.apply(changes_, true); }

    void redo() override {
        // Pushed once the edit is made: only a redo writes.
        if (std::exchange(pushed_, false)) return;
        owner_.apply(changes_, false);
    }

private:
    // Keystrokes go on the step while they continue it, up to the first letter of a new word.
    bool mergeTyping(const Step& next) {
        const NotesTyping& t = next.typing_;
        if (run_ == Run::inserting && next.run_ == Run::inserting &&
            t.position == typing_.position + typing_.inserted.size()) {
            if (typing_.inserted.back().isSpace() && !t.inserted.front().isSpace()) return false;
            typing_.inserted += t.inserted;
            return true;
        }
        if (run_ == Run::deleting && next.run_ == Run::deleting) {
            if (t.position + 1 == typing_.position) {  // Backspace
                typing_.position = t.position;
                typing_.removed.prepend(t.removed);
                return true;
            }
            if (t.position == typing_.position) {  // Delete
                typing_.removed += t.removed;
                return true;
            }
        }
        return false;
    }

    // A card brought to the front as it is picked up, then placed, is one step.
    bool mergePlacement(const Step& next) {
        if (summary_.kind != PageEditKind::bringCardForward || next.summary_.itemId != summary_.itemId) return false;
        summary_.kind = next.summary_.kind;
        return true;
    }

    DayUndo& owner_;
    QList<PageChange> changes_;
    PageEditSummary summary_;
    int serial_;
    bool pushed_ = true;
    NotesTyping typing_;
    Run run_ = Run::none;
};

DayUndo::DayUndo(DayEditor& editor, SettingsNotifier& settings, NotesSeparator separator, QObject* parent)
    : QObject(parent), editor_(editor), settings_(settings), separator_(std::move(separator)) {
    shown_ = shownKey();
    connect(&editor_, &DayEditor::pagesEdited, this, &DayUndo::record);
    connect(&editor_, &DayEditor::stateChanged, this, [this] {
        // Another day (or notebook) shown, or the shown one loaded: other steps to offer.
        const QString key = shownKey();
        const bool loading = editor_.state().isLoading;
        if (key == shown_ && loading == shownLoading_) return;
        shown_ = key;
        shownLoading_ = loading;
        Q_EMIT changed();
    });
}

DayUndo::~DayUndo() {
    // The stacks say they are emptied as they go: nobody is listening any more.
    for (auto& [key, stack] : stacks_) stack->disconnect(this);
}

QString DayUndo::shownKey() const {
    return settings_.state().activeProfile().id + u'|' + editor_.state().currentDay.date;
}

QUndoStack* DayUndo::stackOf(const QString& key) const {
    const auto it = stacks_.find(key);
    return it == stacks_.end() ? nullptr : it->second.get();
}

QUndoStack& DayUndo::shownStack() {
    const QString key = shownKey();
    if (QUndoStack* stack = stackOf(key)) return *stack;
    auto stack = std::make_unique<QUndoStack>();
    stack->setUndoLimit(kStepLimit);
    connect(stack.get(), &QUndoStack::indexChanged, this, [this, key] {
        if (key == shownKey()) Q_EMIT changed();
    });
    return *stacks_.emplace(key, std::move(stack)).first->second;
}

bool DayUndo::canUndo() const {
    const QUndoStack* stack = stackOf(shownKey());
    return stack && !editor_.state().isLoading && stack->canUndo();
}

bool DayUndo::canRedo() const {
    const QUndoStack* stack = stackOf(shownKey());
    return stack && !editor_.state().isLoading && stack->canRedo();
}

std::optional<PageEditSummary> DayUndo::undoStep() const {
    if (!canUndo()) return std::nullopt;
    const QUndoStack* stack = stackOf(shownKey());
    return static_cast<const Step*>(stack->command(stack->index() - 1))->summary();
}

std::optional<PageEditSummary> DayUndo::redoStep() const {
    if (!canRedo()) return std::nullopt;
    const QUndoStack* stack = stackOf(shownKey());
    return static_cast<const Step*>(stack->command(stack->index()))->summary();
}

int DayUndo::latestSerial() const {
    if (!canUndo()) return 0;
    const QUndoStack* stack = stackOf(shownKey());
    return static_cast<const Step*>(stack->command(stack->index() - 1))->serial();
}

void DayUndo::undo() {
    if (canUndo()) shownStack().undo();
}

void DayUndo::redo() {
    if (canRedo()) shownStack().redo();
}

void DayUndo::undoIfLatest(int serial) {
    if (serial != 0 && latestSerial() == serial) undo();
}

void DayUndo::record(const QList<PageChange>& changes, bool restored) {
    if (changes.isEmpty()) return;
    PageEditSummary summary = describePageEdits(changes);
    if (restored) summary = {PageEditKind::restoreVersion, {}, {}};
    QUndoStack& stack = shownStack();
    const int before = stack.index();
    const int serial = ++serial_;
    stack.push(new Step(*this, changes, summary, serial));
    // A step of its own, not one taken into the step before.
    if (stack.index() > before) Q_EMIT recorded(summary, serial);
}

void DayUndo::apply(const QList<PageChange>& changes, bool backwards) {
    tasks_.run(writePages(changes, backwards), "undo");
}

QCoro::Task<void> DayUndo::writePages(QList<PageChange> changes, bool backwards) {
    QPointer self(this);
    // The shown day's page first: it changes at once, before anything is read or written.
    const QString shownDay = editor_.state().currentDay.date;
    std::stable_partition(changes.begin(), changes.end(),
                          [&](const PageChange& c) { return c.before.date == shownDay; });
    for (const PageChange& change : changes) {
        const DayPage& wanted = backwards ? change.before : change.after;
        const DayPage& left = backwards ? change.after : change.before;
        auto reading = editor_.pageNow(wanted.date);
        const DayPage now = co_await reading;
        if (!self) co_return;
        DayPage page = wanted;
        // A holiday name filled in for showing is no change of the page.
        DayPage nowNamed = now;
        nowNamed.holidayName = left.holidayName;
        // Compared as the store keeps pages: `now` may have been read back from it.
        if (!sameStoredContent(nowNamed, left)) {
            // Changed since (merged in from another computer): only this step's own change
            // is taken back or made again, on top of the page as it is.
            const QString separator = separator_ ? separator_(now.updatedAt) : QStringLiteral("---");
            page = mergeDayPages(left, wanted, now, DateTime::nowLocal(), separator).page;
        }
        auto writing = editor_.writeUndoneStep(page);
        co_await writing;
        if (!self) co_return;
    }
}
