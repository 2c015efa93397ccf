// The keyboard on the day screen, through the real window: every stop shows that it has the
// focus, deleting a to-do keeps the focus in the list, F1 lists the shortcuts, tooltips name
// their keys.

#include "day/date_bar.h"
#include "day/strike_through_text.h"
#include "day/todo_list_view.h"
#include "day/todo_row.h"
#include "kit/app_shortcuts.h"
#include "kit/bottom_sheet.h"
#include "kit/confirm_dialog.h"
#include "kit/icon_button.h"
#include "kit/shortcut_sheet.h"
#include "l10n/app_strings.h"
#include "main/app_runner.h"
#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "services/tasks/task_wait.h"
#include "settings/settings_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QtTest>

// Lets AppLanguage be stored in a QVariant, as a column of the test data table further down.
Q_DECLARE_METATYPE(AppLanguage)

namespace {

// Finds the first visible top-level window of the given type. A null result means none is shown
// yet, which lets callers poll it; hidden dialogs that still exist are passed over.
template <typename Dialog>
Dialog* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

// Text for failure messages: class, object name and accessible name, so that a failing widget can
// be found.
QString describe(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() + u' ' + w->accessibleName();
}

}  // namespace

class TestKeyboardComforts : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopeFixture> fixture_;
    // The window works on the fixture's scope, so cleanup destroys it before the fixture.
    std::unique_ptr<MyApp> window_;

    // Looked up on each call; null if the home page is not a day screen, which init rules out
    // before the tests use it.
    DayScreen* screen() const { return qobject_cast<DayScreen*>(window_->homePage()); }
    DayNotifier& day() const { return fixture_->scope().day(); }
    TodoListView* todos() const { return screen()->findChild<TodoListView*>(); }
    // Searches the current rows by text and returns null once the to-do is gone, which the delete
    // test waits for. The texts set up in init differ, so the first match is the right one.
    TodoRow* todoRow(const QString& text) const {
        for (TodoRow* r : todos()->rows()) {
            if (r->item().text == text) return r;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { registerAppFonts(); }
    void init() {
        fixture_ = std::make_unique<ScopeFixture>(
            QList<NotebookProfile>{ScopeFixture::localNotebook(QStringLiteral("a"), QStringLiteral("keys"))});
        // Set before the window is built, because the tooltip test compares English texts.
        waitForTask(fixture_->scope().settings().updateAppLanguage(AppLanguage::en));
        fixture_->bootedDay();
        // The delete test relies on these three and their order: it removes the second, then the
        // third, and expects one to remain.
        for (const char* text : {"first", "second", "third"}) {
            waitForTask(day().addTodo(QString::fromLatin1(text), CategoryType::private_));
        }
        TimelineEntry card;
        card.id = QStringLiteral("c1");
        card.title = QStringLiteral("meeting");
        waitForTask(day().addTimelineEntry(card));
        window_ = std::make_unique<MyApp>(fixture_->scope());
        window_->resize(1280, 900);
        window_->show();
        // Keyboard focus belongs to the active window, so the focus checks would fail before this
        // point is reached.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QVERIFY(screen());
        QTRY_COMPARE(todos()->rows().size(), 3);
    }
    void cleanup() {
        window_.reset();
        fixture_.reset();
    }

    // Every control the keyboard reaches on the day page, the week view and the settings page
    // has a name for assistive technology, in both languages.
    void everyStopHasAName_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("Japanese") << QStringLiteral("ja");
        QTest::newRow("English") << QStringLiteral("en");
    }
    void everyStopHasAName() {
        QFETCH(QString, language);
        waitForTask(fixture_->scope().settings().updateAppLanguage(language == QLatin1String("ja") ? AppLanguage::ja
                                                                                                  : AppLanguage::en));
        const auto unnamed = [](QWidget* root) {
            QStringList out;
            for (QWidget* w : root->findChildren<QWidget*>()) {
                // A widget with a focus proxy passes the focus on, so the proxy is the stop that
                // needs the name. Hidden widgets are left out, which is why the check is repeated
                // for each view.
                if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
                // A name set by hand is enough, and so is one Qt derives, such as the text of a
                // push button.
                if (w->accessibleName().isEmpty() && !QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).size()) {
                    out << describe(w);
                }
            }
            return out;
        };
        QCOMPARE(unnamed(window_.get()), QStringList());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(), Qt::Key_2, Qt::ControlModifier);
        // The shortcut acts through the settings, so the test waits for the stored choice before
        // it looks at the widgets of the new view.
        QTRY_VERIFY(fixture_->scope().settings().state().weekView);
        QCOMPARE(unnamed(window_.get()), QStringList());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(), Qt::Key_1, Qt::ControlModifier);
        QTRY_VERIFY(!fixture_->scope().settings().state().weekView);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(window_->findChild<SettingsScreen*>() && window_->findChild<SettingsScreen*>()->isVisible());
        QCOMPARE(unnamed(window_->findChild<SettingsScreen*>()), QStringList());
    }

    // Each control Tab reaches looks different with the focus than without it.
    void everyStopShowsItsFocus() {
        QList<QWidget*> stops;
        for (QWidget* w : screen()->findChildren<QWidget*>()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) stops << w;
        }
        // Guards the loop below: with few or no stops found, it would pass without having checked
        // much.
        QVERIFY(stops.size() >= 10);
        QVERIFY(stops.contains(todoRow(QStringLiteral("first"))->textView()));
        QWidget* elsewhere = new QWidget(screen());  // holds the focus while a stop is drawn without it
        elsewhere->setFocusPolicy(Qt::StrongFocus);
        // One pixel in the corner covers next to nothing. The widget is created after the stops
        // were collected, so it is not tested as one of them.
        elsewhere->setGeometry(0, 0, 1, 1);
        elsewhere->show();
        for (QWidget* w : stops) {
            elsewhere->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(!w->hasFocus());
            // grab() draws the widget with its children, so the sign of focus has to appear inside
            // the widget's own area to count.
            const QImage without = w->grab().toImage();
            // The focus is given as if by Tab, since a control may draw its mark for the keyboard
            // alone.
            w->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(w->hasFocus());
            QVERIFY2(w->grab().toImage() != without, qPrintable(describe(w)));
        }
    }

    // Deleting by keyboard hands the focus to the next to-do, or to the add field after the
    // last one, not back to the top of the window.
    void deletingATodoKeepsTheFocusInTheList() {
        struct Step {
            const char* remove;
            const char* next;  // nullptr: the add field
        };
        // The steps build on each other. Removing "second" leaves "third" after it, which takes
        // the focus; "third" is then the last row, so removing it sends the focus to the add
        // field.
        for (const Step step : {Step{"second", "third"}, Step{"third", nullptr}}) {
            QWidget* text = todoRow(QString::fromLatin1(step.remove))->textView();
            text->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(text->hasFocus());
            QTest::keyClick(text, Qt::Key_Delete);
            ConfirmDialog* ask = nullptr;
            // The dialog must open without blocking inside the key press, or keyClick would not
            // return to this line. The doubled parentheses mark the assignment as intended.
            QTRY_VERIFY((ask = openDialog<ConfirmDialog>()));
            ask->confirmButton()->click();
            QTRY_VERIFY(!todoRow(QString::fromLatin1(step.remove)));
            // Looked up after the deleted row has gone, so the expected widget is taken from the
            // list as it now stands.
            QWidget* expected =
                step.next ? todoRow(QString::fromLatin1(step.next))->textView() : static_cast<QWidget*>(todos()->addField());
            // The window gets the focus back from the dialog (the offscreen platform does not do
            // that by itself).
            window_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window_.get()));
            QTRY_COMPARE(QApplication::focusWidget(), expected);
        }
        QCOMPARE(day().state().currentDay.todos.size(), 1);
    }

    void shortcutSheetListsEveryShortcut_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("F1, English") << int(Qt::Key_F1) << int(Qt::NoModifier) << AppLanguage::en;
        QTest::newRow("Ctrl+/, Japanese") << int(Qt::Key_Slash) << int(Qt::ControlModifier) << AppLanguage::ja;
    }
    void shortcutSheetListsEveryShortcut() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(AppLanguage, language);
        waitForTask(fixture_->scope().settings().updateAppLanguage(language));
        // Sent to the window itself, so the shortcut must work without help from a particular
        // focused control.
        QTest::keyClick(window_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        BottomSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = BottomSheet::openSheet(window_.get())));
        auto* list = qobject_cast<ShortcutSheet*>(sheet->content());
        QVERIFY(list);
        const AppStrings t{language == AppLanguage::ja};
        QVERIFY(!list->findChildren<QLabel*>().isEmpty());
        QCOMPARE(list->findChildren<QLabel*>().first()->text(), t.shortcutsTitle());
        // Every shortcut the window answers to is on the list.
        const QString listed = list->keyTexts().join(QStringLiteral(" / ")) + QStringLiteral(" / ");
        const QList<QShortcut*> shortcuts = window_->findChildren<QShortcut*>();
        // Keeps the loop from passing on an empty or nearly empty list of shortcuts.
        QVERIFY(shortcuts.size() >= 10);
        for (QShortcut* s : shortcuts) {
            const QString text = s->key().toString(QKeySequence::NativeText);
            QVERIFY2(listed.contains(text + QStringLiteral(" / ")), qPrintable(text));
        }
        // The sheet takes the focus when it opens, so Escape can be sent to the close button
        // straight away.
        QVERIFY(list->closeButton()->hasFocus());
        QTest::keyClick(list->closeButton(), Qt::Key_Escape);
        QTRY_VERIFY(!BottomSheet::openSheet(window_.get()));
    }

    void tooltipsNameTheirKeys() {
        using namespace app_shortcuts;
        // False selects the English texts, matching the language set in init.
        const AppStrings t{false};
        DateBar* bar = screen()->dateBar();
        QCOMPARE(bar->previousButton()->toolTip(), QStringLiteral("Previous day (Alt+Left / Ctrl+PgUp)"));
        QCOMPARE(bar->nextButton()->toolTip(), QStringLiteral("Next day (Alt+Right / Ctrl+PgDown)"));
        QCOMPARE(screen()->headerAction(DayScreen::HeaderAction::settings)->toolTip(), QStringLiteral("Settings (Ctrl+,)"));
        QCOMPARE(screen()->headerAction(DayScreen::HeaderAction::today)->toolTip(), QStringLiteral("Today (Ctrl+T)"));
        // Screen readers hear what the tooltip shows.
        QCOMPARE(bar->previousButton()->accessibleName(), bar->previousButton()->toolTip());
        // Just the beginning is compared, because what follows the colon is not fixed text here.
        QVERIFY(bar->dateButton()->accessibleName().startsWith(t.chooseDate() + QStringLiteral(" (Ctrl+G): ")));
    }
};

// QTEST_MAIN supplies main() with a QApplication, which these widget tests need, and runs the
// private slots as tests.
QTEST_MAIN(TestKeyboardComforts)
#include "test_keyboard_comforts.moc"
