/*
 * Builds the card dialog, keeps its working copy in form_ and reports the outcome through signals,
 * storing nothing itself. Pickers, switch, category and swatches write into form_, and the refresh
 * methods copy it back to the widgets; the title and note stay in their editors until form()
 * merges them in. Saving paths go through entryToSave(), which can refuse and leave the dialog
 * open. Once an entry or id is in hand, the dialog closes first and emits afterwards. A locked
 * card gets fewer controls, so several widget pointers stay null and are tested before use.
 */
#include "timeline/timeline_entry_dialog.h"

#include "kit/app_icon.h"
#include "kit/bottom_sheet.h"
#include "kit/confirm_dialog.h"
#include "kit/icon_button.h"
#include "kit/length_limit_validator.h"
#include "kit/message_bar.h"
#include "kit/segmented_choice.h"
#include "kit/smart_counter.h"
#include "kit/switch_button.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "l10n/journal_colors.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "timeline/calendar_handoff.h"
#include "timeline/calendar_preset_picker.h"
#include "timeline/sticky_color_swatch.h"
#include "timeline/time_picker_dialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

namespace {

QLabel* counterLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignRight);
    label->setFont(AppFonts::font(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppColorScheme::current().onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppFonts::font(12, QFont::DemiBold));
    return label;
}

// Clock times are 24-hour in both languages; an end of 00:00 is the midnight that ends the day.
QString timeText(const QTime& t) { return t.toString(QStringLiteral("HH:mm")); }
// Only an end time is shown this way: 00:00 gives "24:00" and 23:30 gives "23:30", while a start
// of 00:00 stays "00:00" through timeText().
QString endTimeText(const QTime& t) { return t == QTime(0, 0) ? QStringLiteral("24:00") : timeText(t); }

}  // namespace

TimelineEntryDialog::TimelineEntryDialog(SettingsNotifier& settings, TimelineEntryForm form, bool deleteHidden,
                                         QWidget* parent)
    : QDialog(parent), settings_(settings), form_(std::move(form)), deleteHidden_(deleteHidden) {
    // Must be set before buildContent() and buildActions(), which both branch on it. From here on
    // use form_, as the form parameter has been moved from.
    locked_ = form_.isLocked();
    const AppStrings s = AppStrings::of(QLocale());
    setWindowTitle(form_.isEditing() ? s.cardDialogEditTitle() : s.cardDialogAddTitle());
    setModal(true);
    setMinimumWidth(440);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* heading = new QLabel(windowTitle(), this);
    heading->setProperty("role", QStringLiteral("dialogTitle"));
    heading->setFont(AppFonts::font(18, QFont::Bold));
    outer->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // it follows the focus through the fields
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("cardDialogContent"));
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #cardDialogContent { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // The content gets its layout before setWidget(), because a scroll area does not show a widget
    // properly whose layout is added later.
    buildContent(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    // Creates the buttons that the row below collects. Those that do not apply stay null and are
    // skipped: a locked card has only Close, and a new card has no Delete.
    buildActions();
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    if (delete_) actions->addWidget(delete_);
    actions->addStretch(1);
    for (QPushButton* b : {cancel_, save_, close_}) {
        if (b) actions->addWidget(b);
    }
    outer->addLayout(actions);

    // Follows just the calendar switch in the settings, so the send button appears or disappears
    // while the dialog is open. The callback ignores its argument because refreshSendButton()
    // reads the current state itself.
    watchSelection(&settings_, this, [](const SettingsState& st) { return st.isGoogleCalendarEnabled; },
                   [this](bool) { refreshSendButton(); });
    // First fill of the widgets from form_. buildContent() leaves the two time buttons without
    // text and the swatches unmarked, and the size hint below should already reflect which rows
    // are hidden.
    refreshSendButton();
    refreshTimeRow();
    refreshColors();
    // Takes the hinted height plus 40, capped at 720: a hint of 500 gives 540, a hint of 700 gives
    // 720. Content that does not fit scrolls.
    resize(480, qMin(720, sizeHint().height() + 40));
    if (!form_.isEditing()) title_->setFocus();
}

TimelineEntryDialog::~TimelineEntryDialog() = default;

void TimelineEntryDialog::buildContent(QWidget* content) {
    const AppStrings s = AppStrings::of(QLocale());
    const AppColorScheme scheme = AppColorScheme::current();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(10);

    if (locked_) {
        auto* notice = new QWidget(content);
        QColor tint = scheme.error;
        // An opacity of 0.4 * 0.3 = 0.12, a faint wash of the error colour behind the notice.
        tint.setAlphaF(0.4f * 0.3f);
        notice->setObjectName(QStringLiteral("lockedNotice"));
        // The selector names the box, so its background and rounded corners are not applied to the
        // icon and text labels inside it.
        notice->setStyleSheet(QStringLiteral("#lockedNotice { background: rgba(%1,%2,%3,%4); border-radius: 8px; }")
                                  .arg(tint.red())
                                  .arg(tint.green())
                                  .arg(tint.blue())
                                  .arg(tint.alphaF()));
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 10, 12, 10);
        auto* icon = new QLabel(notice);
        icon->setPixmap(appIcon(AppIcon::lock, scheme.error, 20).pixmap(20, 20));
        icon->setAlignment(Qt::AlignTop);
        auto* text = new QLabel(s.cardLockedNotice(), notice);
        text->setWordWrap(true);
        row->addWidget(icon);
        row->addWidget(text, 1);
        layout->addWidget(notice);
    }

    // Time switch, then the two time buttons while it is on.
    auto* switchRow = new QHBoxLayout;
    auto* switchLabel = new QLabel(s.cardSetTime(), content);
    timeSwitch_ = new SwitchButton(content);
    timeSwitch_->setAccessibleName(s.cardSetTime());
    // Set before the connection below is made. A toggle at this point would run refreshTimeRow()
    // while timeRow_, start_ and end_ are still null.
    timeSwitch_->setChecked(form_.hasTime);
    switchLabel->setBuddy(timeSwitch_);
    switchRow->addWidget(switchLabel, 1);
    switchRow->addWidget(timeSwitch_);
    layout->addLayout(switchRow);
    // Switching the time off hides the row but leaves startTime and endTime in form_, so switching
    // it on again brings the same times back.
    connect(timeSwitch_, &SwitchButton::toggled, this, [this](bool on) {
        form_.hasTime = on;
        refreshTimeRow();
    });

    timeRow_ = new QWidget(content);
    auto* times = new QHBoxLayout(timeRow_);
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(8);
    start_ = new QPushButton(timeRow_);
    end_ = new QPushButton(timeRow_);
    clearEnd_ = new IconButton(AppIcon::close, s.cardClearEnd(), timeRow_);
    clearEnd_->setDiameter(32);
    clearEnd_->setIconPixelSize(18);
    times->addWidget(start_, 1);
    times->addWidget(end_, 1);
    times->addWidget(clearEnd_);
    layout->addWidget(timeRow_);
    connect(start_, &QPushButton::clicked, this, &TimelineEntryDialog::pickStartTime);
    connect(end_, &QPushButton::clicked, this, &TimelineEntryDialog::pickEndTime);
    // No end time is a value of its own, not 00:00. Clearing also hides this button, through
    // refreshTimeRow().
    connect(clearEnd_, &IconButton::clicked, this, [this] { setEndTime(std::nullopt); });

    // Title and note with their counters.
    layout->addWidget(fieldLabel(s.cardTitleLabel(), content));
    // A locked card shows a fixed text in place of its title, and the note does the same below.
    // form() must therefore not read the editors of a locked card, or that text would replace the
    // real values.
    title_ = new QLineEdit(locked_ ? s.cardLockedText() : form_.title, content);
    LengthLimitValidator::install(title_, kTitleLimit);
    title_->setReadOnly(locked_);
    title_->setAccessibleName(s.cardTitleLabel());
    titleCounter_ = counterLabel(content);
    layout->addWidget(title_);
    layout->addWidget(titleCounter_);
    // Runs on each change and once directly below, since the initial text was set before the
    // connection and fires no signal. An empty title shows "0/70".
    const auto countTitle = [this] {
        titleCounter_->setText(QStringLiteral("%1/%2").arg(textLength(title_->text())).arg(kTitleLimit));
    };
    connect(title_, &QLineEdit::textChanged, this, countTitle);
    countTitle();

    layout->addWidget(fieldLabel(s.cardNoteLabel(), content));
    note_ = new QPlainTextEdit(locked_ ? s.cardLockedText() : form_.note, content);
    note_->setReadOnly(locked_);
    note_->setTabChangesFocus(true);
    note_->setAccessibleName(s.cardNoteLabel());
    // The editor is between one and four text lines high, plus 20 pixels for its frame and
    // margins: a line spacing of 16 gives 36 to 84. Longer notes scroll inside it.
    const int line = QFontMetrics(note_->font()).lineSpacing();
    note_->setMinimumHeight(line + 20);
    note_->setMaximumHeight(line * 4 + 20);
    noteCounter_ = counterLabel(content);
    layout->addWidget(note_);
    layout->addWidget(noteCounter_);
    // Both limits the note and updates its counter. The direct call after the connection applies
    // the same limit to the text the dialog opens with.
    const auto countNote = [this] {
        QString text = note_->toPlainText();
        if (textLength(text) > kNoteLimit) {
            // Typing or pasting past the limit keeps the first 600 characters.
            QSignalBlocker block(note_);
            // The blocker keeps setPlainText() from firing textChanged and entering this handler
            // again. Replacing the whole text puts the cursor at the start, so it is moved to the
            // end, and the text is read again so that the counter shows the shortened length.
            note_->setPlainText(truncateToLength(text, kNoteLimit));
            note_->moveCursor(QTextCursor::End);
            text = note_->toPlainText();
        }
        noteCounter_->setText(QStringLiteral("%1/%2").arg(textLength(text)).arg(kNoteLimit));
    };
    connect(note_, &QPlainTextEdit::textChanged, this, countNote);
    countNote();
    // "Next" on the title line moves on to the note.
    connect(title_, &QLineEdit::returnPressed, note_, [this] { note_->setFocus(Qt::TabFocusReason); });

    // Category.
    category_ = new SegmentedChoice(content);
    // Options carry the enum as an int inside a QVariant. The current value set below and the
    // conversion in valueChanged rely on the same form, so change all three together.
    category_->addOption(QVariant::fromValue(int(CategoryType::private_)), s.cardPersonal());
    category_->addOption(QVariant::fromValue(int(CategoryType::business)), s.cardBusiness());
    // Icons are assigned by position, so 0 and 1 must follow the order of the addOption() calls
    // above.
    category_->setOptionIcon(0, appIcon(AppIcon::person, scheme.onSurface, 18));
    category_->setOptionIcon(1, appIcon(AppIcon::work, scheme.onSurface, 18));
    category_->setCurrentValue(QVariant::fromValue(int(form_.category)));
    category_->setEnabled(!locked_);
    connect(category_, &SegmentedChoice::valueChanged, this,
            [this](const QVariant& v) { form_.category = CategoryType(v.toInt()); });
    layout->addWidget(category_);

    // For a locked card this block is left out: swatches_ stays empty, and send_ and seriesRow_
    // stay null. refreshColors() then loops over nothing, while refreshSendButton() and
    // setRepeatActions() test their pointers.
    if (!locked_) {
        layout->addWidget(fieldLabel(s.cardColorLabel(), content));
        auto* colors = new QHBoxLayout;
        colors->setSpacing(10);
        const QStringList choices = stickyColorChoices();
        for (int i = 0; i < choices.size(); ++i) {
            auto* swatch = new StickyColorSwatch(choices[i], s.cardColorName(i), content);
            swatches_ << swatch;
            colors->addWidget(swatch);
            // The colour is captured by value, because choices is gone once this method returns.
            // The click changes form_ first and then re-marks all swatches, so the previous choice
            // loses its mark.
            connect(swatch, &StickyColorSwatch::clicked, this, [this, hex = choices[i]] {
                form_.color = hex;
                refreshColors();
            });
        }
        colors->addStretch(1);
        layout->addLayout(colors);

        send_ = new QPushButton(appIcon(AppIcon::calendarMonth, scheme.primary, 18), s.cardSendToCalendar(),
                                content);
        connect(send_, &QPushButton::clicked, this, &TimelineEntryDialog::sendToCalendar);
        layout->addWidget(send_);

        // "Repeat…" on a line of its own and the series' two actions below it: side by side the
        // three are wider than the dialog in English.
        seriesRow_ = new QWidget(content);
        auto* series = new QVBoxLayout(seriesRow_);
        series->setContentsMargins(0, 0, 0, 0);
        series->setSpacing(0);
        auto* repeatLine = new QHBoxLayout;
        auto* followingLine = new QHBoxLayout;
        followingLine->setSpacing(8);
        repeat_ = new QPushButton(s.cardRepeat(), seriesRow_);
        saveFollowing_ = new QPushButton(s.cardSaveFollowing(), seriesRow_);
        deleteFollowing_ = new QPushButton(s.cardDeleteFollowing(), seriesRow_);
        deleteFollowing_->setStyleSheet(QStringLiteral("color: %1;").arg(JournalColors::current().accentRed.name()));
        for (QPushButton* b : {repeat_, saveFollowing_, deleteFollowing_}) b->setProperty("variant", QStringLiteral("text"));
        repeatLine->addWidget(repeat_);
        repeatLine->addStretch(1);
        followingLine->addWidget(saveFollowing_);
        followingLine->addWidget(deleteFollowing_);
        followingLine->addStretch(1);
        series->addLayout(repeatLine);
        series->addLayout(followingLine);
        layout->addWidget(seriesRow_);
        // Hidden explicitly, as otherwise the row would appear together with the dialog.
        // setRepeatActions() decides later whether it is shown.
        seriesRow_->hide();
        connect(repeat_, &QPushButton::clicked, this, &TimelineEntryDialog::repeatCard);
        connect(saveFollowing_, &QPushButton::clicked, this, &TimelineEntryDialog::saveFollowing);
        // The id is copied before closing, and the request is passed on without a question of its
        // own, unlike requestDelete().
        connect(deleteFollowing_, &QPushButton::clicked, this, [this] {
            if (!form_.entry) return;
            const QString id = form_.entry->id;
            accept();
            Q_EMIT deleteFollowingRequested(id);
        });
    }
    // Takes up spare height, so the rows stay together at the top when the dialog is taller than
    // they need.
    layout->addStretch(1);
}

// A locked card gets Close and returns early, leaving save_, cancel_ and delete_ null. Otherwise
// Delete needs both an existing card and a caller that did not hide it.
void TimelineEntryDialog::buildActions() {
    const AppStrings s = AppStrings::of(QLocale());
    if (locked_) {
        close_ = new QPushButton(s.cardClose(), this);
        close_->setProperty("variant", QStringLiteral("text"));
        connect(close_, &QPushButton::clicked, this, &QDialog::reject);
        return;
    }
    if (form_.isEditing() && !deleteHidden_) {
        delete_ = new QPushButton(s.cardDelete(), this);
        delete_->setProperty("variant", QStringLiteral("text"));
        delete_->setStyleSheet(QStringLiteral("color: %1;").arg(JournalColors::current().accentRed.name()));
        connect(delete_, &QPushButton::clicked, this, &TimelineEntryDialog::requestDelete);
    }
    cancel_ = new QPushButton(s.cardCancel(), this);
    cancel_->setProperty("variant", QStringLiteral("text"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    save_ = new QPushButton(s.cardSave(), this);
    save_->setProperty("variant", QStringLiteral("filled"));
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, &TimelineEntryDialog::save);
}

// Returns a copy of form_ with the texts now in the editors. form_.title and form_.note keep the
// values the dialog was opened with, so code that needs the current texts must call this instead
// of reading form_.
TimelineEntryForm TimelineEntryDialog::form() const {
    TimelineEntryForm f = form_;
    if (!locked_) {
        f.title = title_->text();
        f.note = note_->toPlainText();
    }
    return f;
}

// Accepts any time, even one after the end. The order of the two is checked when saving, so they
// can be changed one after the other.
void TimelineEntryDialog::setStartTime(const QTime& time) {
    form_.startTime = time;
    refreshTimeRow();
}

void TimelineEntryDialog::setEndTime(std::optional<QTime> time) {
    form_.endTime = time;
    refreshTimeRow();
}

// The time buttons get their texts here and nowhere else, so call this after changing the times or
// hasTime in form_. An end of 00:00 is a set value and reads "24:00" with the clear button shown;
// no end reads as the label with "optional" in brackets, and the button is hidden.
void TimelineEntryDialog::refreshTimeRow() {
    const AppStrings s = AppStrings::of(QLocale());
    timeRow_->setVisible(form_.hasTime);
    start_->setText(s.cardStart() + QLatin1Char(' ') + timeText(form_.startTime));
    end_->setText(form_.endTime ? s.cardEnd() + QLatin1Char(' ') + endTimeText(*form_.endTime)
                                : s.cardEnd() + QStringLiteral(" (") + s.cardOptional() + QLatin1Char(')'));
    clearEnd_->setVisible(form_.endTime.has_value());
}

// Compares the colour strings exactly, so a card whose colour matches none of the swatches shows
// no choice and keeps its colour until one is clicked.
void TimelineEntryDialog::refreshColors() {
    for (StickyColorSwatch* swatch : swatches_) swatch->setChosen(swatch->hex() == form_.color);
}

void TimelineEntryDialog::refreshSendButton() {
    if (send_) send_->setVisible(settings_.state().isGoogleCalendarEnabled);
}

// open() returns at once and the answer comes later through picked, so form_ is unchanged until
// then. The picker deletes itself when closed.
void TimelineEntryDialog::pickStartTime() {
    auto* picker = new TimePickerDialog(form_.startTime, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &TimePickerDialog::picked, this, &TimelineEntryDialog::setStartTime);
    picker->open();
}

void TimelineEntryDialog::pickEndTime() {
    // Without an end the picker opens at the start time: a start of 09:30 offers 09:30 rather than
    // midnight.
    auto* picker = new TimePickerDialog(form_.endTime.value_or(form_.startTime), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &TimePickerDialog::picked, this, [this](const QTime& t) { setEndTime(t); });
    picker->open();
}

// The common gate of save(), repeatCard() and saveFollowing(): they close the dialog only when
// this returns an entry. The times are checked first, with a message; then the form builds the
// entry and is handed a function that makes a UUID without braces for an id.
std::optional<TimelineEntry> TimelineEntryDialog::entryToSave() {
    if (locked_) return std::nullopt;
    if (form().endNotAfterStart()) {
        MessageBar::showMessage(this, AppStrings::of(QLocale()).cardEndNotAfterStart());
        return std::nullopt;
    }
    // A blank title keeps the dialog open.
    return form().saved([] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
}

// In following mode the same button stores the later copies too. Otherwise the dialog closes
// before saved() goes out, so QDialog's accepted() reaches its receivers earlier than saved().
void TimelineEntryDialog::save() {
    if (followingMode_) {
        saveFollowing();
        return;
    }
    const auto entry = entryToSave();
    if (!entry) return;
    const bool isNew = !form_.isEditing();
    accept();
    Q_EMIT saved(*entry, isNew);
}

void TimelineEntryDialog::setRepeatActions(bool canRepeat, bool inSeries, bool followingMode) {
    if (!seriesRow_) return;  // a locked card has none
    const bool editing = form_.isEditing();
    // Following mode holds only for an existing card of a series; asking for it on a new card
    // leaves Save as it is. While it holds, the separate save button is hidden, because Save
    // carries its text and action.
    followingMode_ = followingMode && inSeries && editing;
    repeat_->setVisible(canRepeat);
    saveFollowing_->setVisible(inSeries && editing && !followingMode_);
    deleteFollowing_->setVisible(inSeries && editing && !deleteHidden_);
    // isVisibleTo() asks whether a button would show if the row did. isVisible() is false for each
    // of them while the row or the dialog is hidden, so the row could never be shown again.
    seriesRow_->setVisible(repeat_->isVisibleTo(seriesRow_) || saveFollowing_->isVisibleTo(seriesRow_) ||
                           deleteFollowing_->isVisibleTo(seriesRow_));
    if (save_) save_->setText(followingMode_ ? AppStrings::of(QLocale()).cardSaveFollowing() : AppStrings::of(QLocale()).cardSave());
}

// Sends saved() before repeatRequested(), so a receiver can store the card before repeating it. An
// unchanged existing card sends only the second. Following mode plays no part here: changes go out
// as saved(), not as savedFollowing().
void TimelineEntryDialog::repeatCard() {
    const auto entry = entryToSave();
    if (!entry) return;
    const bool isNew = !form_.isEditing();
    accept();
    // Saved only when something changed; the card to repeat is the one the dialog shows.
    if (isNew || !form_.entry || *form_.entry != *entry) Q_EMIT saved(*entry, isNew);
    Q_EMIT repeatRequested(*entry);
}

// Reached from its own button and from save() in following mode. A new card is turned away without
// a message, and an unchanged one is still reported.
void TimelineEntryDialog::saveFollowing() {
    if (!form_.isEditing()) return;
    const auto entry = entryToSave();
    if (!entry) return;
    accept();
    Q_EMIT savedFollowing(*entry);
}

void TimelineEntryDialog::requestDelete() {
    if (locked_ || !form_.entry) return;
    const AppStrings s = AppStrings::of(QLocale());
    // The answer arrives after this method has returned. The guarded pointer turns null if the
    // dialog is destroyed in the meantime, which a plain this would not reveal.
    QPointer<TimelineEntryDialog> self(this);
    auto* confirm = new ConfirmDialog(this, {.title = s.cardDelete(), .text = s.cardDeleteQuestion(),
                                             .confirmLabel = s.cardDelete(), .cancelLabel = s.cardCancel()});
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->open();
    connect(confirm, &QDialog::finished, this, [self](int result) {
        // Only a yes while this dialog is still open deletes.
        if (result != QDialog::Accepted || !self || !self->isVisible()) return;
        // Copied before accept(), so the signal does not depend on what form_ holds after closing.
        const QString id = self->form_.entry->id;
        self->accept();
        Q_EMIT self->deleted(id);
    });
}

// The number of presets decides the path: none launches without a calendar id, one is used
// directly, and two or more open a sheet to choose from. A title of only spaces counts as missing
// and stops before that.
void TimelineEntryDialog::sendToCalendar() {
    if (locked_) return;
    const AppStrings s = AppStrings::of(QLocale());
    if (title_->text().trimmed().isEmpty()) {
        MessageBar::showMessage(this, s.cardTitleLabel());
        return;
    }
    const QList<GoogleCalendarPreset> presets = settings_.state().googleCalendarPresets;
    if (presets.isEmpty()) {
        launchCalendar(std::nullopt);
        return;
    }
    if (presets.size() == 1) {
        launchCalendar(presets.first().calendarId);
        return;
    }
    auto* sheet = new BottomSheet(this);
    auto* picker = new CalendarPresetPicker(presets);
    sheet->setContent(picker);
    // A choice only closes the sheet with the id as its result. The launch happens in the finished
    // handler, so choosing and dismissing end in one place and an empty result means dismissed.
    connect(picker, &CalendarPresetPicker::chosen, sheet, [sheet](const QString& id) { sheet->done(id); });
    QPointer<TimelineEntryDialog> self(this);
    connect(sheet, &BottomSheet::finished, this, [self, sheet] {
        const auto choice = sheet->result();
        if (!self || !self->isVisible() || !choice) return;  // dismissed, or the dialog went away
        self->launchCalendar(choice->toString());
    });
    sheet->open();
}

// Works on what the dialog shows now, saved or not, with title and note trimmed for the calendar
// only. form_ and the editors are not changed, and no signal is emitted.
void TimelineEntryDialog::launchCalendar(std::optional<QString> calendarId) {
    const TimelineEntryForm f = form();
    const CalendarHandoff handoff{f.title.trimmed(), f.note.trimmed(), f.start(), f.end(), f.pageDate, calendarId};
    // The card stays as it is either way; without a browser nothing was sent, and the user is told.
    if (!QDesktopServices::openUrl(handoff.url())) MessageBar::showMessage(this, AppStrings::of().noBrowserForCalendar());
}
