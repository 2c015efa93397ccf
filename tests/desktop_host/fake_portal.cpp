// Test helper: the desktop portal's appearance settings on a private session bus. Answers
// Settings.Read("org.freedesktop.appearance", "color-scheme") with the scheme given on the
// command line, prints READY once the name is owned, and for each number read from standard
// input switches to that scheme and emits SettingChanged, as a desktop does when the user
// changes its colours.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>

class PortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit PortalSettings(uint scheme) : scheme_(scheme) {}

    void change(uint scheme) {
        scheme_ = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        QDBusConnection::sessionBus().send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
        }
        return QDBusVariant(QString());
    }

private:
    uint scheme_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PortalSettings settings(argc > 1 ? QString::fromLatin1(argv[1]).toUInt() : 0);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal: cannot register on the session bus\n");
        return 2;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        settings.change(static_cast<uint>(std::stoul(line)));
    });
    return app.exec();
}

#include "fake_portal.moc"
