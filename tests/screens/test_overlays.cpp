// Pages and sheets laid over the day screen put it out of reach until they close: the
// keyboard cannot walk or type into it, its shortcuts do not fire, assistive technology does
// not find it; closing gives the focus back. Driven through the real window, as a new user
// would: open, then Tab along typing a letter after each step.

#include "day/notebook_chip.h"
#include "kit/bottom_sheet.h"
#include "kit/limited_text_edit.h"
#include "kit/list_row.h"
#include "kit/page_overlay.h"
#include "main/app_runner.h"
#include "main/my_app.h"
#include "print/print_margin_sheet.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "search/search_screen.h"
#include "services/tasks/task_wait.h"
#include "settings/settings_screen.h"
#include "timeline/timeline_entry_dialog.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QtTest>

namespace {

// Every object the accessibility tree reaches from the window.
void reachable(QAccessibleInterface* iface, QSet<QObject*>& out, int depth = 0) {
    // A child slot or a widget may have no interface, so null ends the branch; the depth limit of
    // 64 ends a tree that leads back into itself.
    if (!iface || depth > 64) return;
    // An element without a QObject behind it adds nothing to the set, but its children are still
    // walked.
    if (QObject* o = iface->object()) out.insert(o);
    for (int i = 0; i < iface->childCount(); ++i) reachable(iface->child(i), out, depth + 1);
}

bool treeReaches(QWidget* window, QWidget* target) {
    QSet<QObject*> objects;
    reachable(QAccessible::queryAccessibleInterface(window), objects);
    // The target counts as reached when it or a widget inside it is in the tree. isAncestorOf is
    // false for the widget itself, hence the separate comparison. Passing the whole day screen
    // therefore asks whether even one part of it can be found.
    return std::any_of(objects.cbegin(), objects.cend(), [&](QObject* o) {
        auto* w = qobject_cast<QWidget*>(o);
        return w && (w == target || target->isAncestorOf(w));
    });
}

// Sends the key where a real key press would go: to the widget with the focus, or to the active
// window when no widget has it. Aiming at a fixed widget would hide a focus that has strayed.
void keyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

}  // namespace

// init and cleanup run around each data row, so each overlay is tried on a new window with an
// empty day.
class TestOverlays : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopeFixture> fixture_;
    // Declared after fixture_, so it is also destroyed before the scope it was built on.
    std::unique_ptr<MyApp> window_;

    DayScreen* day() const { return qobject_cast<DayScreen*>(window_->homePage()); }

private Q_SLOTS:
    void initTestCase() { registerAppFonts(); }
    void init() {
        fixture_ = std::make_unique<ScopeFixture>(QList<NotebookProfile>{ScopeFixture::localNotebook("a", "overlays")});
        fixture_->bootedDay();
        window_ = std::make_unique<MyApp>(fixture_->scope());
        window_->show();
        // A widget reports hasFocus only inside the active window, so the window must be shown and
        // activated before a test sets or checks the focus.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QApplication::setActiveWindow(window_.get());
    }
    void cleanup() {
        window_.reset();
        fixture_.reset();
    }

    void everythingUnderIsOutOfReach_data() {
        QTest::addColumn<QString>("overlay");
        // The row name is also the test's data. A name the test does not know falls into its last
        // branch and fails there waiting for a sheet.
        for (const char* o : {"settings", "search", "date sheet", "notebook sheet", "print sheet", "print preview"}) {
            QTest::newRow(o) << o;
        }
    }
    void everythingUnderIsOutOfReach() {
        QFETCH(QString, overlay);
        DayNotifier& notifier = fixture_->scope().day();
        const QString shownDay = notifier.state().currentDay.date;
        auto* notes = day()->findChild<LimitedTextEdit*>(QStringLiteral("notesField"));
        auto* todo = day()->findChild<QLineEdit*>(QStringLiteral("addTodoField"));
        QVERIFY(notes && todo);
        notes->setFocus();
        QTRY_VERIFY(notes->hasFocus());
        // Shows that the tree walk does find the day screen when nothing covers it; without this
        // the later check that it finds nothing could pass for the wrong reason.
        QVERIFY(treeReaches(window_.get(), notes));

        // Open it as a user does.
        std::function<void()> close;
        QWidget* returnTo = notes;  // where the focus was when it opened
        if (overlay == u"settings" || overlay == u"search") {
            keyToFocus(overlay == u"settings" ? Qt::Key_Comma : Qt::Key_F, Qt::ControlModifier);
            QWidget* page = nullptr;
            // The assignment inside the condition is repeated on each try, so page holds the
            // overlay once it has appeared.
            QTRY_VERIFY((page = PageOverlay::top(window_.get())));
            // For "settings" both sides are true; for "search" both are false, which says only
            // that the page is not the settings screen.
            QCOMPARE(bool(qobject_cast<SettingsScreen*>(page)), overlay == u"settings");
            close = [page] { page->close(); };
        } else if (overlay == u"print preview") {
            keyToFocus(Qt::Key_P, Qt::ControlModifier);
            BottomSheet* sheet = nullptr;
            QTRY_VERIFY((sheet = BottomSheet::openSheet(window_.get())));
            // The preview comes second: Ctrl+P opens the margin sheet, and a click on its first
            // row leads to the dialog.
            QTest::mouseClick(qobject_cast<PrintMarginPickerSheet*>(sheet->content())->rows()[0], Qt::LeftButton);
            QPrintPreviewDialog* preview = nullptr;
            QTRY_VERIFY((preview = window_->findChild<QPrintPreviewDialog*>()) && preview->isVisible());
            // The dialog is a window of its own; once it is active, keyToFocus sends the following
            // keys there.
            QApplication::setActiveWindow(preview);
            close = [this, preview] {
                preview->reject();
                // The focus check after closing needs the main window active again.
                QApplication::setActiveWindow(window_.get());
            };
        } else {
            if (overlay == u"date sheet") keyToFocus(Qt::Key_G, Qt::ControlModifier);
            if (overlay == u"print sheet") keyToFocus(Qt::Key_P, Qt::ControlModifier);
            if (overlay == u"notebook sheet") {
                auto* chip = day()->findChild<NotebookChip*>();
                QTest::mouseClick(chip, Qt::LeftButton);
                // A chip that accepts click focus takes it from the notes before the sheet opens,
                // so the focus is due back at the chip; otherwise it stays with the notes.
                if (chip->focusPolicy() & Qt::ClickFocus) returnTo = chip;
            }
            BottomSheet* sheet = nullptr;
            QTRY_VERIFY((sheet = BottomSheet::openSheet(window_.get())));
            close = [sheet] { sheet->dismiss(); };
        }

        // The keyboard walks and types only on top.
        for (int i = 0; i < 30; ++i) {
            // No focus at all is accepted too. The letter typed after each Tab leaves a trace if a
            // key slips through to a field, which the empty text checks after closing would show.
            keyToFocus(Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(!focused || !day()->isAncestorOf(focused), qPrintable(QStringLiteral("Tab %1 reached %2")
                                                                          .arg(i + 1)
                                                                          .arg(focused->objectName())));
            keyToFocus(Qt::Key_X);
        }
        // The day screen's shortcuts and its timeline's do not fire under it.
        keyToFocus(Qt::Key_N, Qt::ControlModifier);
        keyToFocus(Qt::Key_Right, Qt::AltModifier);
        // Ctrl+N would have opened this dialog and Alt+Right would have changed the date, so both
        // must be as before.
        QVERIFY(!window_->findChild<TimelineEntryDialog*>());
        QCOMPARE(notifier.state().currentDay.date, shownDay);
        // Assistive technology finds nothing of the day screen.
        QVERIFY(!treeReaches(window_.get(), day()));

        close();
        QTRY_VERIFY(returnTo->hasFocus());
        QVERIFY(day()->isVisible());
        // The fields and the notifier's page are both checked, since a stray letter could show in
        // one and not yet in the other.
        QCOMPARE(notes->toPlainText(), QString());
        QCOMPARE(todo->text(), QString());
        QCOMPARE(notifier.state().currentDay.notes, QString());
        QVERIFY(notifier.state().currentDay.todos.isEmpty());
        QVERIFY(treeReaches(window_.get(), notes));
        // Its shortcuts work again.
        QTRY_VERIFY(!BottomSheet::openSheet(window_.get()));
        // The same key that did nothing under the overlay now opens the card, which proves that
        // the earlier check used a working shortcut.
        keyToFocus(Qt::Key_N, Qt::ControlModifier);
        TimelineEntryDialog* card = nullptr;
        QTRY_VERIFY((card = window_->findChild<TimelineEntryDialog*>()) && card->isVisible());
        card->reject();
    }
};

QTEST_MAIN(TestOverlays)
#include "test_overlays.moc"
