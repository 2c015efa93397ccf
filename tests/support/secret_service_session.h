#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// A private session bus with a Secret Service (gnome-keyring-daemon, its login keyring created
// and unlocked) for one test process, in a temporary home folder. The process environment
// points at that bus from start() on, so it must run before anything connects to a session
// bus. Both daemons end with this object.
class SecretServiceSession {
public:
    SecretServiceSession();
    ~SecretServiceSession();

    // False, with the reason in error(), when a daemon could not be started.
    bool start();
    QString error() const { return error_; }

    // Points the process at a session bus address where nothing listens: no store answers.
    static void pointAtMissingBus(const QString& folder);

private:
    QTemporaryDir home_;
    qint64 busPid_ = 0;
    std::unique_ptr<QProcess> keyring_;
    QString error_;
};
