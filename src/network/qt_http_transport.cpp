// HTTP over the toolkit's network library. On Linux this file is a library of its own, loaded
// by HttpTransport::open() the first time the program talks to a server.
#include "models/wakeup.h"
#include "services/sync/http_transport.h"
#include "services/sync/network_failure.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <qcoro/qcorofuture.h>

namespace {

class QtHttpTransport final : public HttpTransport {
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override { return exchange(&network_, std::move(request)); }

    void cutShort() override {
        for (auto* reply : network_.findChildren<QNetworkReply*>()) {
            if (!reply->isFinished()) reply->abort();
        }
    }

private:
    // Static: the exchange holds the manager only until the request is sent; the reply (its
    // child) tells when the manager went.
    static QCoro::Task<HttpResponse> exchange(QNetworkAccessManager* network, HttpRequest r);

    QNetworkAccessManager network_;
};

QCoro::Task<HttpResponse> QtHttpTransport::exchange(QNetworkAccessManager* network, HttpRequest r) {
    const QUrl url = r.url;
    const qint64 maxAnswerBytes = r.maxAnswerBytes;
    const int timeoutMs = r.timeoutMs;
    QIODevice* const sink = r.sink;
    QNetworkRequest request(url);
    for (const auto& [name, value] : r.headers) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* raw = r.body.isEmpty() && r.verb != "PUT" ? network->sendCustomRequest(request, r.verb)
                                                             : network->sendCustomRequest(request, r.verb, r.body);
    // The reply is a child of the network manager: when that goes first (the program ends with
    // the request running), it takes the reply with it, and the exchange ends without touching it.
    const QPointer<QNetworkReply> alive(raw);
    const auto release = qScopeGuard([alive] {
        if (alive) alive->deleteLater();
    });
    // The answer is taken as it arrives, so that no more than the limit is ever held.
    raw->setReadBufferSize(qMin<qint64>(maxAnswerBytes, qint64(4) << 20) + 1);

    // Connections live as long as this exchange (the reply itself is deleted later).
    QObject exchange;
    bool timedOut = false;
    bool tooLarge = false;
    bool sinkFailed = false;
    qint64 received = 0;
    QByteArray answer;
    const auto take = [&] {
        if (tooLarge || sinkFailed) return;
        const QByteArray chunk = raw->readAll();
        received += chunk.size();
        if (received > maxAnswerBytes) {
            tooLarge = true;
            raw->abort();
        } else if (sink) {
            if (sink->write(chunk) != chunk.size()) {
                sinkFailed = true;
                raw->abort();
            }
        } else {
            answer += chunk;
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &exchange, [&] {
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxAnswerBytes && !tooLarge) {
            tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, &exchange, take);

    // The limit covers the whole exchange, a server that trickles bytes included.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    limit.start(timeoutMs);
    if (!raw->isFinished()) {
        // Woken when the reply finishes (the limit above aborts it) or goes; the backstop only
        // guards against a reply that never says either.
        Wakeup ended;
        QObject::connect(raw, &QNetworkReply::finished, &exchange, [ended] { ended.wake(); });
        QObject::connect(raw, &QObject::destroyed, &exchange, [ended] { ended.wake(); });
        QTimer backstop;
        backstop.setSingleShot(true);
        QObject::connect(&backstop, &QTimer::timeout, &exchange, [ended] { ended.wake(); });
        backstop.start(timeoutMs + 5000);
        QFuture<void> woken = ended.future();
        co_await woken;
    }
    limit.stop();
    const QString where = url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    if (!alive) throw NetworkException(QStringLiteral("The request to %1 was cut short").arg(where));
    if (!tooLarge && !timedOut) take();

    if (tooLarge) {
        throw NetworkException(QStringLiteral("The answer from %1 is larger than %2 MB; it was not read")
                                   .arg(where)
                                   .arg(maxAnswerBytes / double(1 << 20)));
    }
    if (sinkFailed) throw NetworkException(QStringLiteral("The answer could not be stored: ") + sink->errorString());
    if (timedOut || !raw->isFinished()) {
        throw NetworkException::unreachable(
            QStringLiteral("Request to %1 timed out after %2 s").arg(where).arg(timeoutMs / 1000.0));
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status: no connection was made, or it broke before an answer came.
    if (!status.isValid()) throw NetworkException::unreachable(raw->errorString());
    co_return HttpResponse{status.toInt(), std::move(answer), raw->rawHeader("ETag")};
}

}  // namespace

extern "C" Q_DECL_EXPORT HttpTransport* varnel_open_http_transport() { return new QtHttpTransport; }
