#include "day/date_bar.h"
#include "kit/segmented_choice.h"
#include "l10n/app_color_scheme.h"
#include "l10n/appearance.h"
#include "main/my_app.h"
#include "main/window_presenter.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "settings/settings_screen.h"
#include "timeline/timeline_canvas.h"
#include "modal_driver.h"
#include "scope_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>

#if defined(VARNEL_X11)
#include "main/x11_window_platform.h"
#endif

namespace {

bool isDarkPixel(const QColor& c) { return qGray(c.rgb()) < 64; }
bool isLightPixel(const QColor& c) { return qGray(c.rgb()) > 200; }

// What the open window shows of the appearance: the date bar's background, a free spot of
// the timeline grid, the settings screen's own background.
struct Shown {
    QColor dateBar;
    QColor grid;
    QColor settings;
};

Shown shownBy(MyApp& window, QWidget* settings) {
    auto* bar = window.findChild<DateBar*>();
    auto* canvas = window.findChild<TimelineCanvas*>();
    if (!bar || !canvas) return {};
    // Half past an hour, just left of the right edge: between the lines, under no card.
    const QImage grid = canvas->grab().toImage();
    return {bar->grab().toImage().pixelColor(2, 2), grid.pixelColor(grid.width() - 6, 56 * 3 + 14),
            settings ? settings->grab().toImage().pixelColor(settings->width() - 3, 3) : QColor()};
}

}  // namespace

// The appearance setting through the real window: the settings screen's choice, the theme
// installed at once on every open screen, "as the system" following the desktop portal on a
// private session bus, and the choice kept across a restart.
class TestAppearance : public QObject {
    Q_OBJECT

    QString busAddress_;
    qint64 busPid_ = 0;

private Q_SLOTS:
    void initTestCase() {
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--fork"),
                                                  QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        QVERIFY2(bus.waitForFinished(10000) && bus.exitCode() == 0, "dbus-daemon did not start");
        const QStringList lines = QString::fromUtf8(bus.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        busAddress_ = lines.at(0).trimmed();
        busPid_ = lines.at(1).trimmed().toLongLong();
        // The session bus the program reaches the desktop portal on is this private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.toUtf8());
    }
    void cleanupTestCase() {
        if (busPid_ > 0) ::kill(pid_t(busPid_), SIGTERM);
    }
    void cleanup() { ActiveAppearance::set(Appearance::light); }

    // The choice on the settings screen repaints the open window at once, in either direction.
    void settingSwitchesTheOpenWindowLive() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        fx.bootedDay();
        MyApp window(fx.scope());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<SettingsScreen> screen = SettingsScreen::open(fx.scope(), &window);
        auto* choice = child<SegmentedChoice>(screen, "appearanceChoice");
        QCOMPARE(choice->accessibleName(), QStringLiteral("外観"));
        QCOMPARE(choice->count(), 3);
        QCOMPARE(choice->segment(2)->text(), QStringLiteral("端末の設定に従う"));
        QCOMPARE(choice->currentValue().toInt(), int(AppAppearance::light));
        Shown shown = shownBy(window, screen);
        QVERIFY(isLightPixel(shown.dateBar) && isLightPixel(shown.grid) && isLightPixel(shown.settings));

        choice->segment(1)->click();
        QTRY_COMPARE(fx.scope().settings().state().appearance, AppAppearance::dark);
        QCOMPARE(window.appearance(), Appearance::dark);
        QCOMPARE(window.theme().scheme, AppColorScheme::dark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppColorScheme::dark().pageBackground);
        QCOMPARE(window.homePage()->palette().color(QPalette::Window), AppColorScheme::dark().pageBackground);
        QCOMPARE(window.homePage()->palette().color(QPalette::Text), AppColorScheme::dark().onSurface);
        // What views were given once (a style sheet, a picture) is given anew.
        QVERIFY(choice->styleSheet().contains(AppColorScheme::dark().onSurface.name()));
        auto* notes = window.findChild<QWidget*>(QStringLiteral("notesField"));
        QVERIFY(notes);
        QVERIFY2(notes->styleSheet().contains(AppColorScheme::dark().panel.name().mid(1)), qPrintable(notes->styleSheet()));
        shown = shownBy(window, screen);
        QCOMPARE(shown.dateBar, AppColorScheme::dark().pageBackground);
        QVERIFY2(isDarkPixel(shown.grid), qPrintable(shown.grid.name()));
        QCOMPARE(shown.settings, AppColorScheme::dark().pageBackground);

        choice->segment(0)->click();
        QTRY_COMPARE(window.appearance(), Appearance::light);
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppColorScheme::light().pageBackground);
        QVERIFY(choice->styleSheet().contains(AppColorScheme::light().onSurface.name()));
        shown = shownBy(window, screen);
        QCOMPARE(shown.dateBar, AppColorScheme::light().pageBackground);
        QVERIFY2(isLightPixel(shown.grid), qPrintable(shown.grid.name()));
        QCOMPARE(shown.settings, AppColorScheme::light().pageBackground);
    }

    // "As the system" takes the desktop portal's colour scheme, now and at each change; the
    // other two choices do not follow it.
    void asTheSystemFollowsTheDesktop() {
#if !defined(VARNEL_X11) || !defined(VARNEL_FAKE_PORTAL)
        QSKIP("the desktop portal is read on X11 desktops only");
#else
        QProcess portal;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
        portal.setProcessEnvironment(env);
        portal.start(QStringLiteral(VARNEL_FAKE_PORTAL), {QStringLiteral("1")});  // prefers dark
        QVERIFY(portal.waitForStarted());
        QByteArray said;
        QTRY_VERIFY2((said += portal.readAllStandardOutput()).contains("READY"),
                     portal.readAllStandardError().constData());

        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        fx.bootedDay();
        QCoro::waitFor(fx.scope().settings().setAppearance(AppAppearance::system));
        MyApp window(fx.scope());
        X11WindowPlatform platform;
        WindowPresenter presenter(window, platform);
        window.followDesktopColours(presenter);
        QCOMPARE(window.appearance(), Appearance::light);  // unknown until the portal answers
        QSignalSpy ready(&presenter, &WindowPresenter::firstFrameReady);
        presenter.present();
        QVERIFY(ready.wait());
        QTRY_COMPARE(window.appearance(), Appearance::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppColorScheme::dark().pageBackground);
        QTRY_VERIFY(isDarkPixel(shownBy(window, nullptr).grid));

        portal.write("2\n");  // the desktop turns light
        QTRY_COMPARE(window.appearance(), Appearance::light);
        QTRY_VERIFY(isLightPixel(shownBy(window, nullptr).grid));
        portal.write("1\n");
        QTRY_COMPARE(window.appearance(), Appearance::dark);

        QCoro::waitFor(fx.scope().settings().setAppearance(AppAppearance::light));
        QCOMPARE(window.appearance(), Appearance::light);
        portal.write("2\n");
        QTRY_COMPARE(platform.readAppsUseLightTheme(), std::optional<std::uint32_t>(1));
        portal.write("1\n");
        QTRY_COMPARE(platform.readAppsUseLightTheme(), std::optional<std::uint32_t>(0));
        QCOMPARE(window.appearance(), Appearance::light);
        QCoro::waitFor(fx.scope().settings().setAppearance(AppAppearance::system));
        QCOMPARE(window.appearance(), Appearance::dark);

        portal.closeWriteChannel();
        QVERIFY(portal.waitForFinished(5000));
#endif
    }

    // The choice is kept in the preferences and the window opens in it after a restart.
    void choicePersistsAcrossRestart() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        {
            MyApp window(fx.scope());
            window.show();
            SettingsScreen* screen = SettingsScreen::open(fx.scope(), &window);
            child<SegmentedChoice>(screen, "appearanceChoice")->segment(1)->click();
            QTRY_COMPARE(window.appearance(), Appearance::dark);
        }
        QCOMPARE(QSettings(fx.settingsFile(), QSettings::IniFormat).value(SettingsNotifier::kAppearance).toString(),
                 QStringLiteral("dark"));
        ActiveAppearance::set(Appearance::light);
        fx.restart();
        MyApp window(fx.scope());
        QCOMPARE(window.appearance(), Appearance::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppColorScheme::dark().pageBackground);
        SettingsScreen* screen = SettingsScreen::open(fx.scope(), &window);
        QCOMPARE(child<SegmentedChoice>(screen, "appearanceChoice")->currentValue().toInt(), int(AppAppearance::dark));
    }
};

QTEST_MAIN(TestAppearance)
#include "test_appearance.moc"
