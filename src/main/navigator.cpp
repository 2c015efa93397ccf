/*
 * Opens settings, search and printing over the day screen, from header buttons and window-wide
 * shortcuts that end in the same three methods. The tests for an open sheet sit in the signal
 * connections, not in those methods, so a direct call bypasses them. Printing runs as a detached
 * coroutine, which tests its guarded pointer to the screen again once the user has chosen. The
 * navigator is a child of the day screen and is destroyed with it.
 */
#include "main/navigator.h"

#include "kit/app_icon.h"
#include "kit/app_shortcuts.h"
#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "kit/page_overlay.h"
#include "kit/paper_pen_icon.h"
#include "kit/run_detached.h"
#include "l10n/app_strings.h"
#include "print/day_page_printer.h"
#include "print/print_margin_sheet.h"
#include "print/range_print_flow.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "screens/day_screen.h"
#include "screens/search_hit_reveal.h"
#include "search/search_screen.h"
#include "settings/settings_screen.h"

#include <QEvent>
#include <QLineEdit>
#include <QShortcut>
#include <functional>

namespace {

// Gives an icon button its label again when the language changes.
class Relabel : public QObject {
public:
    // The button is the parent, so the filter goes with it and nobody has to keep the pointer. The
    // label is set at once because the buttons are created with an empty one.
    Relabel(IconButton* button, QString (AppStrings::*text)() const, QKeySequence keys)
        : QObject(button), text_(text), keys_(std::move(keys)) {
        button->installEventFilter(this);
        apply(button);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The cast holds because the filter is installed on that one button only.
        if (event->type() == QEvent::LanguageChange) apply(static_cast<IconButton*>(watched));
        return false;
    }

private:
    void apply(IconButton* button) {
        const AppStrings t = AppStrings::of();
        // The keys are in the tooltip and, for screen readers, in the name as well.
        button->setLabel(t.withKeys((t.*text_)(), app_shortcuts::keysText({keys_})));
    }
    // A pointer to the text's method, not the text itself, so that each apply() asks for it in the
    // current language.
    QString (AppStrings::*text_)() const;
    QKeySequence keys_;
};

// Waits for the user's choice, then runs either the dialog of several days or the print of one
// page. The screen comes as a QPointer because it can be destroyed during the wait; the scope is a
// plain pointer and has to outlive the coroutine.
QCoro::Task<void> printShownDay(QPointer<DayScreen> screen, ProviderScope* scope) {
    auto asking = PrintMarginPickerSheet::showChoice(screen);
    const std::optional<QString> choice = co_await std::move(asking);
    // Ends quietly when nothing was chosen, or when the screen was destroyed or hidden meanwhile.
    // The null test has to come before isVisible().
    if (!choice || !screen || !screen->isVisible()) co_return;
    // The answer is a string because it can be a margin mode or this extra entry, which is no mode
    // and so is tested before the conversion.
    if (*choice == QLatin1String(PrintMarginPickerSheet::kRangeChoice)) {
        auto printing = printSeveralDays(QPointer<QWidget>(screen.data()), scope);
        co_await std::move(printing);
        co_return;
    }
    const std::optional<PrintMarginMode> mode = PrintMarginModes::fromString(*choice);
    if (!mode) co_return;
    // The page and notebook as the screen shows them now.
    const DayPage page = scope->day().state().currentDay;
    // Read after the wait, like the page, so a change made while the sheet was open counts. Both
    // copies live in the coroutine until printing ends.
    const NotebookProfile notebook = scope->settings().state().activeProfile();
    auto printing = printDayPage(screen->window(), page, notebook, *mode);
    co_await std::move(printing);
}

}  // namespace

Navigator::Navigator(ProviderScope& scope, DayScreen& day) : QObject(&day), scope_(scope), day_(&day) {
    addActions();
    addShortcuts();
    day.setOpenSettings([this] { openSettings(); });
}

void Navigator::addActions() {
    // The search icon only fills the constructor's argument; the painter set below supplies the
    // paper and pen.
    auto* print = new IconButton(AppIcon::search, {}, day_);
    print->setObjectName(QStringLiteral("printButton"));
    print->setIconPainter(&paintPaperPen);
    new Relabel(print, &AppStrings::printDayToPaper, app_shortcuts::kPrint);
    auto* search = new IconButton(AppIcon::search, {}, day_);
    search->setObjectName(QStringLiteral("searchButton"));
    new Relabel(search, &AppStrings::searchTitle, app_shortcuts::kSearch);
    auto* settings = new IconButton(AppIcon::settings, {}, day_);
    settings->setObjectName(QStringLiteral("settingsButton"));
    new Relabel(settings, &AppStrings::settingsTitle, app_shortcuts::kSettings);
    day_->setHeaderAction(DayScreen::HeaderAction::print, print);
    day_->setHeaderAction(DayScreen::HeaderAction::search, search);
    day_->setHeaderAction(DayScreen::HeaderAction::settings, settings);
    new SearchHitReveal(*day_, scope_);  // an opened result shows where it matched

    connect(print, &QAbstractButton::clicked, this, [this] {
        // Not while a sheet or the search page covers the day.
        if (day_ && !BottomSheet::openSheet(day_) && !day_->window()->findChild<SearchScreen*>()) this->print();
    });
    // An open search page is no obstacle here, unlike for printing: openSearch() brings it
    // forward.
    connect(search, &QAbstractButton::clicked, this, [this] {
        if (day_ && !BottomSheet::openSheet(day_)) openSearch();
    });
    connect(settings, &QAbstractButton::clicked, this, &Navigator::openSettings);
}

void Navigator::addShortcuts() {
    // Window-wide keys of the day screen: silenced with it while something lies over it.
    const auto add = [this](QKeySequence keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, day_);
        shortcut->setContext(Qt::WindowShortcut);
        // The sheet is looked for at each key press, not when the shortcut is made. The action
        // runs only with a live day_, so the actions below may use it untested.
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (day_ && !BottomSheet::openSheet(day_)) action();
        });
    };
    add(QKeySequence(app_shortcuts::kSettings), [this] { openSettings(); });
    add(QKeySequence(app_shortcuts::kPrint), [this] {
        if (!day_->window()->findChild<SearchScreen*>()) print();
    });
    add(QKeySequence(app_shortcuts::kSearch), [this] { openSearch(); });
}

void Navigator::openSettings() {
    // Only the topmost overlay is compared, which keeps a repeated request from stacking a second
    // settings screen.
    if (!day_ || qobject_cast<SettingsScreen*>(PageOverlay::top(day_))) return;
    PageOverlay::push(day_, new SettingsScreen(scope_));
}

void Navigator::openSearch() {
    if (!day_) return;
    QWidget* window = day_->window();
    // Searched from the window because the page is pushed onto the window, not onto the day screen
    // as settings are. A page already open gets the focus in its search box and is not rebuilt.
    if (auto* open = window->findChild<SearchScreen*>()) {
        open->raise();
        open->searchBox()->setFocus();
        return;
    }
    auto* page = new SearchScreen(scope_);
    PageOverlay::push(window, page);
    connect(page, &SearchScreen::closeRequested, page, &QWidget::close);
}

void Navigator::print() {
    // Returns at once; the coroutine goes on by itself while the sheet and the preview are open.
    if (day_) runDetached(printShownDay(day_, &scope_), "print");
}
