#pragma once

#include "services/sync/credential_store.h"

#include <memory>

class QObject;

// A credential store asked only once the window's first frame is on screen (or after
// `latestMs`, whichever comes first): the system's store may first have to be started on the
// desktop's bus, and the first frame does not share the processor with that. Operations asked
// for earlier wait until then, and then go to the store as they came.
class FirstFrameCredentialStore : public CredentialStore,
                                  public std::enable_shared_from_this<FirstFrameCredentialStore> {
public:
    static constexpr int kLatestMs = 3000;

    explicit FirstFrameCredentialStore(std::shared_ptr<const CredentialStore> store, int latestMs = kLatestMs);
    ~FirstFrameCredentialStore() override;

    // The first frame is on screen: operations go to the store from now on.
    void open();

    QCoro::Task<Result> read(QString notebookId) const override;
    QCoro::Task<Result> write(QString notebookId, NotebookSecrets secrets) const override;
    QCoro::Task<Result> remove(QString notebookId) const override;

    // What the operations wait on (defined beside them).
    class Gate;

private:
    std::shared_ptr<const CredentialStore> store_;
    std::shared_ptr<Gate> gate_;
};
