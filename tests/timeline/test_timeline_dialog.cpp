/*
 * Opens the card dialog by taps, drags and Ctrl+N on a real timeline view, fills in its fields and
 * checks the resulting cards, the messages shown and the addresses sent to the browser. A Rig
 * holds the fixture, its day controller and the view, and its helpers turn grid cells into mouse
 * positions. Rows are half hours, so row 20 is 10:00 and the 48 rows end at midnight. Saving
 * changes the day's list at once, while dialogs and sheets may vanish only later through the event
 * loop, so tests wait for them to go before looking for the next one.
 */
#include "kit/bottom_sheet.h"
#include "kit/confirm_dialog.h"
#include "kit/icon_button.h"
#include "kit/message_bar.h"
#include "kit/segmented_choice.h"
#include "kit/switch_button.h"
#include "l10n/app_strings.h"
#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/tasks/task_wait.h"
#include "timeline/calendar_preset_picker.h"
#include "timeline/sticky_color_swatch.h"
#include "timeline/time_picker_dialog.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_entry_dialog.h"
#include "timeline/timeline_view.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

// Lets a GridPlacement be a column of the data table of slotClickOffersItsHalfHour().
Q_DECLARE_METATYPE(GridPlacement)

// Records the addresses handed to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Has to be a slot, because QDesktopServices finds the handler method by its name through the
    // meta-object.
    void open(const QUrl& url) { urls << url; }
};

// The card dialog through the timeline section: creating, editing, deleting and handing a
// card to the web calendar, on the real day controller and settings of a local notebook.
class TestTimelineDialog : public QObject {
    Q_OBJECT

    struct Rig {
        // Member order is construction order: the day and the view both come from the fixture, and
        // the view is destroyed before it.
        ScopeFixture fixture;
        // A reference is enough here, since no test in this class restarts the fixture.
        DayNotifier& day;
        TimelineView view;

        explicit Rig(const QList<NotebookProfile>& notebooks = {})
            : fixture(notebooks), day(fixture.bootedDay()), view(fixture.scope()) {
            view.resize(700, view.height());
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
        TimelineCanvas* canvas() { return view.canvas(); }
        // Null when no dialog is open, which tests use to see that it has closed.
        TimelineEntryDialog* dialog() { return view.openDialog(); }
        SettingsNotifier& settings() { return fixture.scope().settings(); }
        // Clicks 5 pixels inside the cell. The column width follows the view's width and is asked
        // from the canvas, while a row is 28 pixels high: row 20 gives y = 20 * 28 + 5 = 565.
        void clickCell(int column, int row) {
            const qreal c = canvas()->geometry().columnWidth();
            QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(int(column * c + 5), row * 28 + 5));
        }
        // The default place covers columns 0 and 1 in rows 10 to 13, so clickCell(0, 11) hits the
        // card. Its id is derived from the title, which lets tests select card "a" as "id-a".
        TimelineEntry add(const QString& title, GridPlacement p = {0, 10, 2, 4}) {
            TimelineEntry e;
            e.id = QStringLiteral("id-") + title;
            e.title = title;
            e.gridX = p.x;
            e.gridY = p.y;
            e.gridWidth = p.width;
            e.gridHeight = p.height;
            waitForTask(day.addTimelineEntry(e));
            return e;
        }
        const QList<TimelineEntry>& entries() const { return day.state().currentDay.timelineEntries; }
        // Called at the end of tests that change cards, so that no write is still under way when
        // the fixture is destroyed.
        void settle() { QTRY_COMPARE(day.pendingWork(), 0); }
    };

    static NotebookProfile protectedNotebook() {
        auto n = ScopeFixture::localNotebook(QStringLiteral("kept"), QStringLiteral("kept_db"));
        n.isDeleteProtected = true;
        return n;
    }

private Q_SLOTS:
    void newCardFromATap() {
        Rig r;
        r.clickCell(1, 20);
        // A QPointer turns null when the dialog is deleted, so the wait below can tell that it is
        // really gone.
        QPointer<TimelineEntryDialog> d = r.dialog();
        QVERIFY(d);
        QVERIFY(!d->deleteButton());
        // The tapped row already offers its time, row 20 being 10:00, although the time switch is
        // still off.
        QCOMPARE(d->form().startTime, QTime(10, 0));
        QVERIFY(!d->timeSwitch()->isChecked());
        // A blank title keeps the dialog open and stores nothing.
        d->titleField()->setText(QStringLiteral("   "));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(r.entries().size(), 0);

        // The spaces around title and note are there to be trimmed on saving.
        d->titleField()->setText(QStringLiteral(" 打ち合わせ "));
        d->noteField()->setPlainText(QStringLiteral("  資料  "));
        QTest::mouseClick(d->swatches()[3], Qt::LeftButton);
        QVERIFY(d->swatches()[3]->isChosen());
        QVERIFY(!d->swatches()[0]->isChosen());
        d->categoryChoice()->segment(1)->click();
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!d);
        QCOMPARE(r.entries().size(), 1);
        const TimelineEntry& e = r.entries()[0];
        QCOMPARE(e.title, QStringLiteral("打ち合わせ"));
        QCOMPARE(e.note, QStringLiteral("資料"));
        QCOMPARE(e.color, QStringLiteral("#FCE4EC"));
        QCOMPARE(e.category, CategoryType::business);
        // A tap gives the default size of two columns by four rows, with the tapped cell as its
        // top left corner.
        QCOMPARE((GridPlacement{e.gridX, e.gridY, e.gridWidth, e.gridHeight}), (GridPlacement{1, 20, 2, 4}));
        // The offered 10:00 is not stored, because the time switch was never turned on.
        QVERIFY(!e.start);
        QVERIFY(!QUuid::fromString(e.id).isNull());
        r.settle();
    }

    // Title and note count characters, not UTF-16 units: 70 and 600 emoji or rare kanji fit.
    void limitsCountCharacters() {
        Rig r;
        r.clickCell(0, 10);
        QPointer<TimelineEntryDialog> d = r.dialog();
        QVERIFY(d);
        // An input method commits a whole string in one event, so the limit has to cut inside a
        // single insertion and not just refuse further keys.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("😀").repeated(71));
        QCoreApplication::sendEvent(d->titleField(), &commit);
        // Each emoji takes two UTF-16 units, so the 70 that stay are 140 units long; a limit
        // counted in units would have kept only 35.
        QCOMPARE(d->titleField()->text(), QStringLiteral("😀").repeated(70));
        QCOMPARE(d->titleCounter()->text(), QStringLiteral("70/70"));
        // This kanji lies outside the basic plane and takes two units as well. Here the text is
        // set by the program, not typed, and is still cut to 600.
        d->noteField()->setPlainText(QStringLiteral("𠮷").repeated(601));
        QCOMPARE(d->noteField()->toPlainText(), QStringLiteral("𠮷").repeated(600));
        QCOMPARE(d->noteCounter()->text(), QStringLiteral("600/600"));
        d->reject();
    }

    void timesPlaceANewCard() {
        Rig r;
        // Row 3 would place the card at 1:30; the start chosen below has to override it.
        r.clickCell(0, 3);
        TimelineEntryDialog* d = r.dialog();
        QVERIFY(d);
        d->timeSwitch()->click();
        QVERIFY(d->startButton()->isVisible());
        // There is nothing to clear until an end is set.
        QVERIFY(!d->clearEndButton()->isVisible());
        // The pickers: start 9:40, end 10:10.
        d->pickStartTime();
        auto* picker = d->findChild<TimePickerDialog*>();
        QVERIFY(picker);
        picker->editor()->setTime(QTime(9, 40));
        QTest::mouseClick(picker->okButton(), Qt::LeftButton);
        QCOMPARE(d->form().startTime, QTime(9, 40));
        // Only the ending is compared, because the word before the time depends on the language.
        QVERIFY(d->startButton()->text().endsWith(QStringLiteral(" 09:40")));
        // A dismissed picker changes nothing.
        d->pickEndTime();
        // The first picker may still exist while it waits to be deleted, so the search is repeated
        // until it finds one that is visible.
        QTRY_VERIFY((picker = d->findChild<TimePickerDialog*>()) && picker->isVisible());
        QCOMPARE(picker->editor()->time(), QTime(9, 40));  // opens at the start without an end
        picker->editor()->setTime(QTime(11, 0));
        picker->reject();
        QVERIFY(!d->form().endTime);
        d->setEndTime(QTime(10, 10));
        QVERIFY(d->clearEndButton()->isVisible());
        QVERIFY(d->endButton()->text().endsWith(QStringLiteral(" 10:10")));
        d->titleField()->setText(QStringLiteral("Standup"));
        d->save();
        QCOMPARE(r.entries().size(), 1);
        const TimelineEntry& e = r.entries()[0];
        // Touched half hours count in full: 9:40 lies in row 19 and 10:10 reaches into row 20,
        // which makes rows 19 and 20, a height of 2.
        QCOMPARE((GridPlacement{e.gridX, e.gridY, e.gridWidth, e.gridHeight}), (GridPlacement{0, 19, 2, 2}));
        // The card is drawn from 9:30, but the stored start keeps its exact minute.
        QCOMPARE(e.start->toLocal().fields().minute, 40);
        r.settle();
    }

    void editDeleteAndProtection() {
        Rig r;
        r.add(QStringLiteral("a"));
        // Added last, so it lies in front until the tap on the other card; its columns 2 and 3
        // keep it clear of that tap.
        r.add(QStringLiteral("b"), {2, 0, 2, 2});
        r.clickCell(0, 11);
        QPointer<TimelineEntryDialog> d = r.dialog();
        QVERIFY(d);
        QCOMPARE(r.entries().last().title, QStringLiteral("a"));  // brought to the front on the tap
        QCOMPARE(d->titleField()->text(), QStringLiteral("a"));
        // A start set in the dialog moves the card there, its columns and height kept.
        d->timeSwitch()->click();
        d->setStartTime(QTime(20, 0));
        d->titleField()->setText(QStringLiteral("a2"));
        d->save();
        QCOMPARE(r.entries().last().title, QStringLiteral("a2"));
        const TimelineEntry& moved = r.entries().last();
        // 20:00 is row 40. The height stays at 4 rows because no end was set.
        QCOMPARE((GridPlacement{moved.gridX, moved.gridY, moved.gridWidth, moved.gridHeight}), (GridPlacement{0, 40, 2, 4}));

        // Delete asks first; Cancel keeps both the card and the dialog.
        r.clickCell(0, 41);
        d = r.dialog();
        QVERIFY(d && d->deleteButton());
        QTest::mouseClick(d->deleteButton(), Qt::LeftButton);
        ConfirmDialog* confirm = d->findChild<ConfirmDialog*>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(r.entries().size(), 2);
        // The cancelled question has to be gone first, or the next search could return it instead
        // of the new one.
        QTRY_VERIFY(!d->findChild<ConfirmDialog*>());
        QTest::mouseClick(d->deleteButton(), Qt::LeftButton);
        confirm = d->findChild<ConfirmDialog*>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // Confirming closes the dialog as well, since the card it was editing no longer exists.
        QTRY_VERIFY(!d);
        QCOMPARE(r.entries().size(), 1);
        QCOMPARE(r.entries()[0].title, QStringLiteral("b"));
        r.settle();
    }

    void deleteProtectedNotebookHasNoDelete() {
        Rig r({protectedNotebook()});
        r.add(QStringLiteral("a"));
        r.clickCell(0, 11);
        QVERIFY(r.dialog());
        QVERIFY(!r.dialog()->deleteButton());
        r.dialog()->reject();
        // The Delete key asks nothing there either.
        r.canvas()->setSelectedId(QStringLiteral("id-a"));
        r.canvas()->setFocus();
        QTest::keyClick(r.canvas(), Qt::Key_Delete);
        QVERIFY(!r.view.findChild<ConfirmDialog*>());
        QCOMPARE(r.entries().size(), 1);
        r.settle();
    }

    void deleteKeyAsksFirst() {
        Rig r;
        r.add(QStringLiteral("a"));
        r.canvas()->setSelectedId(QStringLiteral("id-a"));
        r.canvas()->setFocus();
        QTest::keyClick(r.canvas(), Qt::Key_Delete);
        // Looked up under the view, because with the key there is no card dialog to own the
        // question.
        ConfirmDialog* confirm = r.view.findChild<ConfirmDialog*>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QCOMPARE(r.entries().size(), 0);
        r.settle();
    }

    void lockedCard() {
        Rig r;
        TimelineEntry e = r.add(QStringLiteral("x"));
        // Only the note is encrypted here; one such field locks the whole card, its readable title
        // included.
        e.note = QStringLiteral("enc:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        waitForTask(r.day.updateTimelineEntry(e));
        r.clickCell(0, 11);
        TimelineEntryDialog* d = r.dialog();
        QVERIFY(d);
        QVERIFY(d->titleField()->isReadOnly());
        QVERIFY(d->titleField()->text().startsWith(QStringLiteral("🔒")));
        QVERIFY(d->swatches().isEmpty());
        // These buttons are not created at all, so the accessors return null; a close button takes
        // their place.
        QVERIFY(!d->sendButton() && !d->saveButton() && !d->deleteButton());
        QVERIFY(!d->categoryChoice()->isEnabled());
        QVERIFY(d->closeButton());
        // Called directly, because without the buttons a user could not reach them: both methods
        // have to refuse a locked card themselves.
        d->save();
        d->sendToCalendar();
        QCOMPARE(r.entries()[0], e);
        QTest::mouseClick(d->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!r.dialog());
        r.settle();
    }

    void handOffToTheWebCalendar() {
        Rig r;
        UrlCatcher catcher;
        // The handler holds for the whole process, so it is removed again further down; until then
        // https addresses land in the catcher.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        r.clickCell(0, 20);
        TimelineEntryDialog* d = r.dialog();
        QVERIFY(d);
        QVERIFY(d->sendButton()->isHidden());  // follows the setting while open
        waitForTask(r.settings().setGoogleCalendarEnabled(true));
        // isHidden() asks whether the button itself was hidden, whatever the state of the windows
        // around it.
        QVERIFY(!d->sendButton()->isHidden());

        // A blank title only tells the user.
        d->sendToCalendar();
        QVERIFY(MessageBar::current(d));
        QVERIFY(catcher.urls.isEmpty());

        d->titleField()->setText(QStringLiteral("Lunch & talk"));
        d->sendToCalendar();  // no presets: the default calendar
        QCOMPARE(catcher.urls.size(), 1);
        // The address wants the date without dashes: 2025-01-31 becomes 20250131.
        const QString day = QString(r.day.state().currentDay.date).remove(QLatin1Char('-'));
        // The ampersand in the title has to be encoded, or it would end the text parameter early.
        // With the time switched off the start is the bare date, so the encoded slash follows the
        // eight digits directly.
        QVERIFY(catcher.urls[0].toString(QUrl::FullyEncoded)
                    .startsWith(QStringLiteral("https://calendar.google.com/calendar/render?action=TEMPLATE"
                                               "&text=Lunch+%26+talk&dates=") + day + QStringLiteral("%2F")));
        QVERIFY(!catcher.urls[0].toString().contains(QStringLiteral("src=")));

        waitForTask(r.settings().addGoogleCalendarPreset({QStringLiteral("p1"), QStringLiteral("Team"),
                                                          QStringLiteral("team@example.org")}));
        d->sendToCalendar();  // one preset: it is the target
        // The preset's calendar id goes into the src parameter with its @ encoded as %40.
        QVERIFY(catcher.urls.last().toString(QUrl::FullyEncoded).endsWith(QStringLiteral("&src=team%40example.org")));

        waitForTask(r.settings().addGoogleCalendarPreset({QStringLiteral("p2"), QStringLiteral("Home"),
                                                          QStringLiteral("home@example.org")}));
        // Two presets: the sheet asks; dismissing it sends nothing.
        d->sendToCalendar();
        BottomSheet* sheet = BottomSheet::openSheet(d);
        QVERIFY(sheet);
        sheet->dismiss();
        // Still the two sent before: one without a preset and one with a single preset.
        QCOMPARE(catcher.urls.size(), 2);
        QTRY_VERIFY(!BottomSheet::openSheet(d));
        // Choosing the default calendar sends without a target; a preset with its id.
        d->sendToCalendar();
        sheet = BottomSheet::openSheet(d);
        QVERIFY(sheet);
        auto buttons = sheet->content()->findChildren<QPushButton*>();
        // One button for the default calendar, followed by the two presets in the order they were
        // added, so index 2 is the second preset.
        QCOMPARE(buttons.size(), 3);
        buttons[0]->click();
        QTRY_COMPARE(catcher.urls.size(), 3);
        QVERIFY(!catcher.urls.last().toString().contains(QStringLiteral("src=")));
        // Waiting for the old sheet to go makes sure that the next openSheet() finds the new one.
        QTRY_VERIFY(!BottomSheet::openSheet(d));
        d->sendToCalendar();
        sheet = BottomSheet::openSheet(d);
        sheet->content()->findChildren<QPushButton*>()[2]->click();
        QTRY_COMPARE(catcher.urls.size(), 4);
        QVERIFY(catcher.urls.last().toString(QUrl::FullyEncoded).endsWith(QStringLiteral("&src=home%40example.org")));
        QVERIFY(d->isVisible());  // sending never closes the dialog
        // Sending hands the form to the browser and stores no card.
        QCOMPARE(r.entries().size(), 0);
        // From here on the system's own way of opening a page is used, which the last part relies
        // on.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

        // Without a browser the dialog says that nothing was sent, and stays as it was.
        MessageBar::hideCurrent(d);
        // Back to one preset, so that sending goes straight to the browser and no sheet asks
        // first.
        waitForTask(r.settings().deleteGoogleCalendarPreset(QStringLiteral("p2")));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");  // no program that opens a web page
        d->sendToCalendar();
        // Put back directly after the call, because the variable belongs to the whole process and
        // later tests need it.
        qputenv("PATH", path);
        QTRY_VERIFY(MessageBar::current(d));
        QCOMPARE(MessageBar::current(d)->text(), AppStrings::of().noBrowserForCalendar());
        QVERIFY(d->isVisible());
        QCOMPARE(d->titleField()->text(), QStringLiteral("Lunch & talk"));
        r.settle();
    }

    void controlNewOpensANewCard() {
        Rig r;
        // A shortcut only fires in the active window.
        r.view.activateWindow();
        QTest::keySequence(&r.view, QKeySequence(Qt::CTRL | Qt::Key_N));
        QTRY_VERIFY(r.dialog());
        QVERIFY(r.dialog()->windowTitle().size() > 0);
        r.dialog()->reject();
    }

    // A click on an empty slot offers that slot's half hour; with the time switched on the
    // card lies at it (the last half hour is the exception: a card is an hour high at least).
    void slotClickOffersItsHalfHour_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QTime>("offered");
        QTest::addColumn<GridPlacement>("placed");
        // A width of 2 and a height of 4 rows are the defaults: from row 21 the card reaches to
        // row 24.
        QTest::newRow("10:30") << 0 << 21 << QTime(10, 30) << GridPlacement{0, 21, 2, 4};
        QTest::newRow("midnight") << 1 << 0 << QTime(0, 0) << GridPlacement{1, 0, 2, 4};
        // Two columns do not fit from column 3 of 4, so the card moves left to column 2. Below row
        // 45 only 48 - 45 = 3 rows are left, which cuts the height to 3.
        QTest::newRow("right column, 22:30") << 3 << 45 << QTime(22, 30) << GridPlacement{2, 45, 2, 3};
        // Only one row is left at row 47, less than the minimum of two, so the card moves up to
        // row 46.
        QTest::newRow("23:30") << 2 << 47 << QTime(23, 30) << GridPlacement{2, 46, 2, 2};
    }
    void slotClickOffersItsHalfHour() {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QTime, offered);
        QFETCH(GridPlacement, placed);
        Rig r;
        r.clickCell(column, row);
        QPointer<TimelineEntryDialog> d = r.dialog();
        QVERIFY(d);
        QCOMPARE(d->form().startTime, offered);
        d->timeSwitch()->click();
        QVERIFY(d->startButton()->text().endsWith(offered.toString(QStringLiteral("HH:mm"))));
        d->titleField()->setText(QStringLiteral("slot"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!d);
        QCOMPARE(r.entries().size(), 1);
        const TimelineEntry& e = r.entries()[0];
        QCOMPARE((GridPlacement{e.gridX, e.gridY, e.gridWidth, e.gridHeight}), placed);
        const QDate day = calendarDateOfKey(r.day.state().currentDay.date);
        // The start is the offered time even where the card had to move up: at 23:30 it lies from
        // 23:00 but still starts at 23:30.
        QCOMPARE(*e.start, DateTime::local(day.year(), day.month(), day.day(), offered.hour(), offered.minute()));
        r.settle();
    }

    void endNotAfterStartIsRefusedWithAMessage() {
        Rig r;
        r.clickCell(0, 20);
        QPointer<TimelineEntryDialog> d = r.dialog();
        QVERIFY(d);
        d->timeSwitch()->click();
        d->titleField()->setText(QStringLiteral("Backwards"));
        d->setStartTime(QTime(15, 0));
        // One end before the start and one equal to it: both are refused, as a card must not have
        // zero length.
        for (const QTime end : {QTime(9, 0), QTime(15, 0)}) {
            d->setEndTime(end);
            // Without this the second pass could find the message left by the first.
            MessageBar::hideCurrent(d);
            QTest::mouseClick(d->saveButton(), Qt::LeftButton);
            QVERIFY(d->isVisible());
            QCOMPARE(r.entries().size(), 0);
            MessageBar* bar = MessageBar::current(d);
            QVERIFY(bar);
            QCOMPARE(bar->text(), AppStrings::of(QLocale()).cardEndNotAfterStart());
        }
        // An end of 00:00 is the day's end: after any start.
        d->setEndTime(QTime(0, 0));
        // Shown as 24:00, so that the end does not read like the beginning of the same day.
        QVERIFY(d->endButton()->text().endsWith(QStringLiteral(" 24:00")));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!d);
        QCOMPARE(r.entries().size(), 1);
        const TimelineEntry& e = r.entries()[0];
        // 15:00 is row 30, and from there to the end of the day are 48 - 30 = 18 rows.
        QCOMPARE((GridPlacement{e.gridX, e.gridY, e.gridWidth, e.gridHeight}), (GridPlacement{0, 30, 2, 18}));
        // Midnight at the end of the day is stored as 00:00 of the following date, which keeps the
        // end after the start.
        const QDate next = calendarDateOfKey(r.day.state().currentDay.date).addDays(1);
        QCOMPARE(*e.end, DateTime::local(next.year(), next.month(), next.day(), 0, 0));
        r.settle();
    }

    // Dragging over empty cells asks for a card over them, its times those of the rows.
    void dragOverEmptyCellsMakesACardOfThatRange() {
        Rig r;
        const qreal c = r.canvas()->geometry().columnWidth();
        const QPoint from(int(1 * c + 10), 20 * 28 + 5);
        const QPoint to(int(2 * c + 10), 23 * 28 + 20);
        QTest::mousePress(r.canvas(), Qt::LeftButton, {}, from);
        // 40 pixels lower is y = 605, which lies in row 21 (588 to 615), so the range is two rows
        // of one column.
        QTest::mouseMove(r.canvas(), from + QPoint(0, 40));
        QCOMPARE(r.canvas()->pendingRange(), (std::optional<GridPlacement>(GridPlacement{1, 20, 1, 2})));
        QTest::mouseMove(r.canvas(), to);
        // Both end cells belong to the range: columns 1 and 2, rows 20 to 23.
        QCOMPARE(r.canvas()->pendingRange(), (std::optional<GridPlacement>(GridPlacement{1, 20, 2, 4})));
        QVERIFY(!r.dialog());
        QTest::mouseRelease(r.canvas(), Qt::LeftButton, {}, to);
        QVERIFY(!r.canvas()->pendingRange());
        QPointer<TimelineEntryDialog> d = r.dialog();
        QVERIFY(d);
        QVERIFY(d->timeSwitch()->isChecked());
        QCOMPARE(d->form().startTime, QTime(10, 0));
        // The end is the lower edge of the last row: row 23 begins at 11:30 and ends at 12:00.
        QCOMPARE(d->form().endTime, QTime(12, 0));
        d->titleField()->setText(QStringLiteral("Workshop"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!d);
        QCOMPARE(r.entries().size(), 1);
        const TimelineEntry& e = r.entries()[0];
        QCOMPARE((GridPlacement{e.gridX, e.gridY, e.gridWidth, e.gridHeight}), (GridPlacement{1, 20, 2, 4}));
        const QDate day = calendarDateOfKey(r.day.state().currentDay.date);
        QCOMPARE(*e.start, DateTime::local(day.year(), day.month(), day.day(), 10, 0));
        QCOMPARE(*e.end, DateTime::local(day.year(), day.month(), day.day(), 12, 0));

        // Dragging upwards over one column to the last row gives a card of one column that
        // ends at midnight.
        const QPoint low(int(3 * c + 10), 47 * 28 + 5);
        // Pressed in row 47 and released three rows higher in row 44: the range is put in order,
        // so it starts at 22:00 although the drag began at its lower end.
        QTest::mousePress(r.canvas(), Qt::LeftButton, {}, low);
        QTest::mouseMove(r.canvas(), low - QPoint(0, 3 * 28));
        QTest::mouseRelease(r.canvas(), Qt::LeftButton, {}, low - QPoint(0, 3 * 28));
        d = r.dialog();
        QVERIFY(d);
        QCOMPARE(d->form().startTime, QTime(22, 0));
        // 00:00 here means the end of the day, as in the test of refused ends.
        QCOMPARE(d->form().endTime, QTime(0, 0));
        d->titleField()->setText(QStringLiteral("Late"));
        d->save();
        QTRY_VERIFY(!d);
        const TimelineEntry& late = r.entries().last();
        // A dragged card keeps the width that was drawn, even a single column, whereas a tap would
        // have given two columns and moved it left.
        QCOMPARE((GridPlacement{late.gridX, late.gridY, late.gridWidth, late.gridHeight}), (GridPlacement{3, 44, 1, 4}));
        r.settle();
    }

    // In English too the dialog's times are 24-hour.
    void englishTimesAre24Hour() {
        // A default-constructed QLocale captures the current default, which is put back at the
        // end.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // A guard, because a failed check returns from the function early. It is declared before
        // the Rig, so the view is gone when the locale changes back.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        Rig r;
        // Row 29 is 14:30, an afternoon time that a 12-hour format would show differently.
        r.clickCell(0, 29);
        TimelineEntryDialog* d = r.dialog();
        QVERIFY(d);
        d->timeSwitch()->click();
        QCOMPARE(d->startButton()->text(), QStringLiteral("Start 14:30"));
        QCOMPARE(d->endButton()->text(), QStringLiteral("End (optional)"));
        d->setEndTime(QTime(17, 0));
        QCOMPARE(d->endButton()->text(), QStringLiteral("End 17:00"));
        d->reject();
    }
};

QTEST_MAIN(TestTimelineDialog)
#include "test_timeline_dialog.moc"
