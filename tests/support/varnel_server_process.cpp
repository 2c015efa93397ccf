/*
 * Runs the same server program in two ways: as a long-lived child whose port comes from its first
 * output line, and as short commands that run to their end. Both get the same --db value, and
 * admin() does not look at process_, so commands work with or without a running server. process_
 * is set only once a port is known, and stop() and kill() clear it; port_ keeps its last value.
 */
#include "varnel_server_process.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QtDebug>

#include <csignal>

#ifndef VARNEL_SERVER
#error "VARNEL_SERVER must name the varnel-server executable"
#endif

VarnelServerProcess::VarnelServerProcess(QString database)
    : database_(std::move(database))
{
}

// Ends a running server abruptly. A test that cares about an orderly exit or its code has to call
// stop() first.
VarnelServerProcess::~VarnelServerProcess()
{
    if (isRunning())
        kill();
}

bool VarnelServerProcess::start(const QStringList& options)
{
    if (isRunning())
        stop();
    auto process = std::make_unique<QProcess>();
    // The server ends with the test program: its standard input stays an open pipe.
    const QStringList args = QStringList{QStringLiteral("--db"), database_, QStringLiteral("--port"),
                                         QStringLiteral("0"), QStringLiteral("--access-log"), QStringLiteral("off"),
                                         QStringLiteral("--watch-stdin")}
        + options;
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(VARNEL_SERVER), args);
    const QDeadlineTimer deadline(10000);
    while (!process->canReadLine() && process->state() != QProcess::NotRunning && !deadline.hasExpired())
        process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    const QByteArray line = process->canReadLine() ? process->readLine().trimmed() : QByteArray();
    bool ok = false;
    const uint port = line.startsWith("LISTENING ") ? line.mid(10).toUInt(&ok) : 0;
    // "LISTENING 70000" parses as a number but is refused here, since it would not fit the 16-bit
    // port_.
    if (!ok || port == 0 || port > 65535) {
        qWarning().noquote() << "varnel-server did not start:" << line;
        process->kill();
        process->waitForFinished(2000);
        return false;
    }
    process_ = std::move(process);
    port_ = quint16(port);
    return true;
}

// Also reports on a server that ended by itself earlier: a normal exit gives its code, a crash
// gives -1. A second call gives -1, as the process is forgotten after the first.
int VarnelServerProcess::stop()
{
    if (!process_)
        return -1;
    int code = -1;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        // A server that dies from a signal within the 15 s also lands in the else branch and keeps
        // -1.
        if (process_->waitForFinished(15000) && process_->exitStatus() == QProcess::NormalExit)
            code = process_->exitCode();
        else {
            process_->kill();
            process_->waitForFinished(2000);
        }
    } else if (process_->exitStatus() == QProcess::NormalExit) {
        code = process_->exitCode();
    }
    process_.reset();
    return code;
}

void VarnelServerProcess::kill()
{
    if (!process_)
        return;
    ::kill(pid_t(process_->processId()), SIGKILL);
    // Waiting reaps the child, so that the process is gone before its QProcess is destroyed.
    process_->waitForFinished(5000);
    process_.reset();
}

bool VarnelServerProcess::isRunning() const
{
    return process_ && process_->state() == QProcess::Running;
}

qint64 VarnelServerProcess::pid() const
{
    return process_ ? process_->processId() : 0;
}

QString VarnelServerProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

// A command that cannot start or runs past 30 s gives the default result: -1 and no output. A
// crash gives -1 as well, but with whatever the command had printed.
VarnelServerProcess::Result VarnelServerProcess::admin(const QStringList& args) const
{
    QProcess p;
    p.start(QStringLiteral(VARNEL_SERVER), QStringList{QStringLiteral("--db"), database_} + args);
    Result r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString VarnelServerProcess::addNotebook(const QString& name) const
{
    const Result r = admin({QStringLiteral("notebook"), QStringLiteral("add"), name});
    if (r.exitCode != 0) {
        qWarning().noquote() << "notebook add failed:" << r.err;
        return {};
    }
    // The key is what the command prints, less the line end around it.
    return QString::fromUtf8(r.out).trimmed();
}
