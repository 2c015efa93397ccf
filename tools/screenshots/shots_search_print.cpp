// The search screen with results, and a printed day sheet (the PDF rendered with pdftoppm).

#include "day_fixture.h"
#include "l10n/app_strings.h"
#include "main/my_app.h"
#include "print/print_texts_of.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/search_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "search/search_screen.h"
#include "services/print/pdf_export_service.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "shot_registry.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes two kinds of picture: the search screen with its results, and a single day printed on
// paper. `searchShot` drives the real window as a user would, by clicking the header button,
// filling the box and submitting, then polls the search state until results are there.
// `printedShot` needs neither context nor window; it goes from page data to a PDF, through
// pdftoppm to a PNG, and loads that.
QImage searchShot(AppLanguage language) {
    ShotContext c;
    c.day();  // the notebook's database is open from here on
    QList<DayPage> pages = makeTenYears(QStringLiteral("2024-01-01"), 3, 400);
    // The planted text is the one typed into the search box below, so change both together. It
    // must be planted before the pages are saved.
    plantNeedle(pages, QStringLiteral("読書会"), 9);
    for (const DayPage& p : pages) waitForTask(c.fixture().scope().database().saveDayCache(p));
    c.useLanguage(language);
    MyApp& window = c.window();
    window.show();
    ShotContext::settle(200);
    auto* screen = qobject_cast<DayScreen*>(window.homePage());
    qobject_cast<QAbstractButton*>(screen->headerAction(DayScreen::HeaderAction::search))->click();
    ShotContext::settle(100);
    // The search screen is looked up only now, after the click has had time to take effect.
    auto* search = window.findChild<SearchScreen*>();
    search->searchBox()->setText(QStringLiteral("読書会"));
    search->submit();
    // Both conditions are needed: an empty result also covers the moment before loading has begun.
    // The loop gives up after 100 rounds, about two seconds.
    for (int i = 0; i < 100 && (c.fixture().scope().search().state().isLoading ||
                                c.fixture().scope().search().state().results.isEmpty());
         ++i) {
        ShotContext::settle(20);
    }
    return c.grabWindow();
}

// A full day on a holiday, printed on A5 with the binding on the left.
QImage printedShot(bool landscape) {
    DayPage page = makeRealisticPage(QStringLiteral("2025-05-05"), 11);
    const DayPage more = makeRealisticPage(QStringLiteral("2025-05-05"), 12);
    page.timelineEntries += more.timelineEntries;
    page.todos += more.todos.mid(0, 3);
    page.todos[1].done = true;
    // One card loses its start time, so the sheet also covers a card without one.
    page.timelineEntries[2].start.reset();
    page.holidayName = QStringLiteral("こどもの日");
    NotebookProfile notebook;
    notebook.label = QStringLiteral("仕事");
    notebook.colorHex = QStringLiteral("#2B5B84");
    const SheetFonts fonts(QString::fromLatin1(PdfExportService::kFontFamily));
    const QSizeF size = PdfExportService::pageSizeInPoints(
        QPageSize(QPageSize::A5), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QByteArray pdf = PdfExportService::generateDayPdf(fonts, page, PrintMarginMode::left, size, notebook,
                                                            printTextsOf(AppStrings{true}));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("day.pdf")));
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    // Only page 1 is rendered, and `-singlefile` leaves the page number out of the name, so the
    // output is exactly the "day.png" loaded below.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                                                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                   QStringLiteral("1"), QStringLiteral("-singlefile"), file.fileName(),
                                                   dir.filePath(QStringLiteral("day"))});
    // The image is read into memory before the temporary directory goes away; if the PNG is
    // missing, it is null.
    return QImage(dir.filePath(QStringLiteral("day.png")));
}

}  // namespace

REGISTER_SHOT("search_results_ja", [] { return searchShot(AppLanguage::ja); });
REGISTER_SHOT("search_results_en", [] { return searchShot(AppLanguage::en); });
REGISTER_SHOT("print_day_a5_portrait", [] { return printedShot(false); });
REGISTER_SHOT("print_day_a5_landscape", [] { return printedShot(true); });
