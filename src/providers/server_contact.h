#pragma once

#include "models/test_connection_result.h"

#include <QObject>
#include <functional>
#include <QString>
#include <qcoro/qcorotask.h>

class HttpTransport;
class SyncClients;

// The settings screen's own calls to a sync server: the connection test of a notebook being
// edited, and a problem report to the active notebook's server. Both go through the scope's
// network access, so that they are cut short when the scope ends.
class ServerContact : public QObject {
    Q_OBJECT

public:
    // `network` gives the HTTP transport that requests of servers not yet saved go through.
    ServerContact(SyncClients& clients, std::function<HttpTransport*()> network, QObject* parent = nullptr);

    // Asks the server at `url` whether it takes the access key for the database; the result
    // says why not when it does not.
    QCoro::Task<TestConnectionResult> testConnection(QString url, QString apiKey, QString dbName);
    // Sends the text to the active notebook's server; true exactly when it answers 200.
    // Never fails.
    QCoro::Task<bool> sendProblemReport(QString message);

    // A plain-HTTP address of another machine: what is sent could be read on the way.
    static bool isUnprotectedRemote(const QString& url);

private:
    SyncClients& clients_;
    std::function<HttpTransport*()> network_;
};
