/*
 * Runs the sync server executable as a child process and talks to it over HTTP on the loopback
 * address. start() launches it and reads its port from the first line it prints, and stop() ends
 * it by closing its standard input, with a kill as the fallback. process_ and port_ are set
 * together after a successful start and cleared together by stop(), so the admin calls need a
 * start() that returned true. Those calls all pass through admin(), which turns a missing answer
 * or a status other than 200 into an exception, and JSON answers are checked by parseAnswer()
 * before a test sees them.
 */
#include "sync_test_server.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUrl>
#include <QtDebug>

#include <stdexcept>

#ifndef VARNEL_SYNC_SERVER
#error "VARNEL_SYNC_SERVER must name the varnel-sync-server executable"
#endif

namespace {

// The failure text in start() spells this limit out as 10 s, so the two have to change together.
constexpr int kStartTimeoutMs = 10000;

// Keeps a name from breaking out of its query value: "a&b" is sent as "a%26b".
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Throws on malformed JSON, because an invalid document would turn into an empty array or object
// and a test would take it for "nothing there".
QJsonDocument parseAnswer(const QByteArray& text, const char* what)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(std::string("sync test server: unreadable ") + what + ": "
                                 + error.errorString().toStdString());
    return doc;
}

}  // namespace

SyncTestServer::SyncTestServer() = default;

SyncTestServer::~SyncTestServer()
{
    stop();
}

bool SyncTestServer::start(const QString& apiKey, const QString& dbFile)
{
    stop();
    auto process = std::make_unique<QProcess>();
    // Port 0 leaves the choice of port to the other side; the real number is read back from the
    // output below.
    QStringList args{QStringLiteral("--port"), QStringLiteral("0")};
    if (!apiKey.isEmpty())
        args << QStringLiteral("--api-key") << apiKey;
    if (!dbFile.isEmpty())
        args << QStringLiteral("--db") << dbFile;
    // The server's complaints go straight to the test's output; its standard input stays an
    // open pipe, whose end tells the server to quit.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(VARNEL_SYNC_SERVER), args);

    const QDeadlineTimer deadline(kStartTimeoutMs);
    // A read can deliver part of a line, so this loops until a whole line is there, the process
    // has ended or the time is up. The minimum of 1 ms covers a deadline that runs out between the
    // check and the wait.
    while (!process->canReadLine() && process->state() != QProcess::NotRunning && !deadline.hasExpired())
        process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    const QByteArray line = process->canReadLine() ? process->readLine().trimmed() : QByteArray();
    bool ok = false;
    // The prefix is ten characters long, so "LISTENING 40123" gives 40123. Another first line, or
    // none, leaves ok false.
    const uint port = line.startsWith("LISTENING ") ? line.mid(10).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535) {
        QString why = QString::fromUtf8(line);
        // A failed launch is asked about first, since such a process is also NotRunning but has no
        // exit code worth reporting.
        if (why.isEmpty())
            why = process->error() == QProcess::FailedToStart ? process->errorString()
                : process->state() == QProcess::NotRunning
                ? QStringLiteral("it exited with code %1").arg(process->exitCode())
                : QStringLiteral("no port within 10 s");
        qWarning().noquote() << "sync test server did not start:" << why;
        // The process is still local here and stop() has cleared the members, so after a failure
        // the object is simply not running, with port 0.
        process->kill();
        process->waitForFinished(2000);
        return false;
    }
    process_ = std::move(process);
    port_ = quint16(port);
    return true;
}

void SyncTestServer::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->closeWriteChannel();
        // The wait after closing the input gives the server time to finish by itself; the second
        // wait collects the killed process before its QProcess is destroyed.
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
    process_.reset();
    port_ = 0;
}

bool SyncTestServer::isRunning() const
{
    return process_ && process_->state() == QProcess::Running;
}

QString SyncTestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QByteArray SyncTestServer::admin(const char* method, const QString& path, const QByteArray& body)
{
    if (!isRunning())
        throw std::runtime_error("sync test server: not running");
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(std::chrono::seconds(2));
    client.set_read_timeout(std::chrono::seconds(30));
    client.set_write_timeout(std::chrono::seconds(30));
    const std::string target = path.toStdString();
    const std::string what = std::string(method) + " " + target;
    // The string_view compares the text, not the pointers. A method other than GET and DELETE goes
    // out as a POST, and the body is used for that case alone.
    httplib::Result result = std::string_view(method) == "GET" ? client.Get(target)
        : std::string_view(method) == "DELETE"                 ? client.Delete(target)
                                                               : client.Post(target, body.toStdString(), "application/json");
    // Without a response there is no status to read, so this check has to come before the next
    // one.
    if (!result)
        throw std::runtime_error("sync test server: " + what + " failed: " + httplib::to_string(result.error()));
    if (result->status != 200)
        throw std::runtime_error("sync test server: " + what + " answered " + std::to_string(result->status) + " "
                                 + result->body);
    return QByteArray::fromStdString(result->body);
}

void SyncTestServer::addFault(const QByteArray& faultJson)
{
    admin("POST", QStringLiteral("/__admin/faults"), faultJson);
}

void SyncTestServer::clearFaults()
{
    admin("DELETE", QStringLiteral("/__admin/faults"));
}

QList<QJsonObject> SyncTestServer::requestLog()
{
    QList<QJsonObject> entries;
    const QJsonArray list = parseAnswer(admin("GET", QStringLiteral("/__admin/log")), "request log").array();
    for (const QJsonValue& entry : list)
        entries.append(entry.toObject());
    return entries;
}

void SyncTestServer::clearLog()
{
    admin("DELETE", QStringLiteral("/__admin/log"));
}

QJsonObject SyncTestServer::storedPages(const QString& db)
{
    return parseAnswer(admin("GET", QStringLiteral("/__admin/pages?db=") + encoded(db)), "stored pages").object();
}

void SyncTestServer::loadPages(const QString& db, const QByteArray& jsonList)
{
    admin("POST", QStringLiteral("/__admin/pages?db=") + encoded(db), jsonList);
}

void SyncTestServer::setHolidays(int year, const QJsonObject& holidays)
{
    const QJsonObject body{{QStringLiteral("year"), year}, {QStringLiteral("holidays"), holidays}};
    admin("POST", QStringLiteral("/__admin/holidays"), QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void SyncTestServer::setPageTags(bool enabled)
{
    admin("POST", QStringLiteral("/__admin/tags"), enabled ? QByteArray(R"({"enabled":true})") : QByteArray(R"({"enabled":false})"));
}

void SyncTestServer::reset()
{
    admin("POST", QStringLiteral("/__admin/reset"));
}
