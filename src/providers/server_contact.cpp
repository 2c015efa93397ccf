#include "providers/server_contact.h"

#include "providers/provider_scope.h"
#include "services/sync/api_service.h"

#include <memory>

ServerContact::ServerContact(ProviderScope& scope, QObject* parent) : QObject(parent), scope_(scope) {}

QCoro::Task<TestConnectionResult> ServerContact::testConnection(QString url, QString apiKey, QString dbName) {
    // The client is kept until the answer has come.
    const auto api = std::make_shared<ApiService>(url, apiKey, dbName, &scope_.network());
    auto testing = api->testConnection();
    const TestConnectionResult result = co_await std::move(testing);
    co_return result;
}

QCoro::Task<bool> ServerContact::sendProblemReport(QString message) {
    const std::shared_ptr<const ApiService> api = scope_.api();
    auto sending = api->sendBugReport(message);
    const bool ok = co_await std::move(sending);
    co_return ok;
}

bool ServerContact::isUnprotectedRemote(const QString& url) { return ApiService::isUnprotectedRemote(url); }
