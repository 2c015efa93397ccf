#include "day/date_bar.h"
#include "day/date_cell.h"
#include "day/journal_date_picker_sheet.h"
#include "kit/bottom_sheet.h"
#include "kit/pill.h"
#include "models/day_key.h"
#include "models/holiday_set.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The month sheet and the date bar on the real controllers and store of a local notebook:
// moving a month at a time by key, and holiday names in the interface's language.
class TestDatePickerSheet : public QObject {
    Q_OBJECT

    struct Rig {
        ScopeFixture fixture;
        DayNotifier& day = fixture.bootedDay();
        std::unique_ptr<JournalDatePickerSheet> sheet;

        void open(const QDate& date) {
            sheet = std::make_unique<JournalDatePickerSheet>(fixture.scope(), date, date);
            sheet->resize(480, 420);
            sheet->show();
            QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
            DateCell* cell = sheet->cell(dayKeyOfDate(date));
            QVERIFY(cell);
            cell->setFocus();
            QTRY_VERIFY(sheet->loadsFinished() > 0);
        }
        QString focusedKey() const {
            auto* cell = qobject_cast<DateCell*>(QApplication::focusWidget());
            return cell ? cell->look().cell.dayKey() : QString();
        }
    };

    static void inLanguage(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }

    // Page Up and Page Down keep the date in the month before or after, held to its last day.
    void pageKeysKeepTheDate_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("expected");
        const int down = Qt::Key_PageDown, up = Qt::Key_PageUp;
        QTest::newRow("31 Jan to 29 Feb of a leap year") << "2024-01-31" << QList{down} << "2024-02-29";
        QTest::newRow("31 Jan to 28 Feb") << "2023-01-31" << QList{down} << "2023-02-28";
        QTest::newRow("31 Jan to 28 Feb of 1900, no leap year") << "1900-01-31" << QList{down} << "1900-02-28";
        QTest::newRow("31 Jan to 29 Feb of 2000") << "2000-01-31" << QList{down} << "2000-02-29";
        QTest::newRow("31 Mar to 30 Apr") << "2025-03-31" << QList{down} << "2025-04-30";
        QTest::newRow("31 Mar back to 29 Feb") << "2024-03-31" << QList{up} << "2024-02-29";
        QTest::newRow("31 May back to 30 Apr") << "2025-05-31" << QList{up} << "2025-04-30";
        QTest::newRow("15 Jan back to 15 Dec") << "2025-01-15" << QList{up} << "2024-12-15";
        QTest::newRow("31 Dec to 31 Jan") << "2024-12-31" << QList{down} << "2025-01-31";
        QTest::newRow("a held day goes on from where it is") << "2024-01-31" << QList{down, down} << "2024-03-29";
        QTest::newRow("there and back") << "2024-08-17" << QList{down, down, up, up} << "2024-08-17";
        QTest::newRow("a Saturday in the last week") << "2024-11-30" << QList{up} << "2024-10-30";
    }
    void pageKeysKeepTheDate() {
        QFETCH(QString, from);
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        Rig r;
        r.open(calendarDateOfKey(from));
        QCOMPARE(r.focusedKey(), from);
        for (int key : keys) QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(r.focusedKey(), expected);
        const QDate date = calendarDateOfKey(expected);
        QCOMPARE(r.sheet->displayMonth(), QDate(date.year(), date.month(), 1));
        // Enter picks the day reached.
        QSignalSpy chosen(r.sheet.get(), &JournalDatePickerSheet::chosen);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), expected);
    }

    // A month of six weeks fits the sheet whole in a window of the default size, also when
    // the sheet came to it from a month of five weeks.
    void sixWeeksFitTheSheet_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("month");
        QTest::newRow("opened on August 2025") << "2025-08-15" << 0 << "2025-08";
        QTest::newRow("Page Down from July") << "2025-07-31" << int(Qt::Key_PageDown) << "2025-08";
        QTest::newRow("Page Up from April to March") << "2025-04-30" << int(Qt::Key_PageUp) << "2025-03";
    }
    void sixWeeksFitTheSheet() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, month);
        Rig r;
        QWidget window;
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QDate date = calendarDateOfKey(from);
        BottomSheet* sheet = JournalDatePickerSheet::open(&window, r.fixture.scope(), date, date);
        auto* picker = sheet->findChild<JournalDatePickerSheet*>();
        QVERIFY(picker);
        // The sheet has slid in before the month changes.
        QTRY_VERIFY(!sheet->isSliding());
        if (key) QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(dayKeyOfDate(picker->displayMonth()).left(7), month);
        QCOMPARE(picker->cells().size(), 42);
        // Once laid out, every cell of the six rows lies inside the window and the sheet's
        // view at its full, square size, and the sheet has nothing to scroll.
        const QRect inWindow(QPoint(0, 0), window.size());
        QWidget* viewport = sheet->scrollArea()->viewport();
        const auto whole = [&] {
            if (sheet->scrollArea()->verticalScrollBar()->maximum() != 0) return false;
            if (sheet->panel()->geometry().bottom() > inWindow.bottom()) return false;
            const QList<DateCell*> cells = picker->cells();
            // The last row lies below the first (the new cells have their places).
            if (cells.last()->y() <= cells.first()->y() + 4 * cells.first()->height()) return false;
            for (DateCell* cell : cells) {
                const QRect r(cell->mapTo(&window, QPoint(0, 0)), cell->size());
                const QRect v(cell->mapTo(viewport, QPoint(0, 0)), cell->size());
                if (!inWindow.contains(r) || !viewport->rect().contains(v) || cell->height() < cell->width()) return false;
            }
            return true;
        };
        QTRY_VERIFY(whole());
        sheet->dismiss();
    }

    // Holiday names are shown in the interface's language, in the month and on the date bar;
    // a name the program does not know is shown as it came.
    void holidayNamesFollowTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("English") << int(QLocale::English)
                                 << QStringList{"New Year's Day", "Coming of Age Day", "創立記念日"};
        QTest::newRow("Japanese") << int(QLocale::Japanese) << QStringList{"元日", "成人の日", "創立記念日"};
    }
    void holidayNamesFollowTheLanguage() {
        QFETCH(int, language);
        QFETCH(QStringList, names);
        inLanguage(QLocale::Language(language));
        Rig r;
        waitForTask(r.fixture.scope().settings().setShowJapaneseHolidays(true));
        HolidaySet stored;
        stored.insert(QStringLiteral("2025-01-01"), QStringLiteral("元日"));
        stored.insert(QStringLiteral("2025-01-13"), QStringLiteral("成人の日"));
        stored.insert(QStringLiteral("2025-01-20"), QStringLiteral("創立記念日"));
        waitForTask(r.fixture.scope().database().saveHolidays(stored));
        r.open(QDate(2025, 1, 15));
        const QStringList keys{"2025-01-01", "2025-01-13", "2025-01-20"};
        for (int i = 0; i < keys.size(); ++i) {
            DateCell* cell = r.sheet->cell(keys[i]);
            QVERIFY(cell);
            QTRY_COMPARE(cell->look().holidayName.value_or(QString()), names[i]);
            QVERIFY2(cell->accessibleName().endsWith(QStringLiteral(", ") + names[i]), qPrintable(cell->accessibleName()));
        }

        DateBar bar;
        bar.setDay({.date = QDate(2025, 1, 1), .holiday = QStringLiteral("元日")});
        auto* badge = bar.findChild<Pill*>(QStringLiteral("holidayBadge"));
        QVERIFY(badge);
        QCOMPARE(badge->text(), names[0]);
    }
};

QTEST_MAIN(TestDatePickerSheet)
#include "test_date_picker_sheet.moc"
