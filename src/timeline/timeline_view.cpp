/*
 * Joins a heading, an hour label column and a canvas into one section, and turns requests from the
 * canvas into dialogs, a menu and writes to the day controller. The canvas sends a card id or grid
 * cells; handlers that need the card itself look the id up in the controller's current page.
 * Changes go to the controller, and the canvas is given the new page by the watcher set up in the
 * constructor. Guarded pointers to the open dialogs and the menu double as the flags that keep a
 * second dialog from opening.
 */
#include "timeline/timeline_view.h"

#include "kit/app_shortcuts.h"
#include "kit/confirm_dialog.h"
#include "kit/run_detached.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "l10n/sticky_color.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/repeat_cards.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "timeline/card_clipboard.h"
#include "timeline/repeat_dialog.h"
#include "timeline/repeat_flow.h"
#include "timeline/time_labels.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_card_painter.h"
#include "timeline/timeline_entry_dialog.h"
#include "timeline/timeline_entry_form.h"
#include "timeline/timeline_geometry.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QUuid>

// The three children come first because the rest of the constructor uses them: the canvas gets its
// page and signal connections, and retranslate() at the end measures the heading and places all
// three.
TimelineView::TimelineView(ProviderScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    heading_ = new QLabel(this);
    labels_ = new TimeLabels(this);
    canvas_ = new TimelineCanvas(scope.day(), this);
    heading_->setBuddy(canvas_);

    DayNotifier& day = scope.day();
    scope.repeatCards();  // it reads which cards are repeated before a card's menu asks
    canvas_->setPage(day.state().currentDay);
    watchSelection(&day, this, [](const DayPageState& s) { return s.currentDay; },
                   [this](const DayPage& page) { canvas_->setPage(page); });

    connect(canvas_, &TimelineCanvas::newCardRequested, this, &TimelineView::openNewCardDialog);
    connect(canvas_, &TimelineCanvas::newRangeRequested, this, &TimelineView::openNewRangeDialog);
    connect(canvas_, &TimelineCanvas::cardOpenRequested, this, &TimelineView::openEditDialog);
    connect(canvas_, &TimelineCanvas::deleteRequested, this, &TimelineView::confirmDelete);
    connect(canvas_, &TimelineCanvas::cardMenuRequested, this, &TimelineView::openCardMenu);
    connect(canvas_, &TimelineCanvas::copyRequested, this, &TimelineView::copyCard);
    connect(canvas_, &TimelineCanvas::duplicateRequested, this, &TimelineView::duplicateCard);
    connect(canvas_, &TimelineCanvas::pasteRequested, this, &TimelineView::pasteCard);

    newShortcut_ = new QShortcut(QKeySequence(app_shortcuts::kNewCard), this);
    newShortcut_->setContext(Qt::WindowShortcut);
    // A key press names no cell, so the canvas is asked for one; the point it returns carries the
    // column in x and the row in y.
    connect(newShortcut_, &QShortcut::activated, this, [this] {
        const QPoint cell = canvas_->nextFreeCell();
        openNewCardDialog(cell.x(), cell.y());
    });

    // The vertical policy is Fixed because layoutChildren() works out the exact height and sets
    // it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retranslate();
}

// deleteLater() only queues the deletion. A dialog that is a child of this view is destroyed
// earlier, by QWidget's destructor, and Qt then drops the queued request. The guarded pointers are
// null for dialogs that are already gone.
TimelineView::~TimelineView() {
    if (dialog_) dialog_->deleteLater();
    if (repeatDialog_) repeatDialog_->deleteLater();
}

TimelineEntryDialog* TimelineView::openDialog() const { return dialog_; }

// Runs once from the constructor and again on each language or locale change. The strings are read
// from the default QLocale at that moment, and the layout follows because the heading's height may
// have changed.
void TimelineView::retranslate() {
    const AppStrings s = AppStrings::of(QLocale());
    // The heading names the canvas for the keyboard (its buddy): a literal "&" is doubled.
    heading_->setText(QString(s.timelineHeading()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    heading_->setFont(AppFonts::font(14, QFont::Bold));
    layoutChildren();
}

void TimelineView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) retranslate();
    QWidget::changeEvent(event);
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

// Places everything from the top down: heading, gap, then labels and canvas side by side. In a
// view 1000 wide the heading starts at 16 and is 968 wide. In one only 20 wide the subtraction
// gives -12, which qMax turns into 0.
void TimelineView::layoutChildren() {
    // The font has to be in place before sizeHint() is read, since the canvas position and the
    // view's height both build on the result.
    heading_->setFont(AppFonts::font(14, QFont::Bold));
    const int headingHeight = heading_->sizeHint().height();
    heading_->setGeometry(kSideInset, 0, qMax(0, width() - 2 * kSideInset), headingHeight);
    const int top = headingHeight + kHeadingGap;
    const int labelWidth = int(TimelineGeometry::kLabelColumnWidth);
    // The labels start a little above the canvas, and the total height below adds their overhang
    // at the bottom, so the first and last label have room beyond the grid.
    labels_->move(kSideInset, top - TimeLabels::kOverhangTop);
    canvas_->setGeometry(kSideInset + labelWidth, top, qMax(0, width() - 2 * kSideInset - labelWidth),
                         int(TimelineGeometry::kCanvasHeight));
    const int height = top + int(TimelineGeometry::kCanvasHeight) + TimeLabels::kOverhangBottom;
    // setFixedHeight() can resize the view and so lead back here through resizeEvent(). On that
    // second pass the minimum height already matches, which ends the recursion.
    if (minimumHeight() != height) setFixedHeight(height);
}

// Takes a dialog that is built but not yet shown, remembers it, connects its results to the
// controller and opens it. The callers return early while dialog_ is set, so normally there is no
// earlier dialog to replace.
void TimelineView::showDialog(TimelineEntryDialog* dialog) {
    if (dialog_) dialog_->deleteLater();
    dialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A closed dialog no longer counts as open, even before it is deleted.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // The comparison matters when a newer dialog has taken the place: the end of the old one
        // must not clear the pointer to the new one.
        if (dialog_ == dialog) dialog_ = nullptr;
    });
    DayNotifier& day = scope_.day();
    // Capturing the reference by reference binds to the controller itself, not to the local name,
    // so the handler still works after this function has returned.
    connect(dialog, &TimelineEntryDialog::saved, this, [this, &day](const TimelineEntry& entry, bool isNew) {
        runDetached(isNew ? day.addTimelineEntry(entry) : day.updateTimelineEntry(entry),
                      isNew ? "addTimelineEntry" : "updateTimelineEntry");
        // Focus goes back to the canvas in the same call, without waiting for word that the write
        // is done, so the keyboard can be used on the grid again at once.
        canvas_->setFocus(Qt::OtherFocusReason);
    });
    connect(dialog, &TimelineEntryDialog::deleted, this, [this, &day](const QString& id) {
        runDetached(day.deleteTimelineEntry(id), "deleteTimelineEntry");
        canvas_->setFocus(Qt::OtherFocusReason);
    });
    connect(dialog, &TimelineEntryDialog::repeatRequested, this, &TimelineView::openRepeatDialog);
    connect(dialog, &TimelineEntryDialog::savedFollowing, this, &TimelineView::confirmEditFollowing);
    connect(dialog, &TimelineEntryDialog::deleteFollowingRequested, this, &TimelineView::confirmDeleteFollowing);
    // open() returns immediately and the results arrive as signals, which is why every connection
    // is made before it.
    dialog->open();
}

// Does nothing while a card dialog is open, or when the page's key cannot be turned into a date:
// the exception is caught and no dialog appears.
void TimelineView::openNewCardDialog(int column, int row) {
    if (dialog_) return;
    const DayPage& page = scope_.day().state().currentDay;
    DateTime pageDate;
    try {
        pageDate = dayKeyToDate(page.date);
    } catch (const std::exception&) {
        return;
    }
    showNewDialog(TimelineEntryForm::forNew(pageDate, column, row, scope_.settings().state().defaultCategory));
}

// The arguments run in pairs, column with width and then row with height. All four are ints, so
// the compiler does not notice a swapped order.
void TimelineView::openNewRangeDialog(int column, int width, int row, int height) {
    if (dialog_) return;
    const DayPage& page = scope_.day().state().currentDay;
    DateTime pageDate;
    try {
        pageDate = dayKeyToDate(page.date);
    } catch (const std::exception&) {
        return;
    }
    showNewDialog(TimelineEntryForm::forRange(pageDate, column, width, row, height,
                                              scope_.settings().state().defaultCategory));
}

// The form is taken by value because its page key is filled in here before it is moved into the
// dialog. Both ways of making a new card end in this method.
void TimelineView::showNewDialog(TimelineEntryForm form) {
    // Times count from the page's own key: a day that the zone begins late has no midnight.
    form.pageKey = scope_.day().state().currentDay.date;
    auto* dialog = new TimelineEntryDialog(scope_.settings(), std::move(form), false, this);
    // The flags stand in the same order as in openEdit(): the second says whether the card is
    // already repeated and the third whether later copies are meant. A card not yet saved has
    // neither.
    dialog->setRepeatActions(true, false, false);
    showDialog(dialog);
}

void TimelineView::openEditDialog(const QString& id) { openEdit(id, false); }

void TimelineView::openEditFollowingDialog(const QString& id) { openEdit(id, true); }

// Shared by the plain edit and the edit of a series; `following` changes nothing but the last flag
// given to the dialog. An id that is not on the current page is ignored. Locked cards are not
// turned away here, in contrast to copying or deleting.
void TimelineView::openEdit(const QString& id, bool following) {
    if (dialog_) return;
    const DayPage& page = scope_.day().state().currentDay;
    const auto it = std::find_if(page.timelineEntries.begin(), page.timelineEntries.end(),
                                 [&](const TimelineEntry& e) { return e.id == id; });
    if (it == page.timelineEntries.end()) return;
    DateTime pageDate;
    try {
        pageDate = dayKeyToDate(page.date);
    } catch (const std::exception&) {
        return;
    }
    // showDialog() applies the dialog's deleted signal without asking about protection again, so
    // the notebook's setting has to reach the dialog here.
    const bool deleteHidden = scope_.settings().state().activeProfile().isDeleteProtected;
    TimelineEntryForm form = TimelineEntryForm::forEdit(pageDate, *it);
    form.pageKey = page.date;
    auto* dialog = new TimelineEntryDialog(scope_.settings(), std::move(form), deleteHidden, this);
    dialog->setRepeatActions(true, scope_.repeatCards().isRepeated(id), following);
    showDialog(dialog);
}

// Searches the page the canvas holds, so the rectangle returned belongs to a card as it is placed
// there. The first match also becomes the canvas's selection; without a match the selection stays
// as it was.
QRect TimelineView::selectMatch(const QString& needle, std::optional<CategoryType> category) {
    const QString n = needle.trimmed();
    // An empty needle is contained in every string, so without this check a blank search would
    // select the first card.
    if (n.isEmpty()) return {};
    for (const TimelineEntry& e : canvas_->page().timelineEntries) {
        if (category && e.category != *category) continue;
        // An encrypted title is cipher text that could match a needle by chance; such a card is
        // skipped together with its note.
        if (isEncrypted(e.title)) continue;
        if (!e.title.contains(n, Qt::CaseInsensitive) && !(e.note && e.note->contains(n, Qt::CaseInsensitive))) continue;
        canvas_->setSelectedId(e.id);
        const QRectF card = canvas_->geometry().cardRect(canvas_->placementOf(e.id));
        // The card's rectangle is fractional and relative to the canvas. toAlignedRect() grows it
        // to whole pixels, so a span from 10.4 to 50.2 covers 10 to 51, and the shift by the
        // canvas's origin brings it into this view.
        return card.toAlignedRect().translated(canvas_->mapTo(this, QPoint()));
    }
    return {};
}

void TimelineView::confirmDelete(const QString& id) {
    if (dialog_ || scope_.settings().state().activeProfile().isDeleteProtected) return;
    // A card still encrypted under another key cannot be deleted here either.
    const auto& entries = scope_.day().state().currentDay.timelineEntries;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const TimelineEntry& e) { return e.id == id; });
    if (it == entries.end() || TimelineCardPainter::isLocked(*it)) return;
    const AppStrings s = AppStrings::of(QLocale());
    QPointer<TimelineView> self(this);
    auto* confirm = new ConfirmDialog(this, {.title = s.cardDelete(), .text = s.cardDeleteQuestion(),
                                             .confirmLabel = s.cardDelete(), .cancelLabel = s.cardCancel()});
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    // open() does not block, so connecting to finished afterwards still catches the answer.
    confirm->open();
    // The handler keeps a copy of the id instead of the iterator found above, because the page's
    // entries may be replaced while the question is on screen.
    connect(confirm, &QDialog::finished, this, [self, id](int result) {
                           if (result != QDialog::Accepted || !self) return;
                           runDetached(self->scope_.day().deleteTimelineEntry(id), "deleteTimelineEntry");
                           self->canvas_->setFocus(Qt::OtherFocusReason);
                       });
}

// ---- The card menu and the clipboard -----------------------------------------------------

const TimelineEntry* TimelineView::shownEntry(const QString& id) const {
    // Searches the current page and gives nullptr when the id is not on it. The pointer leads into
    // the controller's own list, so it must be used at once or the entry copied; it must not be
    // kept until a later event.
    const auto& entries = scope_.day().state().currentDay.timelineEntries;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const TimelineEntry& e) { return e.id == id; });
    return it == entries.end() ? nullptr : &*it;
}

QMenu* TimelineView::cardMenu() const { return menu_; }

void TimelineView::openCardMenu(const QString& id, QPoint globalPos) {
    const TimelineEntry* entry = shownEntry(id);
    if (dialog_ || !entry) return;
    // Closing the earlier menu also deletes it, through its delete-on-close attribute, and menu_
    // is then free to point to the new one.
    if (menu_) menu_->close();
    const AppStrings s = AppStrings::of(QLocale());
    // A card still encrypted under another key can be opened, but not copied or changed here.
    const bool locked = TimelineCardPainter::isLocked(*entry);
    const bool deleteProtected = scope_.settings().state().activeProfile().isDeleteProtected;
    // Decides which colour gets the check mark. A missing colour and an empty one both count as
    // #FFF9C4; the dereference is reached only with a non-empty string, so the optional holds a
    // value there.
    const QString current = entry->color.value_or(QString()).isEmpty() ? QStringLiteral("#FFF9C4") : *entry->color;

    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("cardMenu"));
    menu->setAccessibleName(s.cardMenuName());
    menu_ = menu;
    QPointer<TimelineView> self(this);
    // Adds one row to the menu. The helper itself may capture by reference, since it is used only
    // inside this function, but the slot it connects runs later and so holds copies of the id and
    // the action.
    auto item = [&](const QString& name, const QString& text, bool enabled, auto act) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [self, id, act] {
            if (self) act(*self, id);
        });
    };
    item(QStringLiteral("cardMenuEdit"), s.cardMenuEdit(), true,
         [](TimelineView& v, const QString& card) { v.openEditDialog(card); });
    item(QStringLiteral("cardMenuDuplicate"), s.cardMenuDuplicate(), !locked,
         [](TimelineView& v, const QString& card) { v.duplicateCard(card); });
    item(QStringLiteral("cardMenuCopy"), s.cardMenuCopy(), !locked,
         [](TimelineView& v, const QString& card) { v.copyCard(card); });
    item(QStringLiteral("cardMenuDelete"), s.cardDelete(), !locked && !deleteProtected,
         [](TimelineView& v, const QString& card) { v.confirmDelete(card); });
    // The other rows pass the id on, but openRepeatDialog() wants the card itself. It is looked up
    // when the row is chosen, so a card that has left the page by then opens nothing.
    item(QStringLiteral("cardMenuRepeat"), s.cardMenuRepeat(), !locked, [](TimelineView& v, const QString& card) {
        if (const TimelineEntry* e = v.shownEntry(card)) v.openRepeatDialog(*e);
    });
    if (scope_.repeatCards().isRepeated(id)) {
        item(QStringLiteral("cardMenuEditFollowing"), s.cardMenuEditFollowing(), !locked,
             [](TimelineView& v, const QString& card) { v.openEditFollowingDialog(card); });
        item(QStringLiteral("cardMenuDeleteFollowing"), s.cardMenuDeleteFollowing(), !locked && !deleteProtected,
             [](TimelineView& v, const QString& card) { v.confirmDeleteFollowing(card); });
    }

    QMenu* colors = menu->addMenu(s.cardMenuColor());
    colors->setObjectName(QStringLiteral("cardMenuColor"));
    colors->setAccessibleName(s.cardMenuColor());
    colors->menuAction()->setObjectName(QStringLiteral("cardMenuColorItem"));
    colors->setEnabled(!locked);
    const QStringList choices = stickyColorChoices();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        // The index ties the colour's name to its hex value, so cardColorName() must count in the
        // same order as stickyColorChoices().
        QAction* a = colors->addAction(s.cardColorName(int(i)));
        a->setObjectName(QStringLiteral("cardColor%1").arg(i));
        a->setCheckable(true);
        // The comparison ignores case because "#fff9c4" and "#FFF9C4" are the same colour.
        a->setChecked(choices[i].compare(current, Qt::CaseInsensitive) == 0);
        connect(a, &QAction::triggered, this, [self, id, hex = choices[i]] {
            if (self) self->setCardColor(id, hex);
        });
    }
    // popup() returns at once, so the function's locals are gone when a row is chosen.
    menu->popup(globalPos);
}

// The day key goes along with the card, so that a later paste knows which day it came from as well
// as the day it is placed on.
void TimelineView::copyCard(const QString& id) {
    const TimelineEntry* entry = shownEntry(id);
    if (!entry || TimelineCardPainter::isLocked(*entry)) return;
    CardClipboard::copy(*entry, scope_.day().state().currentDay.date);
}

// Common end of paste and duplicate. The caller has already given the card its new id, so it can
// be selected here without an answer from the controller.
void TimelineView::addPasted(const TimelineEntry& entry) {
    const QString id = entry.id;
    runDetached(scope_.day().addTimelineEntry(entry), "addTimelineEntry");
    canvas_->setSelectedId(id);
    canvas_->setFocus(Qt::OtherFocusReason);
}

void TimelineView::pasteCard() {
    if (dialog_) return;
    const auto copied = CardClipboard::pasted();
    if (!copied) return;
    const DayPage& page = scope_.day().state().currentDay;
    // Each paste makes a fresh id, so pasting the same card twice gives two separate cards. The
    // page's entries are passed along for choosing the place.
    addPasted(CardClipboard::placedOnto(*copied, page.date, page.timelineEntries,
                                        QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Takes the same path as a paste, with the shown day as both source and target, but does not call
// CardClipboard::copy(), so a card copied earlier is not replaced from here.
void TimelineView::duplicateCard(const QString& id) {
    const TimelineEntry* entry = shownEntry(id);
    if (dialog_ || !entry || TimelineCardPainter::isLocked(*entry)) return;
    const DayPage& page = scope_.day().state().currentDay;
    addPasted(CardClipboard::placedOnto({*entry, page.date}, page.date, page.timelineEntries,
                                        QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Compares the resolved colours, not the raw strings, so choosing the colour already in effect
// writes nothing. The change is made on a copy, and the page's own entry is left to the
// controller.
void TimelineView::setCardColor(const QString& id, const QString& hex) {
    const TimelineEntry* entry = shownEntry(id);
    if (!entry || TimelineCardPainter::isLocked(*entry) || resolveStickyColor(entry->color.value_or(QString())) == resolveStickyColor(hex)) return;
    TimelineEntry changed = *entry;
    changed.color = hex;
    runDetached(scope_.day().updateTimelineEntry(changed), "updateTimelineEntry");
}

// ---- Repeated cards ----------------------------------------------------------------------

RepeatDialog* TimelineView::repeatDialog() const { return repeatDialog_; }

// Allows one repeat dialog at a time and refuses locked cards. The finished signal comes on accept
// and on cancel alike, so the canvas gets the focus back either way.
void TimelineView::openRepeatDialog(const TimelineEntry& entry) {
    if (repeatDialog_ || TimelineCardPainter::isLocked(entry)) return;
    repeatDialog_ = repeat_flow::openRepeat(this, scope_.repeatCards(), scope_.day().state().currentDay.date, entry, {});
    connect(repeatDialog_, &QDialog::finished, this, [this] { canvas_->setFocus(Qt::OtherFocusReason); });
}

// Passing no edited card is what makes this a deletion; confirmEditFollowing() calls the same flow
// with the edited card in that place.
void TimelineView::confirmDeleteFollowing(const QString& id) {
    if (scope_.settings().state().activeProfile().isDeleteProtected) return;
    repeat_flow::askFollowing(this, scope_.repeatCards(), id, std::nullopt, {}, {});
}

void TimelineView::confirmEditFollowing(const TimelineEntry& edited) {
    QPointer<TimelineView> self(this);
    // The callback saves a card through the same update as an ordinary edit. It may run after this
    // function has returned, hence the guarded pointer to the view.
    repeat_flow::askFollowing(this, scope_.repeatCards(), edited.id, edited, {}, [self](const TimelineEntry& e) {
        if (self) runDetached(self->scope_.day().updateTimelineEntry(e), "updateTimelineEntry");
    });
}
