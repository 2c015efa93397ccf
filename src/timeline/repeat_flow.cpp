/*
 * Runs the repeat and series changes that start from a card: a dialog asks, then a detached
 * coroutine does the work through RepeatCards and calls `done`. Dialogs and coroutines outlive the
 * call that started them, so the cards are held by QPointer and tested again after each wait, and
 * the other arguments are held by value. askFollowing() first looks the series up and only then
 * asks; openRepeat() asks at once.
 */
#include "timeline/repeat_flow.h"

#include "kit/confirm_dialog.h"
#include "kit/run_detached.h"
#include "l10n/app_strings.h"
#include "models/day_key.h"
#include "timeline/card_clipboard.h"
#include "timeline/repeat_dialog.h"
#include "timeline/timeline_times.h"

#include <QPointer>
#include <QWidget>

namespace repeat_flow {

namespace {

// Parameters are taken by value so that they live in the coroutine's own frame; a reference could
// dangle once the caller has returned.
QCoro::Task<void> repeating(QPointer<RepeatCards> cards, QString dayKey, TimelineEntry entry, RepeatRule rule,
                            std::function<void()> done) {
    if (!cards) co_return;
    auto task = cards->repeat(std::move(dayKey), std::move(entry), std::move(rule), cardPlacement());
    co_await task;
    // The cards may have been destroyed during the wait. `done` is then left out, since it belongs
    // to a view that may be gone with them.
    if (cards && done) done();
}

// Whether `edited` holds a card decides the action: with one, the edit is given to the following
// cards and `id` is not used; without one, `id` names where deleting starts.
QCoro::Task<void> acting(QPointer<RepeatCards> cards, QString id, std::optional<TimelineEntry> edited,
                         std::function<void()> done) {
    if (!cards) co_return;
    if (edited) {
        auto task = cards->editFollowing(std::move(*edited), cardPlacement());
        co_await task;
    } else {
        auto task = cards->deleteFollowing(std::move(id));
        co_await task;
    }
    if (cards && done) done();
}

QCoro::Task<void> asking(QPointer<QWidget> parent, QPointer<RepeatCards> cards, QString id,
                         std::optional<TimelineEntry> edited, std::function<void()> done,
                         std::function<void(const TimelineEntry&)> alone) {
    if (!cards) co_return;
    auto finding = cards->following(id);
    const std::optional<RepeatCards::Following> plan = co_await finding;
    // The lookup may outlast the view, and the dialog below needs a living parent as well as the
    // cards.
    if (!parent || !cards) co_return;
    // Without a series an edit still has to be saved, so it goes to `alone`. A deletion ends here
    // with nothing done and no question asked.
    if (!plan) {
        if (edited && alone) alone(*edited);
        co_return;
    }
    const AppStrings s = AppStrings::of(QLocale());
    // The targets include the card itself, which the question leaves out: 5 targets are asked
    // about as 4 later copies.
    const int later = int(plan->targets.size()) - 1;
    const ConfirmDialog::Options options =
        edited ? ConfirmDialog::Options{.title = s.cardSaveFollowing(),
                                        .text = s.followingEditQuestion(later, plan->skipped),
                                        .confirmLabel = s.cardSave(),
                                        .cancelLabel = s.cardCancel(),
                                        .destructive = false,
                                        .filled = true}
               : ConfirmDialog::Options{.title = s.cardDeleteFollowing(),
                                        .text = s.followingDeleteQuestion(later, plan->skipped),
                                        .confirmLabel = s.cardDelete(),
                                        .cancelLabel = s.cardCancel()};
    auto* confirm = new ConfirmDialog(parent, options);
    confirm->setObjectName(QStringLiteral("followingConfirm"));
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda holds copies, because this coroutine ends right after open() while the dialog
    // waits for an answer. Cancelling, or losing the cards meanwhile, starts nothing.
    QObject::connect(confirm, &QDialog::finished, confirm, [cards, id, edited, done](int result) {
        if (result != QDialog::Accepted || !cards) return;
        runDetached(acting(cards, id, edited, done), edited ? "editFollowing" : "deleteFollowing");
    });
    confirm->open();
}

}  // namespace

RepeatCards::Placement cardPlacement() {
    RepeatCards::Placement p;
    p.copyTo = [](const TimelineEntry& card, const QString& fromKey, const QString& toKey,
                  const QList<TimelineEntry>& cards, const QString& newId) {
        return CardClipboard::placedOnto({card, fromKey}, toKey, cards, newId);
    };
    // Only the start and end change; the rest of the card, its grid cells included, stays. Each
    // time is taken as minutes on the old day and rebuilt on the new one, so 09:30 stays 09:30. A
    // missing time stays missing, and if either key is not a day key both times are left alone.
    p.moveTo = [](const TimelineEntry& card, const QString& fromKey, const QString& toKey) {
        TimelineEntry out = card;
        if (isDayKey(fromKey) && isDayKey(toKey)) {
            if (out.start) out.start = TimelineTimes::atMinutes(toKey, TimelineTimes::minutesOnDay(fromKey, *out.start));
            if (out.end) out.end = TimelineTimes::atMinutes(toKey, TimelineTimes::minutesOnDay(fromKey, *out.end));
        }
        return out;
    };
    return p;
}

RepeatDialog* openRepeat(QWidget* parent, RepeatCards& cards, const QString& dayKey, const TimelineEntry& entry,
                         std::function<void()> done) {
    auto* dialog = new RepeatDialog(calendarDateOfKey(dayKey), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<RepeatCards> target(&cards);
    // The dialog is the context object, so the connection ends with it. Work already started goes
    // on, as it holds its own copies.
    QObject::connect(dialog, &RepeatDialog::confirmed, dialog, [target, dayKey, entry, done](const RepeatRule& rule) {
        if (target) runDetached(repeating(target, dayKey, entry, rule, done), "repeatCard");
    });
    dialog->open();
    return dialog;
}

void askFollowing(QWidget* parent, RepeatCards& cards, const QString& id, std::optional<TimelineEntry> edited,
                  std::function<void()> done, std::function<void(const TimelineEntry&)> alone) {
    runDetached(asking(parent, &cards, id, std::move(edited), std::move(done), std::move(alone)), "askFollowing");
}

}  // namespace repeat_flow
