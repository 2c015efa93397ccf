/*
 * Carries one print request from the dialog to the preview: the dialog gives the span, the store
 * gives its pages, the page on screen replaces its stored copy, and the list goes to printDays().
 * The screen is held by a guarded pointer and tested again after the dialog and after the read,
 * since it can be closed during either. Cancelling or a failed read ends the task without a
 * preview.
 */
#include "print/range_print_flow.h"

#include "kit/message_bar.h"
#include "l10n/exchange_strings.h"
#include "print/range_print_dialog.h"
#include "print/range_print_job.h"
#include "providers/day_notifier.h"
#include "providers/notebook_data.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"

#include <algorithm>
#include <QDebug>

QCoro::Task<void> printSeveralDays(QPointer<QWidget> screen, ProviderScope* scope) {
    if (!screen) co_return;
    const DayPage shown = scope->day().state().currentDay;
    const QDate shownDate = QDate::fromString(shown.date, Qt::ISODate);
    RangePrintDialog::Choice choice;
    {
        // Gone before the first wait: a dialog owned by the screen must not outlive it.
        RangePrintDialog dialog(shownDate.isValid() ? shownDate : QDate::currentDate(), screen);
        if (dialog.exec() != QDialog::Accepted || !screen) co_return;
        choice = dialog.choice();
    }
    // Copied before the wait, so the sheets carry the profile that was active when the reading
    // began.
    const SettingsState settings = scope->settings().state();
    const NotebookProfile notebook = settings.activeProfile();
    QList<DayPage> days;
    try {
        auto reading = scope->notebookData().everyDay(choice.from.toString(Qt::ISODate), choice.to.toString(Qt::ISODate),
                                                      settings.showJapaneseHolidays, settings.defaultCategory);
        days = co_await std::move(reading);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Days for printing could not be read: " + QString::fromUtf8(e.what());
        co_return;
    }
    if (!screen) co_return;
    // The screen can be ahead of the store, for instance by notes whose delayed write is still to
    // come.
    for (DayPage& day : days) {
        if (day.date == shown.date) day = shown;
    }
    if (choice.skipEmpty && std::none_of(days.begin(), days.end(), RangeSheets::hasContent)) {
        MessageBar::showMessage(screen, ExchangeStrings::of().nothingToPrint());
        co_return;
    }
    auto printing = printDays(screen->window(), days, notebook,
                              {.mode = choice.mode, .alternate = choice.alternate, .skipEmpty = choice.skipEmpty});
    co_await std::move(printing);
}
