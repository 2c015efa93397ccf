/*
 * Finds the PostgreSQL server programs, creates a cluster in a temporary folder, and starts and
 * stops its server. start must succeed before createDatabase is called, since it chooses the port
 * and brings the server up. The external programs go through run, which handles the change of user
 * and leaves the reason for a failure in error_.
 */
#include "pg_cluster.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <pwd.h>
#include <unistd.h>

namespace {

QString findBinDir()
{
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!initdb.isEmpty()) {
        // initdb on PATH may be a symbolic link, so pg_ctl is looked for beside the real file.
        const QString dir = QFileInfo(QFileInfo(initdb).canonicalFilePath()).absolutePath();
        if (QFileInfo::exists(dir + QStringLiteral("/pg_ctl")))
            return dir;
    }
    // Debian keeps the server programs out of PATH.
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    // Reversed name order tries 16 before 15; a folder lacking either program is passed over.
    const QStringList entries = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString& v : entries) {
        const QString dir = versions.filePath(v) + QStringLiteral("/bin");
        if (QFileInfo::exists(dir + QStringLiteral("/initdb")) && QFileInfo::exists(dir + QStringLiteral("/pg_ctl")))
            return dir;
    }
    return {};
}

// Listening without a port number lets the system choose one. The probe closes on return, which
// leaves the port for the server to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

}  // namespace

PgCluster::PgCluster()
    : binDir_(findBinDir())
{
}

// Runs before the members are destroyed, so the server has stopped by the time dir_ deletes its
// folder. Immediate mode skips the shutdown checkpoint, which data about to be deleted does not
// need.
PgCluster::~PgCluster()
{
    if (started_)
        run({binDir_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data_, QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            20000);
}

bool PgCluster::available()
{
    return !findBinDir().isEmpty();
}

// True only when the program ends normally with code 0 in time; one that cannot be started counts
// as a failure too. The message shows the command without the runuser prefix.
bool PgCluster::run(const QStringList& command, int timeoutMs)
{
    QStringList full = command;
    // PostgreSQL refuses to run as root: run its programs as its own user.
    if (geteuid() == 0)
        full = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                           QStringLiteral("--")}
            + command;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The postgres user may have no access to the caller's current folder. dir_ is still null
    // before start.
    p.setWorkingDirectory(dir_ ? dir_->path() : QDir::tempPath());
    p.start(full.first(), full.mid(1));
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = command.join(u' ') + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()).trimmed()
            + p.errorString();
        return false;
    }
    return true;
}

bool PgCluster::start()
{
    if (binDir_.isEmpty()) {
        error_ = QStringLiteral("PostgreSQL server programs (initdb, pg_ctl) are not installed");
        return false;
    }
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    // QTemporaryDir makes a folder that only its owner can enter, so ownership must change before
    // initdb runs as postgres.
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user || chown(QFile::encodeName(dir_->path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            error_ = QStringLiteral("running as root needs a \"postgres\" user to own the cluster");
            return false;
        }
    }
    data_ = dir_->path() + QStringLiteral("/data");
    port_ = freePort();
    // Trust authentication is why the connection URI carries no password, and the C locale keeps
    // sorting independent of the machine's settings.
    if (!run({binDir_ + QStringLiteral("/initdb"), QStringLiteral("-D"), data_, QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--no-sync"), QStringLiteral("--locale=C")}))
        return false;
    // Loopback only, the socket in the cluster's own folder; fsync off is safe for tests that
    // kill servers, not the machine.
    const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1 -c unix_socket_directories=%2 "
                                           "-c fsync=off -c max_connections=300 -c shared_buffers=64MB")
                                .arg(port_)
                                .arg(dir_->path());
    // The log file keeps the server's output out of the pipe that run reads, and -w waits until
    // the server accepts connections.
    if (!run({binDir_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data_, QStringLiteral("-o"), options,
              QStringLiteral("-l"), dir_->path() + QStringLiteral("/server.log"), QStringLiteral("-w"),
              QStringLiteral("start")}))
        return false;
    // Set only now, so the destructor does not try to stop a server that failed to start.
    started_ = true;
    return true;
}

// Empty on failure, for instance when the name already exists. The name enters the URI as it is,
// so it must need no escaping.
QString PgCluster::createDatabase(const QString& name)
{
    if (!run({binDir_ + QStringLiteral("/createdb"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
              QStringLiteral("-p"), QString::number(port_), QStringLiteral("-U"), QStringLiteral("postgres"), name}))
        return {};
    return QStringLiteral("postgresql://postgres@127.0.0.1:%1/%2").arg(port_).arg(name);
}
