/*
 * Exercises the shared widgets in a real, shown window, using simulated mouse and key events and
 * reading back geometry, focus, signals and pixels. init builds a fresh 900 by 600 window for each
 * test and cleanup destroys it together with the child widgets still in it, so tests share no
 * widgets; the text scale is global and is put back to 1.0 both times. Checks written with QTRY
 * run the event loop until an animation, a delayed click or a deferred deletion has finished,
 * while plain checks demand the effect at once. Widgets that delete themselves are held in
 * QPointer, which turns null when they go.
 */
#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "kit/message_bar.h"
#include "kit/pill.h"
#include "kit/scaled_font.h"
#include "kit/segmented_choice.h"
#include "kit/switch_button.h"
#include "l10n/app_fonts.h"
#include "services/tasks/task_wait.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Tells every widget of a window that the text size changed, as the root window does.
void announceFontChange(QWidget* window) {
    // findChildren descends through all levels but leaves out the window itself, so that is put in
    // front. sendEvent delivers immediately, which lets a test read new fonts and size hints on
    // the next line. Setting the text scale must come first, since the widgets read it while
    // handling the event.
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all) {
        QEvent change(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(w, &change);
    }
}

// A sheet holding a text field and two buttons; "pick" closes it with 42.
BottomSheet* makeSheet(QWidget* window) {
    // The window owns the sheet, while the content has no parent until setContent takes it. The
    // field is added first, and the tests rely on it getting the focus when the sheet opens. The
    // object names are how tests find the controls again, and the sheet is the connection's
    // context, so the connection ends with it.
    auto* sheet = new BottomSheet(window);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("field"));
    auto* pick = new QPushButton(QStringLiteral("pick"), content);
    pick->setObjectName(QStringLiteral("pick"));
    auto* other = new QPushButton(QStringLiteral("other"), content);
    other->setObjectName(QStringLiteral("other"));
    column->addWidget(field);
    column->addWidget(pick);
    column->addWidget(other);
    QObject::connect(pick, &QPushButton::clicked, sheet, [sheet] { sheet->done(42); });
    sheet->setContent(content);
    return sheet;
}

}  // namespace

// The shared widget kit: icon button, pill, switch, segmented choice, bottom sheet, message
// bar, and text that follows the text-size setting.
class TestWidgetKit : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;

private Q_SLOTS:
    void init() {
        AppFonts::setTextScale(1.0);
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 600);
        auto* behind = new QPushButton(QStringLiteral("behind"), window_.get());
        behind->setObjectName(QStringLiteral("behind"));
        window_->show();
        // Focus, grabs and animations depend on the window really being on screen, so a test does
        // not start before that.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // The window may already be gone, as after the test that destroys it under an open sheet;
    // resetting an empty pointer does nothing.
    void cleanup() {
        window_.reset();
        AppFonts::setTextScale(1.0);
    }

    void iconButtonLabelIsTooltipAndAccessibleName() {
        // Lives on the stack although the window is its parent. That works because it is destroyed
        // at the end of the test, before cleanup deletes the window, and a destroyed child takes
        // itself off its parent's list.
        IconButton button(AppIcon::search, QStringLiteral("Search"), window_.get());
        button.show();
        QCOMPARE(button.toolTip(), QStringLiteral("Search"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Search"));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Search"));
        QCOMPARE(face->role(), QAccessible::Button);
        button.setLabel(QStringLiteral("検索"));
        QCOMPARE(button.toolTip(), button.accessibleName());
    }

    void iconButtonReactsToMouseAndKeysButNotWhileBusy() {
        IconButton button(AppIcon::sync, QStringLiteral("Refresh"), window_.get());
        button.show();
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        button.setFocus();
        QTest::keyClick(&button, Qt::Key_Return);
        // The click from Return may arrive after keyClick has returned, so it is waited for. Space
        // clicks when the key is released, and keyClick sends both press and release, so the count
        // is 3 right away.
        QTRY_COMPARE(clicks.count(), 2);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(clicks.count(), 3);

        // Busy disables the button, so the click is swallowed and the count stays at 3; ending the
        // busy state must enable it again. The size hint stays the fixed diameter.
        button.setBusy(true);
        QVERIFY(!button.isEnabled());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 3);
        button.setBusy(false);
        QVERIFY(button.isEnabled());
        QCOMPARE(button.sizeHint(), QSize(IconButton::kDiameter, IconButton::kDiameter));
    }

    void pillIsStaticUnlessClickableAndGrowsWithTextSize() {
        Pill pill(QStringLiteral("Today"), window_.get());
        pill.setTextStyle(10, QFont::ExtraBold);
        pill.show();
        QSignalSpy clicks(&pill, &QAbstractButton::clicked);
        // While it is not clickable, mouse events pass through to whatever lies beneath and Tab
        // skips it.
        QVERIFY(pill.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(pill.focusPolicy(), Qt::NoFocus);
        // Screen readers read it, and hear no button that would do nothing.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&pill);
        const QString press = QAccessibleActionInterface::pressAction();
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Today"));
        QVERIFY(!accessible->actionInterface()->actionNames().contains(press));

        // The accessible object fetched earlier is asked again below, so its role must follow the
        // current state instead of being fixed at creation. A key, the mouse and the accessibility
        // press action each add one click, and the last one may arrive late, hence the wait.
        pill.setClickable(true);
        pill.setFocus();
        QTest::keyClick(&pill, Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);
        QTest::mouseClick(&pill, Qt::LeftButton);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(accessible->role(), QAccessible::Button);
        accessible->actionInterface()->doAction(press);
        QTRY_COMPARE(clicks.count(), 3);

        // Measured at scale 1.0 before the change. Without the announcement the pill would not be
        // told that the text size is different.
        const QSize small = pill.sizeHint();
        AppFonts::setTextScale(1.3);
        announceFontChange(window_.get());
        QVERIFY2(pill.sizeHint().width() > small.width(), "the pill's text follows the text size");
        QVERIFY(pill.sizeHint().height() > small.height());
    }

    void scaledFontFollowsTheTextSize() {
        auto* label = new QLabel(QStringLiteral("メモ"), window_.get());
        setScaledFont(label, 15, QFont::DemiBold);
        QCOMPARE(label->font().pointSizeF(), AppFonts::pointSize(15));
        QCOMPARE(label->font().weight(), QFont::DemiBold);
        // Sizes are design pixels times 0.75 times the scale: 15 gives 11.25 points at 1.0 and
        // 12.9375 at 1.15. The later call with 10 gives 8.625 at once, with no further
        // announcement.
        AppFonts::setTextScale(1.15);
        announceFontChange(window_.get());
        QCOMPARE(label->font().pointSizeF(), 15 * 0.75 * 1.15);
        setScaledFont(label, 10);  // a second call replaces, not adds, the size
        QCOMPARE(label->font().pointSizeF(), 10 * 0.75 * 1.15);
    }

    void switchFlipsByMouseAndKeysAndSlides() {
        auto* toggle = new SwitchButton(window_.get());
        toggle->setChecked(true);  // not yet visible: the thumb jumps
        QCOMPARE(toggle->thumbPosition(), 1.0);
        toggle->show();
        // Created after the first setChecked, so that change is not counted. Starting from on, the
        // mouse turns it off, Space on, Return off and Return on again: four signals, ending
        // checked. The checked state changes at once, while the thumb slides and has to be waited
        // for.
        QSignalSpy toggled(toggle, &QAbstractButton::toggled);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QTRY_COMPARE(toggle->thumbPosition(), 0.0);
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Space);
        QTest::keyClick(toggle, Qt::Key_Return);
        QTest::keyClick(toggle, Qt::Key_Return);
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggled.count(), 4);
        QTRY_COMPARE(toggle->thumbPosition(), 1.0);
    }

    void segmentedChoiceReportsUserChoicesOnly() {
        auto* choice = new SegmentedChoice(window_.get());
        choice->addOption(QStringLiteral("small"), QStringLiteral("S"));
        choice->addOption(QStringLiteral("medium"), QStringLiteral("M"));
        choice->addOption(QStringLiteral("large"), QStringLiteral("L"));
        choice->resize(300, 40);
        choice->show();
        QSignalSpy changes(choice, &SegmentedChoice::valueChanged);

        // Setting the value from code moves the selection without a signal. A settings page can
        // thus load a stored value without saving it straight back.
        choice->setCurrentValue(QStringLiteral("medium"));
        QCOMPARE(choice->currentIndex(), 1);
        QCOMPARE(changes.count(), 0);

        QTest::mouseClick(choice->segment(2), Qt::LeftButton);
        QCOMPARE(choice->currentValue(), QVariant(QStringLiteral("large")));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.last().at(0), QVariant(QStringLiteral("large")));
        QVERIFY(!choice->segment(0)->isChecked());
        QVERIFY(!choice->segment(1)->isChecked());

        // Keyboard: arrows move among the segments, Space chooses.
        choice->segment(2)->setFocus();
        // Left moves the focus from segment 2 to segment 1. The key after it goes to the widget
        // that really has the focus, so a choice of "medium" shows that the movement worked.
        QTest::keyClick(choice->segment(2), Qt::Key_Left);
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused, choice->segment(1));
        QTest::keyClick(focused, Qt::Key_Space);
        QCOMPARE(choice->currentIndex(), 1);
        QCOMPARE(changes.last().at(0), QVariant(QStringLiteral("medium")));

        // A value that matches no option clears the selection instead of keeping the old one: the
        // index becomes -1 and the current value an invalid QVariant.
        choice->setCurrentValue(QStringLiteral("unknown"));
        QCOMPARE(choice->currentIndex(), -1);
        QVERIFY(!choice->currentValue().isValid());
    }

    // An invalid QVariant stands for a sheet closed without a choice, in which case result() has
    // to be empty. Only the first row ends with a value.
    void sheetClosesWithAResultOrNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("choice") << "pick" << QVariant(42);
        QTest::newRow("click outside") << "outside" << QVariant();
        QTest::newRow("Esc in a field") << "escape" << QVariant();
        QTest::newRow("long drag down") << "drag" << QVariant();
    }
    void sheetClosesWithAResultOrNothing() {
        QFETCH(QString, how);
        QFETCH(QVariant, expected);
        auto* behind = new QLineEdit(window_.get());  // where the user was before the sheet
        behind->show();
        behind->setFocus();
        // The sheet deletes itself after closing, so a raw pointer would dangle by the end; the
        // QPointer turns null and lets the test see the deletion.
        QPointer<BottomSheet> sheet = makeSheet(window_.get());
        QSignalSpy finished(sheet.data(), &BottomSheet::finished);
        sheet->open();
        QVERIFY(sheet->isOpen());
        QCOMPARE(BottomSheet::openSheet(window_.get()), sheet.data());
        // Rises at the bottom, centred, within its width limit.
        QTRY_COMPARE(sheet->panelGeometry().bottom(), window_->height() - 1);
        QCOMPARE(sheet->panelGeometry().width(), BottomSheet::kDefaultMaxWidth);
        // QRect edges are inclusive, which explains the -1 here and in the bottom check. A centred
        // panel of width 480 in 900 runs from 210 to 689, and (210 + 689) / 2 is cut to 449, that
        // is 900 / 2 - 1.
        QCOMPARE(sheet->panelGeometry().center().x(), window_->width() / 2 - 1);
        // Focus starts inside.
        QCOMPARE(QApplication::focusWidget(), sheet->findChild<QLineEdit*>(QStringLiteral("field")));

        if (how == QLatin1String("pick")) {
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("pick")), Qt::LeftButton);
        } else if (how == QLatin1String("outside")) {
            // The sheet widget covers the whole window, so its top left corner is backdrop,
            // outside the panel.
            QTest::mouseClick(sheet.data(), Qt::LeftButton, {}, QPoint(10, 10));
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // The press lands on the handle at the panel's top. Positions are relative to the
            // panel, which follows the pointer: the first move takes it 52 down (60 - 8), the
            // second another 142 (150 - 8), far enough to close on release.
            QWidget* panel = sheet->panel();
            QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, 8));
            QTest::mouseMove(panel, QPoint(panel->width() / 2, 60));
            QTest::mouseMove(panel, QPoint(panel->width() / 2, 150));
            QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, 150));
        }
        QCOMPARE(finished.count(), 1);
        // The result is read while the object still exists. Deletion waits for the event loop,
        // which the QTRY check further down runs.
        QCOMPARE(sheet->result().has_value(), expected.isValid());
        if (expected.isValid()) QCOMPARE(*sheet->result(), expected);
        QVERIFY(!BottomSheet::openSheet(window_.get()));
        QCOMPARE(QApplication::focusWidget(), behind);  // the focus goes back where it was
        QTRY_VERIFY(sheet.isNull());  // deletes itself
        delete behind;
    }

    void sheetShortDragSlidesBackAndBackdropBlocksTheWindow() {
        QPointer<BottomSheet> sheet = makeSheet(window_.get());
        sheet->open();
        QTRY_COMPARE(sheet->panelGeometry().bottom(), window_->height() - 1);
        // Taken once the opening slide has ended, as it is the position the panel must return to
        // after the short drag.
        const QRect rest = sheet->panelGeometry();
        QWidget* panel = sheet->panel();
        QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(20, 8));
        // Positions are the panel's own, and the panel follows the pointer down: 12, then 20.
        QTest::mouseMove(panel, QPoint(20, 20));
        QTest::mouseMove(panel, QPoint(20, 16));
        QVERIFY(sheet->panelGeometry().top() > rest.top());
        // The panel followed the pointer: the pointer is 8 below its top again.
        QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(20, 8));
        QVERIFY(sheet->isOpen());
        QTRY_COMPARE(sheet->panelGeometry(), rest);

        // The backdrop covers the window: the button behind it is not under the mouse.
        auto* behind = window_->findChild<QPushButton*>(QStringLiteral("behind"));
        // The button was never laid out, so it sits in the window's top left corner, clear of the
        // panel. childAt returning the sheet itself shows that the sheet is also the backdrop and
        // takes the clicks there.
        QCOMPARE(window_->childAt(behind->geometry().center()), static_cast<QWidget*>(sheet.data()));
        sheet->dismiss();
    }

    void sheetPanelGeometry() {
        // Centred, within the width and height limits, bottom on the window's bottom edge,
        // never taller than the window.
        QCOMPARE(BottomSheet::panelRect({800, 600}, 480, 0.9, 2000), QRect(160, 60, 480, 540));
        // A maximum width of 0 means no limit, so the panel takes all 800. Content of 100 gives a
        // height of 122, so 22 is added to it, and the top is 600 - 122 = 478.
        QCOMPARE(BottomSheet::panelRect({800, 600}, 0, 0.9, 100), QRect(0, 478, 800, 122));
        // Both limits exceed the window here, 640 against 300 and 1.5 times 200 against 200, so
        // the window's own size wins.
        QCOMPARE(BottomSheet::panelRect({300, 200}, 640, 1.5, 900), QRect(0, 0, 300, 200));
        // The last argument moves the panel down without resizing it: 478 + 50 = 528, leaving its
        // lower part below the window's edge.
        QCOMPARE(BottomSheet::panelRect({800, 600}, 480, 0.9, 100, 50), QRect(160, 528, 480, 122));
        // The outline covers the whole body and its bottom corners; only the top corners
        // are rounded off.
        const QPainterPath shape = BottomSheet::panelShape({480, 400}, 20);
        // The points near the bottom, such as (2, 398), would fall outside if those corners were
        // rounded too. At the top, (1, 1) is about 27 from the corner's centre at (20, 20), beyond
        // the radius of 20.
        for (QPointF inside : {QPointF(240, 200), QPointF(2, 30), QPointF(2, 398), QPointF(478, 398),
                               QPointF(240, 2), QPointF(478, 200)})
            QVERIFY2(shape.contains(inside), qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
        for (QPointF outside : {QPointF(1, 1), QPointF(479, 1)}) QVERIFY(!shape.contains(outside));
    }

    void sheetBodyIsOpaqueAndTallContentScrolls() {
        auto* sheet = new BottomSheet(window_.get());
        const QColor panelColor(10, 200, 30);
        sheet->setPanelColor(panelColor);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* first = new QPushButton(QStringLiteral("first"), content);
        auto* last = new QPushButton(QStringLiteral("last"), content);
        column->addWidget(first);
        // This gap alone is taller than the window, so the panel stops at its height limit, 0.9 of
        // 600 = 540, and the last button can be reached by scrolling alone.
        column->addSpacing(1500);
        column->addWidget(last);
        sheet->setContent(content);
        sheet->open();
        QTRY_COMPARE(sheet->panelGeometry().bottom(), window_->height() - 1);
        const QRect panel = sheet->panelGeometry();
        QVERIFY(panel.top() >= 0);
        QCOMPARE(panel.height(), int(window_->height() * 0.9));

        // The body below the handle strip is the panel's colour, not the dimmed window.
        const QImage shot = window_->grab().toImage();
        for (QPoint at : {QPoint(panel.center().x(), panel.top() + 300), QPoint(panel.left() + 4, panel.bottom() - 4),
                          QPoint(panel.right() - 40, panel.top() + BottomSheet::kHandleArea + 40)})
            QCOMPARE(shot.pixelColor(at), panelColor);
        // Outside the rounded top corner the backdrop shows.
        QVERIFY(shot.pixelColor(panel.topLeft() + QPoint(1, 1)) != panelColor);

        // The last control is below the panel at first; Tab to it scrolls it into view.
        const auto placeOf = [&](QWidget* w) { return QRect(w->mapTo(window_.get(), QPoint(0, 0)), w->size()); };
        // placeOf gives window coordinates, which match the panel's because the sheet fills the
        // window. The button lies beyond the 1500 gap, so it starts outside; after Tab the scroll
        // may take a moment, so its arrival is waited for.
        QVERIFY(!panel.contains(placeOf(last)));
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), last);
        QTRY_VERIFY(panel.contains(placeOf(last)));
        QVERIFY(sheet->scrollArea()->verticalScrollBar()->value() > 0);
        sheet->dismiss();
    }

    void sheetKeepsTabInsideAndReplacesAnOpenSheet() {
        QPointer<BottomSheet> first = makeSheet(window_.get());
        first->open();
        auto* field = first->findChild<QLineEdit*>(QStringLiteral("field"));
        auto* other = first->findChild<QPushButton*>(QStringLiteral("other"));
        QCOMPARE(QApplication::focusWidget(), field);
        // The first Tab goes from the field to "pick", the second to "other". From there Tab must
        // return to the field and Backtab must go the other way round, both without leaving the
        // sheet.
        QTest::keyClick(field, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), other);
        QTest::keyClick(other, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);  // wraps, never reaches "behind"
        QTest::keyClick(field, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), other);

        // One window has one open sheet: opening the second finishes the first at once, before
        // open returns, and openSheet then names the new one.
        QSignalSpy firstDone(first.data(), &BottomSheet::finished);
        QPointer<BottomSheet> second = makeSheet(window_.get());
        second->open();
        QCOMPARE(firstDone.count(), 1);
        QCOMPARE(BottomSheet::openSheet(window_.get()), second.data());
        second->dismiss();
    }

    void sheetCanBeAwaited() {
        BottomSheet* sheet = makeSheet(window_.get());
        // waitForTask runs the event loop, so the closing call has to be queued before the wait
        // begins. The sheet is the timer's context, so the call is dropped if the sheet goes
        // first.
        QTimer::singleShot(20, sheet, [sheet] { sheet->done(QStringLiteral("chosen")); });
        const std::optional<QVariant> result = waitForTask(sheet->show());
        QVERIFY(result.has_value());
        QCOMPARE(*result, QVariant(QStringLiteral("chosen")));

        BottomSheet* closedWithWindow = makeSheet(window_.get());
        // Destroying the window takes the sheet with it while it is still awaited. The wait must
        // then end with an empty result instead of hanging. The context is the test object, which
        // outlives the window.
        QTimer::singleShot(20, this, [this] { window_.reset(); });
        QVERIFY(!waitForTask(closedWithWindow->show()).has_value());
    }

    void messageBarClosesByItselfUnlessSticky() {
        // The bar closes after 60 ms, so the checks on the shown bar follow directly, without
        // waiting in between. A bar that closes by itself has no close button.
        QPointer<MessageBar> bar = MessageBar::showMessage(window_.get(), QStringLiteral("Saved"), {.durationMs = 60});
        QVERIFY(bar->isVisible());
        QCOMPARE(MessageBar::current(window_.get()), bar.data());
        QVERIFY(!bar->closeButton());
        // At the bottom of the window, centred.
        QVERIFY(bar->geometry().bottom() < window_->height());
        QVERIFY(bar->geometry().bottom() > window_->height() - 40);
        QCOMPARE(bar->geometry().center().x(), window_->width() / 2 - 1);
        QTRY_VERIFY(bar.isNull());

        QPointer<MessageBar> sticky = MessageBar::showMessage(window_.get(), QStringLiteral("Error"),
                                                              {.sticky = true, .durationMs = 60});
        // Well past the 60 ms given above, which shows that sticky overrides the duration. After
        // the click on the close button, current() is empty at once, while the object itself
        // disappears a little later.
        QTest::qWait(150);
        QVERIFY(!sticky.isNull());
        QVERIFY(sticky->closeButton());
        QCOMPARE(sticky->closeButton()->toolTip(), sticky->closeButton()->accessibleName());
        QTest::mouseClick(sticky->closeButton(), Qt::LeftButton);
        QVERIFY(!MessageBar::current(window_.get()));
        QTRY_VERIFY(sticky.isNull());
    }

    void messageBarReplacesTheShownOneAndRunsItsAction() {
        int runs = 0;
        MessageBar* first = MessageBar::showMessage(window_.get(), QStringLiteral("one"), {.sticky = true});
        // The spy must be attached before the second message, because showing that one closes the
        // first immediately. The replaced bar remains a child of the window until its deferred
        // deletion, so the number of bars is waited for.
        QSignalSpy firstClosed(first, &MessageBar::closed);
        MessageBar* second = MessageBar::showMessage(
            window_.get(), QStringLiteral("two"),
            {.sticky = true, .actionLabel = QStringLiteral("Open"), .action = [&runs] { ++runs; }});
        QCOMPARE(firstClosed.count(), 1);
        QCOMPARE(MessageBar::current(window_.get()), second);
        QTRY_COMPARE(window_->findChildren<MessageBar*>().size(), 1);
        QCOMPARE(second->text(), QStringLiteral("two"));

        // Clicking the action runs the callback once and also closes the bar, although it is
        // sticky.
        QTest::mouseClick(second->actionButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(!MessageBar::current(window_.get()));
    }
};

// Widgets need a full QApplication, which this macro creates, and so a display or an offscreen
// platform to run on.
QTEST_MAIN(TestWidgetKit)
#include "test_widget_kit.moc"
