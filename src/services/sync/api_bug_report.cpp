/*
 * Builds the JSON body of a problem report and posts it to the notebook's server, turning every
 * std::exception on the way into false.
 */
#include "services/sync/api_service.h"

#include "models/app_version.h"
#include "models/date_time.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

QString ApiService::platformName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

QByteArray ApiService::bugReportBody(const QString& message) {
    // Written by hand: QJsonObject would sort the keys.
    const auto member = [](const char* key, const QString& value) {
        // QJsonDocument does the escaping on a one-member object, then the wrapper is cut off: for
        // hi it gives {"v":"hi"}, mid(5) drops {"v": and chopped(1) drops the closing brace,
        // leaving "hi".
        return QByteArray("\"") + key + "\":" +
               QJsonDocument(QJsonObject{{QStringLiteral("v"), value}}).toJson(QJsonDocument::Compact).mid(5).chopped(1);
    };
    QByteArray body = "{";
    body += member("message", message.trimmed()) + ",";
    body += member("appVersion", QString::fromLatin1(kAppVersion)) + ",";
    body += member("platform", platformName()) + ",";
    body += member("osVersion", QSysInfo::prettyProductName()) + ",";
    body += member("reportedAt", DateTime::nowLocal().toText());
    body += "}";
    return body;
}

QCoro::Task<bool> ApiService::sendBugReport(QString message) const {
    // Without a server or a notebook name there is nowhere to report to, so no request is started.
    if (baseUrl_.isEmpty() || dbName_.isEmpty()) co_return false;
    try {
        // Stays inside the try because request() can throw at once, before there is anything to
        // await, when the base URL has no host.
        auto exchange = request("POST", QStringLiteral("/api/bug-report"), bugReportBody(message), kBugReportTimeoutMs);
        const HttpResponse response = co_await std::move(exchange);
        co_return response.status == 200;
    } catch (const std::exception&) {
        co_return false;
    }
}
