/*
 * Talks to the notebook server over HTTP and turns its JSON answers into pages, exports and
 * holiday names. Calls other than getHolidays go through request(), which adds the common headers,
 * the address and a size limit, then hands the exchange to the shared HttpTransport. An unexpected
 * status on a day or export call becomes an ApiException through throwApiError, and a 200 body
 * must still parse as what was asked for. testConnection and getHolidays instead catch standard
 * exceptions and answer with flags or an empty map.
 */
#include "services/sync/api_service.h"

#include "models/app_version.h"
#include "models/json_io.h"
#include "services/tasks/off_thread.h"

#include <QTemporaryFile>
#include <QTimer>
#include <qcoro/qcorofuture.h>
#include <fstream>
#include <memory>

namespace {

const QString kGetDayFailed = QStringLiteral("Day取得に失敗しました");
const QString kSaveDayFailed = QStringLiteral("Day保存に失敗しました");
const QString kDeleteDayFailed = QStringLiteral("Day削除に失敗しました");
const QString kExportFailed = QStringLiteral("エクスポートに失敗しました");

// Gives callers an object they can search by key; valid JSON of another kind, such as an array or
// a bare string, is refused by a throw.
Json parseObject(const QByteArray& body) {
    Json json = json_io::parse(body);
    if (!json.is_object()) throw json_io::TypeError("type error: the response is not a JSON object");
    return json;
}

// An IPv4 address in the dotted form a URL's host is given in (QUrl writes every IPv4 address
// so, and IPv6 addresses in their shortest form): on 127.0.0.0/8.
bool isV4Loopback(QStringView host) {
    const auto parts = host.split(u'.');
    if (parts.size() != 4) return false;
    for (const QStringView part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok || part.isEmpty() || part.size() > 3 || value > 255) return false;
    }
    return parts[0] == u"127";
}

// A loopback address as a URL's host: 127.0.0.0/8, ::1, or an IPv4 loopback address mapped into IPv6.
bool isLoopbackHost(const QString& host) {
    if (isV4Loopback(host)) return true;
    const QString lower = host.toLower();
    if (lower == u"::1") return true;
    return lower.startsWith(u"::ffff:") && isV4Loopback(QStringView(lower).mid(7));
}

}  // namespace

ApiService::ApiService(QString baseUrl, QString apiKey, QString dbName, HttpTransport* network)
    : baseUrl_(std::move(baseUrl)), apiKey_(std::move(apiKey)), dbName_(std::move(dbName)), network_(network) {}

QUrl ApiService::_uri(const QString& path, const std::optional<QUrlQuery>& query) const {
    QString base = baseUrl_;
    if (base.endsWith(u'/')) base.chop(1);
    QUrl url(base + path, QUrl::StrictMode);
    if (query) url.setQuery(*query);
    if (!url.isValid() || url.host().isEmpty()) {
        throw NetworkException(QStringLiteral("No host specified in URI ") + base + path);
    }
    return url;
}

QList<QPair<QByteArray, QByteArray>> ApiService::_headers() const {
    QList<QPair<QByteArray, QByteArray>> headers{
        {"Content-Type", "application/json"},
        {"X-DB-Name", dbName_.toUtf8()},
        {"X-App-Version", kAppVersion},
    };
    // With no key set the header is left out altogether, rather than sent empty.
    if (!apiKey_.isEmpty()) headers.push_back({"X-API-Key", apiKey_.toUtf8()});
    return headers;
}

bool ApiService::isUnprotectedRemote(const QString& url) {
    const QUrl parsed(url.trimmed());
    if (parsed.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0) return false;
    const QString host = parsed.host();
    if (host.isEmpty()) return false;
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QStringLiteral(".localhost"), Qt::CaseInsensitive)) {
        return false;
    }
    return !isLoopbackHost(host);
}

QString ApiService::dayPath(const QString& dateKey) {
    // The key is one path segment; anything else in it ("/", "?", "..") is escaped.
    return QStringLiteral("/api/days/") + QString::fromLatin1(QUrl::toPercentEncoding(dateKey));
}

// Always throws. The status alone settles the first guess: 401 means unauthorized, 426 means an
// update is required. A body whose error is UPDATE_REQUIRED sets the update flag under any status,
// and only then does the server's message replace the fallback text. A 426 with an HTML body
// therefore keeps the flag and a message ending in (HTTP 426).
void ApiService::throwApiError(const HttpResponse& response, const QString& fallback) {
    QString message = fallback + QStringLiteral(" (HTTP ") + QString::number(response.status) + u')';
    const bool isUnauthorized = response.status == 401;
    bool isUpdateRequired = response.status == 426;
    try {
        const Json body = parseObject(response.body);
        auto error = body.find("error");
        if (error != body.end() && error->is_string() && error->get<std::string>() == "UPDATE_REQUIRED") {
            isUpdateRequired = true;
            auto text = body.find("message");
            if (text != body.end() && text->is_string()) message = json_io::qstr(text->get<std::string>());
        }
    } catch (const std::exception&) {
        // An unreadable error body keeps what was settled from the status.
    }
    throw ApiException(message, isUnauthorized, isUpdateRequired);
}

QCoro::Task<HttpResponse> ApiService::request(const char* verb, const QString& path, const QByteArray& body,
                                              int timeoutMs, QIODevice* sink,
                                              QList<QPair<QByteArray, QByteArray>> extraHeaders) const {
    // Not a coroutine: its temporaries end here, and send() keeps its own copies.
    QList<QPair<QByteArray, QByteArray>> headers = _headers();
    headers += extraHeaders;
    // A sink marks a download that goes to a device, which has its own size limit, apart from the
    // one for answers held in memory. Since _uri runs during this call, a bad base address throws
    // before the caller has a task to wait for.
    return network_->send(HttpRequest{QByteArray(verb), _uri(path), headers, body, timeoutMs,
                                      sink ? maxExportBytes_ : maxAnswerBytes_, sink});
}

namespace {
// A missing ETag becomes nullopt rather than an empty string, so that passing it on to saveDayIf
// leaves out If-Match instead of sending an empty one.
std::optional<QString> tagOf(const HttpResponse& response) {
    if (response.etag.isEmpty()) return std::nullopt;
    return QString::fromLatin1(response.etag);
}
}  // namespace

// Does the same exchange as getDay but returns the page together with its ETag, which saveDayIf
// can send back to detect a change made in between.
QCoro::Task<TaggedDay> ApiService::getDayTagged(QString dateKey) const {
    auto exchange = request("GET", dayPath(dateKey), {}, kDayTimeoutMs);
    const HttpResponse response = co_await std::move(exchange);
    if (response.status != 200) throwApiError(response, kGetDayFailed);
    DayPage page = json_io::dayPageFromJson(parseObject(response.body));
    if (page.date != dateKey) throw ApiException(kGetDayFailed + QStringLiteral(" (date ") + page.date + u')', false, false);
    co_return TaggedDay{std::move(page), tagOf(response)};
}

// With a tag the PUT is conditional: the server is to store the page only if its own still carries
// that tag. Without one no If-Match is sent. The result is the tag of the stored page, for the
// next save.
QCoro::Task<std::optional<QString>> ApiService::saveDayIf(DayPage page, std::optional<QString> ifMatch) const {
    QList<QPair<QByteArray, QByteArray>> extra;
    // toLatin1 undoes the fromLatin1 in tagOf, so the tag goes back byte for byte as it came.
    if (ifMatch) extra.push_back({"If-Match", ifMatch->toLatin1()});
    const QString dateKey = page.date;
    auto exchange = request("PUT", dayPath(dateKey), page.toJsonText(), kDayTimeoutMs, nullptr, extra);
    const HttpResponse response = co_await std::move(exchange);
    // 412 is HTTP's answer to an If-Match that no longer holds. The exception carries the server's
    // page and its tag, so the caller can settle the difference and save again under the new tag.
    if (response.status == 412) {
        // The answer holds the page the server has now; one that does not read is a failure.
        DayPage current = json_io::dayPageFromJson(parseObject(response.body));
        if (current.date != dateKey) throwApiError(response, kSaveDayFailed);
        throw PageChangedException(kSaveDayFailed + QStringLiteral(" (HTTP 412)"), std::move(current), tagOf(response));
    }
    if (response.status != 200) throwApiError(response, kSaveDayFailed);
    json_io::dayPageFromJson(parseObject(response.body));  // a 200 must carry the page
    co_return tagOf(response);
}

QCoro::Task<DayPage> ApiService::getDay(QString dateKey) const {
    auto exchange = request("GET", dayPath(dateKey), {}, kDayTimeoutMs);
    const HttpResponse response = co_await std::move(exchange);
    if (response.status != 200) throwApiError(response, kGetDayFailed);
    DayPage page = json_io::dayPageFromJson(parseObject(response.body));
    // The page of another day is no answer to this request: it must not be cached or shown.
    if (page.date != dateKey) throw ApiException(kGetDayFailed + QStringLiteral(" (date ") + page.date + u')', false, false);
    co_return page;
}

// Sends no If-Match, so the save does not depend on what the server holds. The page returned is
// read from the answer, not the one passed in.
QCoro::Task<DayPage> ApiService::saveDay(DayPage page) const {
    auto exchange = request("PUT", dayPath(page.date), page.toJsonText(), kDayTimeoutMs);
    const HttpResponse response = co_await std::move(exchange);
    if (response.status != 200) throwApiError(response, kSaveDayFailed);
    co_return json_io::dayPageFromJson(parseObject(response.body));
}

QCoro::Task<void> ApiService::deleteDay(QString dateKey) const {
    auto exchange = request("DELETE", dayPath(dateKey), {}, kDayTimeoutMs);
    const HttpResponse response = co_await std::move(exchange);
    // 204 has no body by definition, so success is judged by status alone and nothing is parsed.
    if (response.status != 200 && response.status != 204) throwApiError(response, kDeleteDayFailed);
}

QCoro::Task<ServerExport> ApiService::exportAll() const {
    // A whole notebook is megabytes of JSON: it goes to a file (the owner's alone) as it
    // arrives and is read from there, one day at a time, off the UI thread.
    QTemporaryFile file;
    if (!file.open()) throw std::runtime_error(file.errorString().toStdString());
    const qint64 errorBodyLimit = maxAnswerBytes_;  // this object may be gone after the wait
    auto exchange = request("GET", QStringLiteral("/api/export"), {}, kExportTimeoutMs, &file);
    const HttpResponse response = co_await std::move(exchange);
    if (response.status != 200) {
        // An error body is small: read it back for its message.
        file.seek(0);
        // The body went into the file, so an answer is put together from the status and at most
        // errorBodyLimit bytes, in the form throwApiError reads.
        throwApiError(HttpResponse{response.status, file.read(errorBodyLimit)}, kExportFailed);
    }
    // The reader below opens the file by name through a separate stream; bytes still in this
    // object's buffer would be missing from what it sees.
    if (!file.flush()) throw std::runtime_error(file.errorString().toStdString());
    const std::string path = QFile::encodeName(file.fileName()).toStdString();
    auto reading = runOffThread([path] {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("the downloaded export could not be read back");
        return readServerExport(in);
    });
    // Waiting here keeps the temporary file alive until the worker has finished; it is deleted
    // when this coroutine's locals go, also after a failure.
    co_return co_await reading;
}

// A 200 counts as success only if its body is a JSON object, so a web page served by some other
// host at that address does not pass. Other statuses, such as 500, leave all three flags false,
// just like no connection.
QCoro::Task<TestConnectionResult> ApiService::testConnection() const {
    TestConnectionResult result;
    try {
        auto exchange = request("GET", QStringLiteral("/api/health"), {}, kHealthTimeoutMs);
        const HttpResponse response = co_await std::move(exchange);
        if (response.status == 200) {
            try {
                parseObject(response.body);
                result.success = true;
            } catch (const std::exception&) {
            }
        } else if (response.status == 401) {
            result.isUnauthorized = true;
        } else if (response.status == 426) {
            result.isUpdateRequired = true;
        }
    } catch (const std::exception&) {
        // No connection: all three false.
    }
    co_return result;
}

// Builds its request without request(), so only an Accept header is given: neither the API key nor
// the database name goes along. Any failure yields an empty map, which a caller cannot tell from a
// year without holidays.
QCoro::Task<QMap<QString, QString>> ApiService::getHolidays(int year) const {
    QMap<QString, QString> holidays;
    try {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("year"), QString::number(year));
        const QUrl url = _uri(QStringLiteral("/api/holidays"), query);
        // Built before the wait: g++ 12 cannot keep an initializer list alive across co_await.
        QList<QPair<QByteArray, QByteArray>> headers;
        headers.push_back({"Accept", "application/json"});
        const QByteArray verb = "GET";
        const QByteArray noBody;
        auto exchange = network_->send(HttpRequest{verb, url, headers, noBody, kHolidayTimeoutMs, kMaxAnswerBytes, nullptr});
        const HttpResponse response = co_await std::move(exchange);
        if (response.status != 200) co_return holidays;
        const Json body = parseObject(response.body);
        auto list = body.find("holidays");
        if (list == body.end() || !list->is_object() || list->size() > size_t(kMaxHolidayEntries)) co_return holidays;
        const QString yearPrefix = QString::number(year) + u'-';
        // Entries gather in a separate map that replaces the result only after the loop, so a bad
        // entry halfway returns nothing rather than part of the year.
        QMap<QString, QString> parsed;
        for (auto it = list->begin(); it != list->end(); ++it) {
            // One entry out of bounds spoils the answer.
            if (!it.value().is_string()) co_return holidays;
            const QString key = json_io::qstr(it.key());
            const QString name = json_io::qstr(it.value().get<std::string>());
            // For 2024 the prefix is 2024- (5 characters) and 5 more are needed for month and day,
            // as in 2024-01-01; a key from another year is refused.
            if (!isDayKey(key) || !key.startsWith(yearPrefix) || key.size() != yearPrefix.size() + 5) co_return holidays;
            // Length is counted in code points, so a character stored as a surrogate pair counts
            // once, not twice.
            if (name.isEmpty() || name.toUcs4().size() > kMaxHolidayNameLength) co_return holidays;
            parsed.insert(key, name);
        }
        holidays = std::move(parsed);
    } catch (const std::exception&) {
        // The holiday lookup never fails the caller.
    }
    co_return holidays;
}
