#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class QProcess;

// Runs varnel-server for a test: the server itself on a free loopback port, and its
// administration commands against the same database.
class VarnelServerProcess {
public:
    // `database` is a SQLite file or a postgresql:// URI.
    explicit VarnelServerProcess(QString database);
    ~VarnelServerProcess();
    VarnelServerProcess(const VarnelServerProcess&) = delete;
    VarnelServerProcess& operator=(const VarnelServerProcess&) = delete;

    // Starts the server with these extra options; waits at most 10 s for its port.
    bool start(const QStringList& options = {});
    // SIGTERM, then waits for the exit; gives the exit code (-1 when it had to be killed).
    int stop();
    // SIGKILL, as a crash would.
    void kill();
    bool isRunning() const;
    qint64 pid() const;

    quint16 port() const { return port_; }
    QString baseUrl() const;  // "http://127.0.0.1:<port>"
    QString database() const { return database_; }

    struct Result {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs "varnel-server --db DATABASE args..." to its end.
    Result admin(const QStringList& args) const;
    // Adds a notebook and gives its key (empty when that failed).
    QString addNotebook(const QString& name) const;

private:
    QString database_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};
