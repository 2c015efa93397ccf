/*
 * Gives the test process its own session bus and keyring by rewriting its environment and then
 * starting the two daemons, which inherit it. The order in start() matters: folders and variables
 * first, then the bus, then its address, then the keyring that connects to it. The first step that
 * fails leaves its reason in error_ and ends start(). The variables are not put back afterwards,
 * so the change lasts for the rest of the process.
 */
#include "secret_service_session.h"

#include <QDir>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>

SecretServiceSession::SecretServiceSession() = default;

// The keyring is a direct child and can be waited for. The bus has forked itself away, so a signal
// to its pid is all that can reach it.
SecretServiceSession::~SecretServiceSession() {
    if (keyring_) {
        keyring_->kill();
        keyring_->waitForFinished(3000);
    }
    if (busPid_ > 0) ::kill(pid_t(busPid_), SIGTERM);
}

void SecretServiceSession::pointAtMissingBus(const QString& folder) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/no-bus").toUtf8());
}

bool SecretServiceSession::start() {
    const QString home = home_.path();
    QDir().mkpath(home + "/run");
    // A runtime directory has to be accessible to its owner alone.
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    // A desktop name would make the keychain library look for another store first.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");

    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
               QStringLiteral("--print-pid=1")});
    // With --fork the started process exits once the daemon is in the background, so its end means
    // that the address and pid are ready to read.
    if (!bus.waitForFinished(10000) || bus.exitCode() != 0) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(bus.readAllStandardError());
        return false;
    }
    const QStringList lines = QString::fromUtf8(bus.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() < 2) {
        error_ = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    busPid_ = lines.at(1).trimmed().toLongLong();
    // Set before the keyring daemon and the probes start, since they find the bus through the
    // inherited variable.
    qputenv("DBUS_SESSION_BUS_ADDRESS", lines.at(0).trimmed().toUtf8());

    keyring_ = std::make_unique<QProcess>();
    keyring_->setProcessChannelMode(QProcess::MergedChannels);
    keyring_->start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring_->waitForStarted(10000)) {
        error_ = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    // The login keyring is made with, and unlocked by, the password read from standard input.
    keyring_->write("test-password");
    keyring_->waitForBytesWritten(5000);
    // Closing the channel marks the end of the password, which is written without a newline.
    keyring_->closeWriteChannel();
    keyring_->waitForBytesWritten(1000);
    // Ready once the daemon owns the Secret Service name on the bus.
    for (int i = 0; i < 100; ++i) {
        QProcess probe;
        probe.start(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                     QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                     QStringLiteral("string:org.freedesktop.secrets")});
        probe.waitForFinished(5000);
        if (probe.readAllStandardOutput().contains("boolean true")) return true;
        // A hundred rounds of 50 ms allow at least 5 s, plus the time the probes themselves take.
        QThread::msleep(50);
    }
    error_ = QStringLiteral("the Secret Service did not appear on the bus (daemon %1, exit %2): ")
                 .arg(keyring_->state() == QProcess::Running ? "running" : "ended")
                 .arg(keyring_->exitCode()) +
             QString::fromUtf8(keyring_->readAll());
    return false;
}
