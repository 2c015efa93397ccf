/*
 * Gives the day screen its print and search actions, each reachable by a header button and by a
 * key that run the same function. Printing is a coroutine: it asks for a choice in a sheet, then
 * prints either the shown day or a range of days. Search opens a page over the window, and a
 * helper owned by the screen later shows where an opened result matched. Both actions hold the
 * screen through a guarded pointer and do nothing while a sheet is open over it.
 */
#include "screens/search_print_actions.h"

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

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>

namespace {

// Gives an icon button its label again when the language changes.
class Relabel : public QObject {
public:
    // Stores the member function, not its text, so each language change can ask the current
    // strings for the phrase. The button is the parent and deletes this object with itself.
    Relabel(IconButton* button, QString (AppStrings::*text)() const, QKeySequence keys)
        : QObject(button), text_(text), keys_(std::move(keys)) {
        button->installEventFilter(this);
        apply(button);
    }

protected:
    // The cast holds because the filter is installed on that one button alone. Returning false
    // lets the button handle the event too.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) apply(static_cast<IconButton*>(watched));
        return false;
    }

private:
    void apply(IconButton* button) {
        const AppStrings t = AppStrings::of();
        // The keys are in the tooltip and, for screen readers, in the name as well.
        button->setLabel(t.withKeys((t.*text_)(), app_shortcuts::keysText({keys_})));
    }
    QString (AppStrings::*text_)() const;
    QKeySequence keys_;
};

// The parameters are taken by value, as the coroutine goes on after its caller has returned. The
// scope is a plain pointer and has to outlive the printing.
QCoro::Task<void> printShownDay(QPointer<DayScreen> screen, ProviderScope* scope) {
    auto asking = PrintMarginPickerSheet::showChoice(screen);
    const std::optional<QString> choice = co_await std::move(asking);
    // No choice means that the sheet was left without one. The screen may also have been destroyed
    // or hidden while the sheet was open.
    if (!choice || !screen || !screen->isVisible()) co_return;
    // The sheet answers with a string that is either this marker or the name of a margin mode, so
    // the marker is tested before the string is read as a mode.
    if (*choice == QLatin1String(PrintMarginPickerSheet::kRangeChoice)) {
        auto printing = printSeveralDays(QPointer<QWidget>(screen.data()), scope);
        co_await std::move(printing);
        co_return;
    }
    const std::optional<PrintMarginMode> mode = PrintMarginModes::fromString(*choice);
    if (!mode) co_return;
    // The page and notebook as the screen shows them now.
    const DayPage page = scope->day().state().currentDay;
    // Page and notebook are local copies, so they stay alive and unchanged in the coroutine until
    // printing ends, even if the day is edited or switched meanwhile.
    const NotebookProfile notebook = scope->settings().state().activeProfile();
    auto printing = printDayPage(screen->window(), page, notebook, *mode);
    co_await std::move(printing);
}

}  // namespace

void openSearchPage(QWidget* anyWidgetInWindow, ProviderScope& scope) {
    QWidget* window = anyWidgetInWindow->window();
    // Keeps one search screen to a window: a second request raises the open one and puts the
    // cursor in its box, leaving its query as it is.
    if (auto* open = window->findChild<SearchScreen*>()) {
        open->raise();
        open->searchBox()->setFocus();
        return;
    }
    auto* page = new SearchScreen(scope);
    PageOverlay::push(window, page);
    QObject::connect(page, &SearchScreen::closeRequested, page, &QWidget::close);
}

void addSearchAndPrintActions(DayScreen& screen, ProviderScope& scope) {
    auto* print = new IconButton(AppIcon::search, {}, &screen);
    print->setObjectName(QStringLiteral("printButton"));
    print->setIconPainter(&paintPaperPen);
    new Relabel(print, &AppStrings::printDayToPaper, app_shortcuts::kPrint);
    auto* search = new IconButton(AppIcon::search, {}, &screen);
    search->setObjectName(QStringLiteral("searchButton"));
    new Relabel(search, &AppStrings::searchTitle, app_shortcuts::kSearch);
    screen.setHeaderAction(DayScreen::HeaderAction::print, print);
    screen.setHeaderAction(DayScreen::HeaderAction::search, search);

    new SearchHitReveal(screen, scope);  // an opened result shows where it matched

    QPointer<DayScreen> self(&screen);
    // The actions below keep this pointer, so the scope must live as long as the screen does.
    ProviderScope* scopePtr = &scope;
    const auto runPrint = [self, scopePtr] {
        // Not while a sheet or the search page covers the day.
        if (self && !BottomSheet::openSheet(self) && !self->window()->findChild<SearchScreen*>()) {
            runDetached(printShownDay(self, scopePtr), "print");
        }
    };
    // Unlike printing, this does not check for an open search screen, since openSearchPage()
    // brings that one forward.
    const auto runSearch = [self, scopePtr] {
        if (self && !BottomSheet::openSheet(self)) openSearchPage(self, *scopePtr);
    };
    QObject::connect(print, &QAbstractButton::clicked, &screen, runPrint);
    QObject::connect(search, &QAbstractButton::clicked, &screen, runSearch);
    // The two lambdas have different types; wrapping both in std::function gives the list one
    // element type.
    for (const auto& [keys, action] :
         {std::pair{QKeySequence(app_shortcuts::kPrint), std::function<void()>(runPrint)},
          std::pair{QKeySequence(app_shortcuts::kSearch), std::function<void()>(runSearch)}}) {
        // The window context makes the keys work wherever the focus is in the window, not just
        // inside the day screen. The connection stores its own copy of the action, which outlives
        // this temporary list.
        auto* shortcut = new QShortcut(keys, &screen);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &screen, action);
    }
}
