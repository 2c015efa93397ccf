#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class QIODevice;

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QByteArray etag;  // the answer's ETag header, empty without one
};

struct HttpRequest {
    QByteArray verb;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;  // sent in this order
    QByteArray body;
    int timeoutMs = 0;
    qint64 maxAnswerBytes = 0;
    // With a sink, the answer's body is written there as it arrives and the response's body
    // stays empty.
    QIODevice* sink = nullptr;
};

// The program's HTTP exchanges. On Linux the toolkit's network library, with everything it
// brings (about 1.7 MB of resident memory), is loaded when the first transport is opened:
// a start that never reaches a server never loads it.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    // One exchange with a limit on its whole duration and on the size of its answer. Network
    // failures, the time limit and an answer body of more than maxAnswerBytes (as announced or
    // as received) throw NetworkException; any HTTP status is returned. Redirects are not
    // followed. The transport may go while an exchange runs: the exchange then throws "cut
    // short" without touching it.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // Every exchange still running ends now (each one throws "cut short").
    virtual void cutShort() = 0;

    // A new transport. When the network library cannot be loaded, every exchange of the
    // transport throws NetworkException saying why.
    static std::unique_ptr<HttpTransport> open();
};

// The network library's one entry (network/qt_http_transport.cpp).
extern "C" HttpTransport* varnel_open_http_transport();
