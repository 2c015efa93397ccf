#pragma once

#include "models/day_page.h"
#include "models/test_connection_result.h"
#include "services/sync/http_transport.h"
#include "services/sync/network_failure.h"
#include "services/sync/server_export_reader.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class QIODevice;

// A request the server answered with a failure status.
class ApiException : public std::runtime_error {
public:
    ApiException(const QString& message, bool isUnauthorized, bool isUpdateRequired)
        : std::runtime_error(message.toStdString()),
          message(message),
          isUnauthorized(isUnauthorized),
          isUpdateRequired(isUpdateRequired) {}
    QString message;
    bool isUnauthorized = false;
    bool isUpdateRequired = false;
};


// A day's page with the server's version of it (its ETag), when the server gives one.
struct TaggedDay {
    DayPage page;
    std::optional<QString> tag;
};

// A conditional write the server refused (412) because the stored page changed meanwhile; it
// carries the page the server holds now and that page's tag.
class PageChangedException : public ApiException {
public:
    PageChangedException(const QString& message, DayPage current, std::optional<QString> tag)
        : ApiException(message, false, false), current(std::move(current)), tag(std::move(tag)) {}
    DayPage current;
    std::optional<QString> tag;
};

// Client of one notebook's sync server. Holds no mutable state;
// every operation copies what it needs before its first wait, so the object may go away while
// a request is still running.
class ApiService {
public:
    static constexpr int kDayTimeoutMs = 10'000;
    static constexpr int kExportTimeoutMs = 20'000;
    static constexpr int kHealthTimeoutMs = 5'000;
    static constexpr int kHolidayTimeoutMs = 10'000;
    // An answer of the holiday lookup with more entries or longer names is not taken.
    static constexpr int kMaxHolidayEntries = 60;
    static constexpr int kMaxHolidayNameLength = 100;
    // The largest answer read: far above a real day page, a real export (ten years of busy
    // days are tens of megabytes) or an error body. A larger one fails the request unread.
    static constexpr qint64 kMaxAnswerBytes = qint64(16) << 20;
    static constexpr qint64 kMaxExportBytes = qint64(512) << 20;

    ApiService(QString baseUrl, QString apiKey, QString dbName, HttpTransport* network);

    const QString& baseUrl() const { return baseUrl_; }
    const QString& apiKey() const { return apiKey_; }
    const QString& dbName() const { return dbName_; }

    // Other answer limits than kMaxAnswerBytes and kMaxExportBytes (for tests).
    void setAnswerLimits(qint64 answerBytes, qint64 exportBytes) {
        maxAnswerBytes_ = answerBytes;
        maxExportBytes_ = exportBytes;
    }

    // The request URL of a path: one trailing "/" of the base is dropped, the path appended,
    // and the query replaced when one is given. Throws NetworkException when there is no host.
    QUrl _uri(const QString& path, const std::optional<QUrlQuery>& query = std::nullopt) const;
    // Request headers in the order they are sent.
    QList<QPair<QByteArray, QByteArray>> _headers() const;

    QCoro::Task<DayPage> getDay(QString dateKey) const;
    QCoro::Task<DayPage> saveDay(DayPage page) const;
    // getDay with the answer's tag.
    QCoro::Task<TaggedDay> getDayTagged(QString dateKey) const;
    // saveDay sent with "If-Match: <tag>" when a tag is given; gives the tag of the stored page
    // (none when the server gives none). A 412 answer throws PageChangedException with the page
    // in its body.
    QCoro::Task<std::optional<QString>> saveDayIf(DayPage page, std::optional<QString> ifMatch) const;
    QCoro::Task<void> deleteDay(QString dateKey) const;
    QCoro::Task<ServerExport> exportAll() const;
    QCoro::Task<TestConnectionResult> testConnection() const;
    // Sends a problem report to the notebook's server; true exactly when it answers 200.
    // Never fails (api_bug_report.cpp).
    QCoro::Task<bool> sendBugReport(QString message) const;
    static constexpr int kBugReportTimeoutMs = 10'000;
    // The body of a problem report, keys in the order they are sent.
    static QByteArray bugReportBody(const QString& message);
    // "windows", "macos" or "linux": the system the program runs on.
    static QString platformName();
    // The holidays of a year as this notebook's server knows them: GET "/api/holidays?year=",
    // sent without the access key and notebook headers. Only an answer of at most 60 entries,
    // each a well-formed day key of that year with a name of 1 to 100 characters, is taken;
    // anything else, and any failure, gives an empty map.
    QCoro::Task<QMap<QString, QString>> getHolidays(int year) const;

    // True for an "http://" URL whose host is not this machine (a loopback address or
    // "localhost"): its requests, the access key among them, cross the network unencrypted.
    static bool isUnprotectedRemote(const QString& url);

    // Throws the ApiException of a failed response.
    [[noreturn]] static void throwApiError(const HttpResponse& response, const QString& fallback);

private:
    static QString dayPath(const QString& dateKey);
    // One request to this notebook's server with the standard headers.
    QCoro::Task<HttpResponse> request(const char* verb, const QString& path, const QByteArray& body,
                                      int timeoutMs, QIODevice* sink = nullptr,
                                      QList<QPair<QByteArray, QByteArray>> extraHeaders = {}) const;

    QString baseUrl_;
    QString apiKey_;
    QString dbName_;
    HttpTransport* network_;
    qint64 maxAnswerBytes_ = kMaxAnswerBytes;
    qint64 maxExportBytes_ = kMaxExportBytes;
};
