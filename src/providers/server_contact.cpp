/*
 * Forwards calls to ApiService: a connection test builds a client of its own from the values
 * passed in, so nothing needs to be saved first, while a problem report goes out through the
 * client that SyncClients hands over at that moment.
 */
#include "providers/server_contact.h"

#include "providers/sync_clients.h"
#include "services/sync/api_service.h"

#include <memory>

ServerContact::ServerContact(SyncClients& clients, std::function<HttpTransport*()> network, QObject* parent)
    : QObject(parent), clients_(clients), network_(std::move(network)) {}

QCoro::Task<TestConnectionResult> ServerContact::testConnection(QString url, QString apiKey, QString dbName) {
    // The client is kept until the answer has come.
    const auto api = std::make_shared<ApiService>(url, apiKey, dbName, network_());
    auto testing = api->testConnection();
    const TestConnectionResult result = co_await std::move(testing);
    co_return result;
}

QCoro::Task<bool> ServerContact::sendProblemReport(QString message) {
    // Holding the shared pointer here keeps this client alive through the wait.
    const std::shared_ptr<const ApiService> api = clients_.api();
    auto sending = api->sendBugReport(message);
    const bool ok = co_await std::move(sending);
    co_return ok;
}

bool ServerContact::isUnprotectedRemote(const QString& url) { return ApiService::isUnprotectedRemote(url); }
