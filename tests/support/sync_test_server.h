#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

class QProcess;

// Starts the loopback sync test server (varnel-sync-server) for one test and talks to its
// admin endpoints. The server ends with stop(), with this object, or with the test process
// (it watches its standard input).
//
// The admin calls block for a short while and throw std::runtime_error when the server
// rejects them or does not answer, so that a broken fixture fails the test loudly.
class SyncTestServer {
public:
    SyncTestServer();
    ~SyncTestServer();
    SyncTestServer(const SyncTestServer&) = delete;
    SyncTestServer& operator=(const SyncTestServer&) = delete;

    // Starts the server on a free port; with `apiKey`, every /api/ request but the holiday
    // lookup must carry it; with `dbFile`, pages are kept in that SQLite file. Waits at most
    // 10 s for the server to report its port. A running server is stopped first.
    bool start(const QString& apiKey = {}, const QString& dbFile = {});
    void stop();
    bool isRunning() const;

    quint16 port() const { return port_; }
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    // A fault as the JSON object the server's /__admin/faults takes, for example
    // {"method":"PUT","path":"/api/days/*","status":500,"times":1}.
    void addFault(const QByteArray& faultJson);
    void clearFaults();

    // Every /api/ request since the last clear, in arrival order: {"seq","method","path",
    // "query","headers":{name: value},"body"}.
    QList<QJsonObject> requestLog();
    void clearLog();

    // The pages stored for a database name, day key → page JSON object.
    QJsonObject storedPages(const QString& db);
    // Stores a JSON list of page objects directly, in one transaction.
    void loadPages(const QString& db, const QByteArray& jsonList);
    void setHolidays(int year, const QJsonObject& holidays);
    // With false, the server answers without ETag and ignores If-Match, as a server that knows
    // nothing of page tags; true by default.
    void setPageTags(bool enabled);
    // Clears faults, pages, the request log and holidays, and turns page tags back on.
    void reset();

private:
    QByteArray admin(const char* method, const QString& path, const QByteArray& body = {});

    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};
