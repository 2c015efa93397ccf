/*
 * Shows the notes of one day page in a text field and carries edits back to the day notifier. The
 * view belongs to the page that was current when it was made: dayKey_ is compared with the
 * notifier's current day before notes are written or taken over, so a view that outlives a page
 * change leaves the next page alone. Typing goes out through updateNotes() and is flushed when the
 * field loses focus or the view is destroyed; changes made elsewhere come back through
 * showNotes(). Encrypted notes appear as a read-only notice that is not written back.
 */
#include "day/notes_view.h"

#include "kit/app_icon.h"
#include "kit/app_shortcuts.h"
#include "kit/limited_text_edit.h"
#include "kit/run_detached.h"
#include "kit/scaled_font.h"
#include "kit/smart_counter.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "models/day_page.h"
#include "models/page_edit.h"
#include "providers/day_notifier.h"
#include "providers/selection_watcher.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Style sheets read #AARRGGBB, so the opacity survives: 0.6 becomes 99 in front of the colour. A
// plain name() would drop it.
QString css(QColor c) { return c.name(QColor::HexArgb); }

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

}  // namespace

NotesView::NotesView(DayNotifier& day, QWidget* parent) : QWidget(parent), day_(&day) {
    setObjectName(QStringLiteral("notesView"));
    dayKey_ = day.state().currentDay.date;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 4);
    column->setSpacing(8);

    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(6);
    auto* icon = new QLabel(this);
    // The scheme is read inside the callback, so each run draws the icon in the colours current at
    // that time.
    ActiveAppearance::follow(icon, [icon] {
        icon->setPixmap(appIcon(AppIcon::editNote, AppColorScheme::current().primary, 22).pixmap(22, 22));
    });
    headingRow->addWidget(icon);
    heading_ = new QLabel(this);
    setScaledFont(heading_, 15, QFont::DemiBold);
    ActiveAppearance::follow(heading_, [this] {
        heading_->setStyleSheet(QStringLiteral("color: %1;").arg(css(AppColorScheme::current().onSurface)));
    });
    headingRow->addWidget(heading_);
    headingRow->addStretch();
    column->addLayout(headingRow);

    field_ = new LimitedTextEdit(this);
    field_->setObjectName(QStringLiteral("notesField"));
    field_->setMaxLength(kMaxLength);
    field_->setMinLines(4);
    field_->setLineHeight(1.6);
    setScaledFont(field_, 14);
    ActiveAppearance::follow(field_, [this] {
        // The field is a panel on the page (white in light, as the lowest surface container).
        const AppColorScheme s = AppColorScheme::current();
        // The values fill the places by number, not by order in the text: the third, primary, is
        // the focus border, and the fourth is the text colour.
        field_->setStyleSheet(QStringLiteral("QTextEdit { background-color: %1; border: 1px solid %2; border-radius: 10px; "
                                             "padding: 6px 8px; color: %4; }"
                                             "QTextEdit:focus { border: 1.5px solid %3; }")
                                  .arg(css(s.panel), css(withAlpha(s.divider, 0.6)), css(s.primary), css(s.onSurface)));
        // Starts from the application's palette each time and changes only the placeholder, which
        // the style sheet above does not colour.
        QPalette palette = QApplication::palette(field_);
        palette.setColor(QPalette::PlaceholderText, withAlpha(s.outline, 0.7));
        field_->setPalette(palette);
    });
    heading_->setBuddy(field_);
    column->addWidget(field_);
    // The page has one history: the field keeps none of its own, and its undo and redo keys
    // reach the window's.
    field_->setUndoRedoEnabled(false);
    field_->installEventFilter(this);

    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("notesCounter"));
    counter_->setAlignment(Qt::AlignRight);
    counter_->hide();
    column->addWidget(counter_);

    // Sets locked_, which the handlers below test before they write.
    showNotes(day.state().currentDay.notes);
    connect(field_, &LimitedTextEdit::textEdited, this, [this](const QString& text) {
        // Marks go at the first edit, since the text they were found in has changed.
        clearMarks();
        updateCounter();
        if (locked_ || !day_) return;
        if (day_->state().currentDay.date != dayKey_) return;  // the page has moved on
        day_->updateNotes(text);
    });
    connect(field_, &LimitedTextEdit::focusLost, this, [this] {
        if (day_) runDetached(day_->flushPendingNotes(), "flushPendingNotes");
    });
    // The application is ending: text being composed is taken as typed while it can still
    // be written.
    connect(&day, &DayNotifier::aboutToSettle, this, &NotesView::commitComposition);
    // Notes that come back equal to the field's text leave it untouched in showNotes(), so typing
    // does not disturb the cursor.
    watchSelection(&day, this, [](const DayPageState& st) { return st.currentDay.notes; },
                   [this](const QString& notes) {
                       if (day_ && day_->state().currentDay.date == dayKey_) showNotes(notes);
                   });
    retranslate();
}

NotesView::~NotesView() {
    if (!day_) return;
    // A composition still open is taken as typed, for this view's page only.
    if (!locked_ && field_->isComposing() && day_->state().currentDay.date == dayKey_) {
        // Must come before the flush below, so that the composed text is part of what is flushed.
        day_->updateNotes(field_->textWithComposition());
    }
    runDetached(day_->flushPendingNotes(), "flushPendingNotes");
}

void NotesView::commitComposition() { field_->commitComposition(); }

bool NotesView::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends this event before it looks for a shortcut. Accepting it would turn the keys into
    // ordinary typing; returning true keeps the field from seeing it, and ignoring it leaves the
    // keys to the shortcut.
    if (watched == field_ && event->type() == QEvent::ShortcutOverride) {
        using namespace app_shortcuts;
        const QKeyCombination keys = static_cast<QKeyEvent*>(event)->keyCombination();
        if (keys == kUndo || keys == kRedo || keys == kRedoAlt) {
            // Not the field's: the window's shortcut takes the keys.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces the text only when it differs, because setting equal text could lose the cursor. The
// old text is taken first, as the place of the change is found by comparing the two.
void NotesView::showNotes(const QString& notes) {
    locked_ = isEncrypted(notes);
    const QString display = locked_ ? AppStrings::of().protectedWithAnotherKey() : notes;
    field_->setReadOnly(locked_);
    if (display != field_->text()) {
        clearMarks();
        const QString old = field_->text();
        const bool hadCursor = field_->hasFocus();
        field_->setText(display);
        if (hadCursor && !locked_) {
            // The cursor goes where the text changed (an undo, a redo), after the new text.
            const NotesTyping change = notesTyping(old, display);
            QTextCursor cursor = field_->textCursor();
            // A change at position 4 that inserts 3 characters puts the cursor at 7; a pure
            // deletion leaves it where the text was removed.
            cursor.setPosition(change.position + int(change.inserted.size()));
            field_->setTextCursor(cursor);
        }
    }
    updateCounter();
}

// Marks each match and returns the place of the first in this view's coordinates, for a caller
// that wants to scroll to it. The rectangle is empty when the notes are locked, the needle is
// blank or nothing matches.
QRect NotesView::markMatches(const QString& needle) {
    clearMarks();
    if (locked_ || needle.trimmed().isEmpty()) return {};
    const AppColorScheme s = AppColorScheme::current();
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* document = field_->document();
    // Each search goes on from the end of the last match, so matches do not overlap: "aa" is found
    // twice in "aaaa". Without flags, find() ignores case.
    for (QTextCursor at = document->find(needle.trimmed()); !at.isNull(); at = document->find(needle.trimmed(), at)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = at;
        mark.format.setBackground(s.primaryContainer);
        mark.format.setForeground(s.onPrimaryContainer);
        marks.append(mark);
    }
    if (marks.isEmpty()) return {};
    field_->setExtraSelections(marks);
    QTextCursor first = marks.first().cursor;
    // The cursor stands at the end of the match here and is then moved to its start; the union of
    // both covers the match, also when it wraps onto another line.
    QRect where = field_->cursorRect(first);
    first.setPosition(first.selectionStart());
    where = where.united(field_->cursorRect(first));
    // cursorRect() counts from the field's viewport, so the viewport's offset within this view is
    // added.
    return where.translated(field_->viewport()->mapTo(this, QPoint()));
}

bool NotesView::hasMarks() const { return !field_->extraSelections().isEmpty(); }

void NotesView::clearMarks() {
    if (hasMarks()) field_->setExtraSelections({});
}

void NotesView::updateCounter() {
    // A locked field holds the notice, whose length says nothing about the notes, so no counter is
    // passed.
    showSmartCounter(counter_, locked_ ? std::nullopt
                                       : buildSmartCounter(field_->length(), kMaxLength, field_->hasFocus()));
}

void NotesView::retranslate() {
    const AppStrings t = AppStrings::of();
    heading_->setText(t.notesHeading());
    field_->setPlaceholderText(t.notesHint());
    field_->setAccessibleName(t.notesHeading());
    field_->setAccessibleDescription(t.notesHint());
    // The notice is text in the field and has to be set again in the new language; the user's own
    // notes are left as they are.
    if (locked_) field_->setText(t.protectedWithAnotherKey());
    updateCounter();
}

void NotesView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
