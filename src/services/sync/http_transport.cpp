#include "services/sync/http_transport.h"

#include "services/sync/network_failure.h"

#ifdef VARNEL_NETWORK_ON_DEMAND
#include <QDebug>
#include <QFileInfo>
#include <dlfcn.h>

namespace {

constexpr char kLibraryFile[] = "libvarnel_network.so";

// Exchanges when the network library could not be loaded: each one says why.
class MissingTransport final : public HttpTransport {
public:
    explicit MissingTransport(QString reason) : reason_(std::move(reason)) {}
    QCoro::Task<HttpResponse> send(HttpRequest) override { return fail(reason_); }
    void cutShort() override {}

private:
    static QCoro::Task<HttpResponse> fail(QString reason) {
        throw NetworkException(reason);
        co_return HttpResponse{};
    }
    QString reason_;
};

using Entry = HttpTransport* (*)();

// The network library lies beside the binary that holds this code (the application library
// in the bundle's "data" folder), or in the "data" folder beside it (a program of the build
// tree). No other place is searched.
Entry loadEntry(QString* reason) {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&HttpTransport::open), &self) || !self.dli_fname) {
        *reason = QStringLiteral("the program's own folder is unknown");
        return nullptr;
    }
    const QString folder = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath();
    QString errors;
    for (const QString& path : {folder + u'/' + QLatin1String(kLibraryFile),
                                folder + QStringLiteral("/data/") + QLatin1String(kLibraryFile)}) {
        if (!QFileInfo::exists(path)) continue;
        void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            errors += QString::fromLocal8Bit(dlerror()) + u' ';
            continue;
        }
        // The library stays loaded: transports and their exchanges run its code to the end.
        if (auto entry = reinterpret_cast<Entry>(dlsym(library, "varnel_open_http_transport"))) return entry;
        errors += path + QStringLiteral(" has no entry ");
    }
    *reason = errors.isEmpty() ? QLatin1String(kLibraryFile) + QStringLiteral(" was not found beside ") + folder
                               : errors.trimmed();
    return nullptr;
}

}  // namespace

std::unique_ptr<HttpTransport> HttpTransport::open() {
    static QString reason;
    static const Entry entry = [] {
        const Entry found = loadEntry(&reason);
        if (!found) qWarning().noquote() << "The network library could not be loaded:" << reason;
        return found;
    }();
    if (!entry) return std::make_unique<MissingTransport>(QStringLiteral("The network library could not be loaded: ") + reason);
    return std::unique_ptr<HttpTransport>(entry());
}

#else

std::unique_ptr<HttpTransport> HttpTransport::open() { return std::unique_ptr<HttpTransport>(varnel_open_http_transport()); }

#endif
