/*
 * Adds three rows to a settings column, each starting a coroutine that exports the notebook's days
 * to a calendar or Markdown file, or imports a calendar file. The flows run their dialogs, wait
 * for the notebook data and report through a message bar on the screen. They hold the screen
 * through a QPointer and test it again after dialogs and waits, since it can be destroyed
 * meanwhile; the ProviderScope is a bare pointer and has to outlive them. An import is planned
 * first, previewed, and then applied from that same plan.
 */
#include "settings/settings_exchange.h"

#include "kit/extra_icons.h"
#include "kit/list_row.h"
#include "kit/message_bar.h"
#include "kit/run_detached.h"
#include "l10n/app_strings.h"
#include "l10n/exchange_strings.h"
#include "providers/day_notifier.h"
#include "providers/export_files.h"
#include "providers/notebook_data.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "settings/calendar_import_preview.h"
#include "settings/export_options_dialog.h"
#include "settings/json_file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The suffix brings its own dot. A label that safeFileName() leaves as Work, with ".ics", gives
// varnel_Work_, then today's local date as eight digits, then .ics.
QString proposedName(const QString& label, const char* suffix) {
    return QStringLiteral("varnel_") + ExportFiles::safeFileName(label) + u'_' +
           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1String(suffix);
}

// The system's file dialog; the chosen path, or none when cancelled.
std::optional<QString> askPath(QWidget* parent, const QString& name, const QString& title, const QString& filter,
                               QFileDialog::AcceptMode accept, QFileDialog::FileMode mode, const QString& proposed = {}) {
    QFileDialog dialog(parent, title, JsonFileDialogs::startFolder(), filter);
    dialog.setObjectName(name);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!proposed.isEmpty()) {
        // The default suffix is taken from the proposed name, so "x.ics" gives "ics", and the
        // dialog adds it when the user types a name without one.
        dialog.setDefaultSuffix(QFileInfo(proposed).suffix());
        dialog.selectFile(proposed);
    }
    // An accepted dialog with nothing selected counts as cancelled, so first() is not called on an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

// The range of an export; none when cancelled or (with a message) when it runs backwards.
std::optional<ExportOptionsDialog::Range> askRange(QWidget* screen) {
    ExportOptionsDialog options(screen);
    if (options.exec() != QDialog::Accepted) return std::nullopt;
    const ExportOptionsDialog::Range range = options.range();
    // A missing bound leaves the range open and skips this check. Equal bounds pass and mean a
    // single day.
    if (range.from && range.to && *range.to < *range.from) {
        MessageBar::showMessage(screen, ExchangeStrings::of().badRange(*range.from + QStringLiteral("..") + *range.to));
        return std::nullopt;
    }
    return range;
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Local time as HH:mm, padded with zeros: five past nine gives "09:05". importCalendar() compares
// this text with "00:00", so the format can't change here alone.
QString clock(const DateTime& t) {
    const auto f = t.toLocal().fields();
    return QStringLiteral("%1:%2").arg(f.hour, 2, 10, QLatin1Char('0')).arg(f.minute, 2, 10, QLatin1Char('0'));
}

}  // namespace

void addExchangeRows(QWidget* screen, QVBoxLayout* into, ProviderScope& scope) {
    const ExchangeStrings x = ExchangeStrings::of();
    const auto icon = [](ExtraIcon which) {
        return [which](QPainter& p, const QRectF& box, const QColor& c) { paintExtraIcon(p, which, box, c); };
    };
    // The flow is a plain function pointer, so the three coroutines must keep one signature. The
    // name must be a string literal, because the click handler keeps the bare pointer after this
    // function returns.
    struct ToolRow {
        const char* name;
        ExtraIcon icon;
        QString title, subtitle;
        QCoro::Task<void> (*flow)(QPointer<QWidget>, ProviderScope*);
    };
    const ToolRow rows[] = {
        {"exportIcsRow", ExtraIcon::upload, x.exportIcsTitle(), x.exportIcsSubtitle(), &exportCalendar},
        {"exportMdRow", ExtraIcon::file, x.exportMdTitle(), x.exportMdSubtitle(), &exportMarkdown},
        {"importIcsRow", ExtraIcon::download, x.importIcsTitle(), x.importIcsSubtitle(), &importCalendar},
    };
    ProviderScope* scopePtr = &scope;
    QPointer<QWidget> self(screen);
    for (const ToolRow& tool : rows) {
        auto* row = new ListRow(screen);
        row->setObjectName(QLatin1String(tool.name));
        row->setLeadingIcon(icon(tool.icon));
        row->setTitle(tool.title);
        row->setSubtitle(tool.subtitle);
        // The rows array ends with this function, so the handler copies what it needs from it.
        // With the screen as context, the connection ends when the screen is destroyed.
        const auto flow = tool.flow;
        QObject::connect(row, &QAbstractButton::clicked, screen, [self, scopePtr, flow, name = tool.name] {
            runDetached(flow(self, scopePtr), name);
        });
        // If the layout already sits on a widget, adding the row makes it that widget's child, so
        // it is deleted along with the section it is in.
        into->addWidget(row);
    }
}

// Asks for the range, then the file, and only then reads the days. Cancelling either dialog ends
// the flow without a message.
QCoro::Task<void> exportCalendar(QPointer<QWidget> screen, ProviderScope* scope) {
    if (!screen) co_return;
    const ExchangeStrings x = ExchangeStrings::of();
    const AppStrings s = AppStrings::of();
    const auto range = askRange(screen);
    if (!range || !screen) co_return;
    const NotebookProfile notebook = scope->settings().state().activeProfile();
    const auto path = askPath(screen, QStringLiteral("saveIcsDialog"), x.saveIcsTitle(), QStringLiteral("iCalendar (*.ics)"),
                              QFileDialog::AcceptSave, QFileDialog::AnyFile, proposedName(notebook.label, ".ics"));
    if (!path || !screen) co_return;
    try {
        // The last argument is fixed to false here, where exportMarkdown() passes the user's
        // holiday setting.
        auto reading = scope->notebookData().storedDays(range->from, range->to, false);
        const QList<DayPage> days = co_await std::move(reading);
        // If the screen went away during the read, the flow ends before anything is written.
        if (!screen) co_return;
        const ExportFiles::CalendarCounts result =
            ExportFiles::writeCalendar(*path, days, s.searchCategoryPrivate(), s.searchCategoryBusiness());
        MessageBar::showMessage(screen, x.icsExported(result.events, result.todos, result.journals, result.skippedUntimed));
    } catch (const std::exception& e) {
        // Failures of the read and of the write both arrive here. The throw may come out of the
        // wait, so the screen is tested once more.
        if (screen) MessageBar::showMessage(screen, s.exportFailed(errorText(e)));
    }
}

QCoro::Task<void> exportMarkdown(QPointer<QWidget> screen, ProviderScope* scope) {
    if (!screen) co_return;
    const ExchangeStrings x = ExchangeStrings::of();
    const AppStrings s = AppStrings::of();
    const auto range = askRange(screen);
    if (!range || !screen) co_return;
    bool folder = false;
    {
        // Gone before the first wait: a dialog owned by the screen must not outlive it.
        QMessageBox how(QMessageBox::Question, x.exportMdTitle(), x.exportMdSubtitle(), QMessageBox::Cancel, screen);
        how.setObjectName(QStringLiteral("mdLayoutChoice"));
        QPushButton* oneFile = how.addButton(x.mdOneFile(), QMessageBox::AcceptRole);
        oneFile->setObjectName(QStringLiteral("mdOneFile"));
        QPushButton* perDay = how.addButton(x.mdFilePerDay(), QMessageBox::AcceptRole);
        perDay->setObjectName(QStringLiteral("mdFilePerDay"));
        how.button(QMessageBox::Cancel)->setText(s.cancel());
        how.exec();
        // Both export buttons have the same role, so the clicked button itself is compared. Cancel
        // or Esc matches neither and ends the flow.
        if (!screen || (how.clickedButton() != oneFile && how.clickedButton() != perDay)) co_return;
        folder = how.clickedButton() == perDay;
    }
    // Copied before the wait, so the holiday flag and the sections written belong to the same
    // moment even if a setting changes during the read.
    const SettingsState settings = scope->settings().state();
    const NotebookProfile notebook = settings.activeProfile();
    // For one file per day the path is a directory and no name is proposed; the folder flag tells
    // writeMarkdown() which kind it gets.
    const auto path = folder ? askPath(screen, QStringLiteral("mdFolderDialog"), x.chooseFolderTitle(), QString(),
                                       QFileDialog::AcceptOpen, QFileDialog::Directory)
                             : askPath(screen, QStringLiteral("saveMdDialog"), x.saveMdTitle(), QStringLiteral("Markdown (*.md)"),
                                       QFileDialog::AcceptSave, QFileDialog::AnyFile, proposedName(notebook.label, ".md"));
    if (!path || !screen) co_return;
    const ExportFiles::MarkdownTexts texts{.formatDate = [s](QDate d) { return s.formatDate(d); },
                                           .timelineHeading = s.printTimeline(),
                                           .todoHeading = s.printTodo(),
                                           .notesHeading = s.printNotes(),
                                           .allDay = x.allDay()};
    try {
        auto reading = scope->notebookData().storedDays(range->from, range->to, settings.showJapaneseHolidays);
        const QList<DayPage> days = co_await std::move(reading);
        if (!screen) co_return;
        const int written = ExportFiles::writeMarkdown(*path, folder, days, notebook.activeSections, texts);
        MessageBar::showMessage(screen, x.mdExported(written));
    } catch (const std::exception& e) {
        if (screen) MessageBar::showMessage(screen, s.exportFailed(errorText(e)));
    }
}

QCoro::Task<void> importCalendar(QPointer<QWidget> screen, ProviderScope* scope) {
    if (!screen) co_return;
    const ExchangeStrings x = ExchangeStrings::of();
    const AppStrings s = AppStrings::of();
    const auto path = askPath(screen, QStringLiteral("openIcsDialog"), x.openIcsTitle(), QStringLiteral("iCalendar (*.ics *.ical *.ifb)"),
                              QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    if (!path || !screen) co_return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBar::showMessage(screen, s.importFailed(file.errorString()));
        co_return;
    }
    const QByteArray bytes = file.readAll();
    // Read once and used for both planning and applying, so a changed default can't make the
    // import differ from its preview.
    const CategoryType category = scope->settings().state().defaultCategory;
    // Declared outside the try block because the preview and the second step need it. A failure
    // while planning is reported as an unreadable calendar, a later one as a failed import.
    CalendarImportPlan plan;
    try {
        auto planning = scope->notebookData().planCalendarImport(bytes, category);
        plan = co_await std::move(planning);
    } catch (const std::exception& e) {
        if (screen) MessageBar::showMessage(screen, x.notACalendar(errorText(e)));
        co_return;
    }
    if (!screen) co_return;

    QList<CalendarImportPreview::Day> days;
    for (auto it = plan.cardsByDay.cbegin(); it != plan.cardsByDay.cend(); ++it) {
        CalendarImportPreview::Day day{s.formatDate(QDate::fromString(it.key(), Qt::ISODate)), {}};
        for (const TimelineEntry& card : it.value()) {
            // An all-day card is known by grid row 0 with midnight at both ends. A card from 00:00
            // to 01:00 fails the test and shows its times.
            const bool allDay = card.gridY == 0 && clock(*card.start) == u"00:00" && clock(*card.end) == u"00:00";
            const QString when = allDay ? x.allDay() : clock(*card.start) + u'–' + clock(*card.end);
            day.cards << when + u' ' + (card.title.isEmpty() ? x.untitled() : card.title);
        }
        days.append(day);
    }
    QStringList leftOut;
    for (const CalendarImportPlan::Skipped& skipped : plan.skipped) {
        QString line = (skipped.title.isEmpty() ? x.untitled() : skipped.title);
        if (!skipped.dayKey.isEmpty()) line += QStringLiteral(" (") + skipped.dayKey + u')';
        // Three skips under one entry give "Title (day) ×3 — reason"; a count of 1 is not written.
        if (skipped.count > 1) line += QStringLiteral(" ×%1").arg(skipped.count);
        leftOut << line + QStringLiteral(" — ") + x.skipReason(int(skipped.reason));
    }
    {
        CalendarImportPreview preview(days, leftOut, screen);
        // Declining returns before importCalendar() is called. The block also destroys the preview
        // before the next wait.
        if (preview.exec() != QDialog::Accepted || !screen) co_return;
    }

    try {
        auto applying = scope->notebookData().importCalendar(plan, category);
        const int added = co_await std::move(applying);
        if (!screen) co_return;
        int skipped = 0;
        // One entry can stand for several items: counts of 3 and 1 make two lines in the preview
        // but 4 in the message.
        for (const auto& item : plan.skipped) skipped += item.count;
        MessageBar::showMessage(screen, x.icsImported(added, int(plan.cardsByDay.size()), skipped));
        // The shown page is read again, so that it holds the added cards, and they go up.
        const QString shown = scope->day().state().currentDay.date;
        // Changing to the day already shown is what makes it load again. If the state holds no
        // valid day key, today is opened instead.
        auto moving = scope->day().changeDate(isDayKey(shown) ? dayKeyToDate(shown) : DateTime::nowLocal());
        co_await std::move(moving);
        if (!screen) co_return;
        auto syncing = scope->day().syncNow();
        co_await std::move(syncing);
    } catch (const std::exception& e) {
        if (screen) MessageBar::showMessage(screen, s.importFailed(errorText(e)));
    }
}
