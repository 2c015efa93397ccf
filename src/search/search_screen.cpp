/*
 * Puts a search box, filter chips and the result list on one page and keeps them in step with the
 * search notifier. Typing, Enter and the chips only call the notifier; each stateChanged then runs
 * render, which draws the page from the notifier's state. render remembers the results, query and
 * language it last showed, and from these decides whether to leave the list alone, extend it or
 * rebuild it. Choosing a result tells the search and day notifiers and then asks for the page to
 * be closed.
 */
#include "search/search_screen.h"

#include "kit/app_icon.h"
#include "kit/app_shortcuts.h"
#include "kit/icon_button.h"
#include "kit/pill.h"
#include "kit/run_detached.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/search_notifier.h"
#include "search/date_range_dialog.h"
#include "search/search_result_list.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Runs parallel to periodChips_: the constructor and styleChips match the two by index. custom has
// to stay last, because chip 4 opens the range dialog while the four before it set their period
// directly.
constexpr SearchPeriod kPeriods[] = {SearchPeriod::all, SearchPeriod::thisMonth, SearchPeriod::thisYear,
                                     SearchPeriod::last3Months, SearchPeriod::custom};

}  // namespace

SearchScreen::SearchScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      title_(new QLabel(this)),
      back_(new IconButton(AppIcon::chevronLeft, {}, this)),
      box_(new QLineEdit(this)),
      submit_(new IconButton(AppIcon::chevronRight, {}, this)),
      clearRange_(new IconButton(AppIcon::close, {}, this)),
      progress_(new QProgressBar(this)),
      error_(new QLabel(this)),
      resultArea_(new QStackedWidget(this)),
      empty_(new QLabel(this)),
      results_(new SearchResultList(this)) {
    const AppColorScheme scheme = AppColorScheme::current();
    setAutoFillBackground(true);

    // Title bar: back button, centred title.
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(AppFonts::font(18, QFont::Bold));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    // Balances the back button on the left, so that the title is centred on the whole bar and not
    // just on the space beside the button.
    bar->addSpacing(IconButton::kDiameter);

    // The search box with its leading icon and the arrow button.
    QAction* searchIcon = box_->addAction(appIcon(AppIcon::search, scheme.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
    box_->setClearButtonEnabled(true);
    box_->setMinimumHeight(44);
    // Lets eventFilter see the Down key before the line edit does.
    box_->installEventFilter(this);
    auto* boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(16, 4, 12, 4);
    boxRow->setSpacing(6);
    boxRow->addWidget(box_, 1);
    boxRow->addWidget(submit_);

    // Chips.
    for (int i = 0; i < 3; ++i) {
        // The position carries the meaning: 0 is no category filter, 1 private and 2 business. The
        // click handlers, styleChips and retranslate all rely on this order.
        auto* chip = new Pill({}, this);
        chip->setClickable(true);
        if (i == 1) chip->setLeadingIcon(AppIcon::person, 14);
        if (i == 2) chip->setLeadingIcon(AppIcon::work, 14);
        categoryChips_.append(chip);
    }
    for (int i = 0; i < 5; ++i) {
        auto* chip = new Pill({}, this);
        chip->setClickable(true);
        periodChips_.append(chip);
    }
    clearRange_->setDiameter(28);
    clearRange_->setIconPixelSize(16);

    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->hide();

    error_->setWordWrap(true);
    error_->setContentsMargins(16, 4, 16, 4);

    error_->hide();

    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    // Icons and style sheets hold a fixed colour, so the callback reads the current scheme each
    // time it runs and sets them again.
    ActiveAppearance::follow(this, [this, searchIcon] {
        const AppColorScheme now = AppColorScheme::current();
        searchIcon->setIcon(appIcon(AppIcon::search, now.onSurfaceVariant, 20));
        error_->setStyleSheet(QStringLiteral("color: %1;").arg(now.error.name()));
        empty_->setStyleSheet(QStringLiteral("color: %1;").arg(now.outline.name()));
    });
    ActiveAppearance::watch(this, [this] { styleChips(); });
    resultArea_->addWidget(empty_);
    resultArea_->addWidget(results_);
    results_->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(bar);
    layout->addLayout(boxRow);
    layout->addWidget(chipRow(categoryChips_, nullptr));
    layout->addWidget(chipRow(periodChips_, clearRange_));
    layout->addWidget(progress_);
    layout->addWidget(error_);
    auto* resultMargins = new QHBoxLayout;
    resultMargins->setContentsMargins(16, 4, 16, 8);
    resultMargins->addWidget(resultArea_);
    layout->addLayout(resultMargins, 1);

    SearchNotifier& search = scope_.search();
    connect(&search, &SearchNotifier::stateChanged, this, &SearchScreen::render);
    connect(back_, &QAbstractButton::clicked, this, &SearchScreen::closeRequested);
    // The box opens with the last query, so it matches the results shown under it.
    box_->setText(search.state().query);
    box_->selectAll();  // typing replaces it
    // Typing searches once the keys rest; Enter searches at once.
    typingPause_.setSingleShot(true);
    typingPause_.setInterval(kTypingPauseMs);
    connect(&typingPause_, &QTimer::timeout, this, &SearchScreen::submit);
    // Starting a running timer restarts it, so the search waits until kTypingPauseMs have passed
    // since the last edit.
    connect(box_, &QLineEdit::textEdited, this, [this] { typingPause_.start(); });
    connect(box_, &QLineEdit::returnPressed, this, &SearchScreen::submit);
    connect(submit_, &QAbstractButton::clicked, this, &SearchScreen::submit);
    // Same order as the category chips. Each handler copies its value, since this array ends with
    // the constructor.
    const std::optional<CategoryType> categories[] = {std::nullopt, CategoryType::private_, CategoryType::business};
    for (int i = 0; i < 3; ++i) {
        connect(categoryChips_[i], &QAbstractButton::clicked, this,
                [&search, c = categories[i]] { search.setCategoryFilter(c); });
    }
    // Leaves out the fifth chip, which needs two dates from the user before its filter can be set.
    for (int i = 0; i < 4; ++i) {
        connect(periodChips_[i], &QAbstractButton::clicked, this,
                [&search, p = kPeriods[i]] { search.setPeriodFilter(p); });
    }
    connect(periodChips_[4], &QAbstractButton::clicked, this, &SearchScreen::pickCustomDateRange);
    connect(clearRange_, &QAbstractButton::clicked, this, [&search] { search.setPeriodFilter(SearchPeriod::all); });
    connect(results_, &SearchResultList::dayChosen, this, &SearchScreen::jumpToDay);

    retranslate();
    render();
}

// Puts the chips in a strip that scrolls sideways when the window is too narrow for them.
// `trailing`, if given, follows the last chip.
QWidget* SearchScreen::chipRow(const QList<Pill*>& chips, QWidget* trailing) {
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 2, 16, 2);
    row->setSpacing(8);
    for (Pill* chip : chips) row->addWidget(chip);
    if (trailing) row->addWidget(trailing);
    row->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // the chips are the stops; the row follows them
    // The scroll area takes ownership of the strip, which was made without a parent.
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is taken from the filled strip, so this has to come after the chips were added.
    scroll->setFixedHeight(strip->sizeHint().height() + 4);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return scroll;
}

// Sets both looks in full each time, so a chip can go from selected to unselected without anything
// left over.
void SearchScreen::styleChip(Pill* chip, bool selected) {
    const AppColorScheme scheme = AppColorScheme::current();
    if (selected) {
        chip->setColors(scheme.onSecondaryContainer, scheme.secondaryContainer);
    } else {
        chip->setColors(scheme.onSurfaceVariant, scheme.panel);
    }
    chip->setTextStyle(13, selected ? QFont::Bold : QFont::Medium);
    chip->setPadding(12, 6);
    chip->setRadius(20);
    chip->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    // Comes before setChecked, which has no effect on a button that is not checkable.
    chip->setCheckable(true);
    chip->setChecked(selected);
}

// Derives the selection from the notifier's state and not from which chip was clicked, so it is
// also right when a filter is changed in another way, such as with the clear button.
void SearchScreen::styleChips() {
    const SearchState& state = scope_.search().state();
    styleChip(categoryChips_[0], !state.categoryFilter);
    styleChip(categoryChips_[1], state.categoryFilter == CategoryType::private_);
    styleChip(categoryChips_[2], state.categoryFilter == CategoryType::business);
    for (int i = 0; i < 5; ++i) styleChip(periodChips_[i], state.period == kPeriods[i]);
}

// Draws the whole page from the notifier's state. It can run often, for example while results
// arrive in parts, so the costly step, filling the list, is guarded at the end.
void SearchScreen::render() {
    const SearchState& state = scope_.search().state();
    const AppStrings s = AppStrings::of();

    styleChips();
    const bool custom = state.period == SearchPeriod::custom;
    // Shows the chosen dates on the chip once both ends are known, and the plain label until then.
    periodChips_[4]->setText(custom && state.customFrom && state.customTo
                                 ? s.formatDateRange(*state.customFrom, *state.customTo)
                                 : s.searchPeriodCustom());
    clearRange_->setVisible(custom);

    progress_->setVisible(state.isLoading);
    error_->setVisible(state.errorMessage.has_value());
    error_->setText(state.errorMessage ? s.searchFailed(*state.errorMessage) : QString());

    // Without results the message depends on the query: none entered gives the prompt, otherwise
    // it says that nothing was found.
    if (state.results.isEmpty()) {
        empty_->setText(state.query.isEmpty() ? s.searchPrompt() : s.searchNoResults());
        resultArea_->setCurrentWidget(empty_);
    } else {
        resultArea_->setCurrentWidget(results_);
    }
    // The list is rebuilt only when the results themselves (or the language) changed.
    const QString needle = state.query.trimmed();
    // isSharedWith only compares whether both lists use the same buffer, which stays cheap for
    // thousands of hits. shownResults_ is a copy that keeps its buffer alive, so a different list
    // cannot turn up at the same address and be taken for the shown one.
    if (!state.results.isSharedWith(shownResults_) || needle != shownNeedle_ || s.isJapanese != shownJapanese_) {
        // The rest of a search's results arrive after its first ones: they are added below the
        // shown cards, so the current card and the scroll position stay.
        const bool extends = needle == shownNeedle_ && s.isJapanese == shownJapanese_ && !shownResults_.isEmpty() &&
                             state.results.size() > shownResults_.size() &&
                             std::equal(shownResults_.cbegin(), shownResults_.cend(), state.results.cbegin());
        // With 20 cards shown and 120 results whose first 20 are equal, only the hits from index
        // 20 on are appended. A new query or language always takes the other path, since the
        // cards' texts then differ.
        if (extends) {
            results_->appendResults(state.results.mid(shownResults_.size()));
        } else {
            results_->setResults(state.results, needle, s);
        }
        // Updated only after the comparison above, which needs the previous values.
        shownResults_ = state.results;
        shownNeedle_ = needle;
        shownJapanese_ = s.isJapanese;
    }
}

// Sets every text of the page again. It also runs once from the constructor, which leaves the
// widgets without texts until then.
void SearchScreen::retranslate() {
    const AppStrings s = AppStrings::of();
    title_->setText(s.searchTitle());
    back_->setLabel(s.withKeys(s.searchBack(), app_shortcuts::keysText({QKeySequence(Qt::Key_Escape)})));
    submit_->setLabel(s.searchSubmit());
    clearRange_->setLabel(s.searchClearCustomRange());
    box_->setPlaceholderText(s.searchHint());
    box_->setAccessibleName(s.searchHint());
    results_->setAccessibleName(s.searchResults());
    // In the order of categoryChips_, as are the period names below in that of periodChips_.
    const QString categories[] = {s.searchCategoryAll(), s.searchCategoryPrivate(), s.searchCategoryBusiness()};
    for (int i = 0; i < 3; ++i) {
        categoryChips_[i]->setText(categories[i]);
        categoryChips_[i]->setAccessibleName(categories[i]);
    }
    const QString periods[] = {s.searchPeriodAll(), s.searchPeriodThisMonth(), s.searchPeriodThisYear(),
                               s.searchPeriodLast3Months(), s.searchPeriodCustom()};
    for (int i = 0; i < 5; ++i) {
        periodChips_[i]->setText(periods[i]);
        periodChips_[i]->setAccessibleName(periods[i]);
    }
    // An empty list rules out extending, so render fills the list from scratch even when the query
    // and the language flag are unchanged.
    shownResults_.clear();  // re-text the cards
    // Has to come last: the loop above gave the custom chip its plain label, and render puts a
    // chosen date range back on it.
    render();
}

// Shared by Enter, the arrow button and the typing timer. Stopping the timer keeps Enter from
// being followed by a second search for the same text.
void SearchScreen::submit() {
    typingPause_.stop();
    runDetached(scope_.search().search(box_->text()), "search");
}

// A key that is not a valid date changes no day, but the page still closes.
void SearchScreen::jumpToDay(const QString& dayKey) {
    if (calendarDateOfKey(dayKey).isValid()) {
        scope_.search().openResult(dayKey);  // first: the day screen then waits for that day
        runDetached(scope_.day().changeDay(dayKey), "changeDay");
    }
    Q_EMIT closeRequested();
}

// Finds the open dialog among this screen's children, so no pointer has to be kept and cleared;
// null when there is none.
DateRangeDialog* SearchScreen::rangeDialog() const { return findChild<DateRangeDialog*>(); }

void SearchScreen::pickCustomDateRange() {
    // A second click while the dialog is open does nothing.
    if (rangeDialog()) return;
    // A copy, so the dates used below do not change if the notifier's state does.
    const SearchState state = scope_.search().state();  // as drawn now
    auto* dialog = new DateRangeDialog(QDate(kFirstYear, 1, 1), QDate(kLastYear, 1, 1), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Starts from the range in use, if both of its ends are set.
    if (state.customFrom && state.customTo) dialog->setRange(*state.customFrom, *state.customTo);
    // Reads the range while the dialog still exists: WA_DeleteOnClose defers the deletion to the
    // event loop, after this slot. Cancelling does not emit accepted, so the filter stays as it
    // was.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const auto [from, to] = dialog->range();
        scope_.search().setPeriodFilter(SearchPeriod::custom, from, to);
    });
    dialog->open();
}

// Puts the keyboard in the search box each time the page appears, so typing can begin without a
// click.
void SearchScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    box_->setFocus(Qt::OtherFocusReason);
}

void SearchScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

bool SearchScreen::eventFilter(QObject* watched, QEvent* event) {
    // Down from the box goes to the results.
    if (watched == box_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The key is taken only while the list is on show with at least one card; otherwise the
        // box handles it as usual.
        if (key->key() == Qt::Key_Down && results_->count() > 0 && resultArea_->currentWidget() == results_) {
            results_->setFocus(Qt::TabFocusReason);
            // Gives the arrow keys and Enter a card to act on, and keeps the current one if there
            // is one.
            if (!results_->currentIndex().isValid()) results_->setCurrentIndex(results_->model()->index(0, 0));
            // Returning true ends the event here, so the box does not act on the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Key events that a focused child ignores travel up to its parent, so Escape closes the page from
// any child that does not use the key itself.
void SearchScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
