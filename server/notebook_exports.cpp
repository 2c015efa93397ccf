/*
 * Streams a notebook's whole export as one chunked JSON answer and limits how many run at once.
 * start takes a place under the mutex and gives the content provider a shared Slot, so the place
 * comes back when the last copy of the provider is destroyed, however the transfer ended. write
 * then fills a batch from storage and sends it, in turn. The provider and the Slot hold references
 * to this object, so it must outlive the answers it started.
 */
#include "notebook_exports.h"

#include "page_check.h"

#include <cstdio>
#include <memory>

// Holds one of a notebook's export places while its answer exists.
class NotebookExports::Slot {
public:
    Slot(NotebookExports& owner, std::string notebook) : owner_(owner), notebook_(std::move(notebook)) {}
    ~Slot()
    {
        std::lock_guard lock(owner_.mutex_);
        // The entry goes when its count reaches zero, so the map holds only notebooks with exports
        // under way.
        if (--owner_.running_[notebook_] == 0)
            owner_.running_.erase(notebook_);
    }
    // A copy would give the same place back twice.
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

private:
    NotebookExports& owner_;
    const std::string notebook_;
};

NotebookExports::NotebookExports(Storage& storage, size_t perNotebook, size_t batchBytes)
    : storage_(storage)
    , perNotebook_(perNotebook)
    , batchBytes_(batchBytes)
{
}

bool NotebookExports::start(const std::string& notebook, httplib::Response& res)
{
    {
        std::lock_guard lock(mutex_);
        size_t& running = running_[notebook];
        if (running >= perNotebook_) {
            // Only a limit of 0 gets here with a count of 0: the lookup above has just created the
            // entry.
            if (running == 0)
                running_.erase(notebook);
            return false;
        }
        ++running;
    }
    // Made after the lock is released, because ~Slot locks the same mutex.
    auto slot = std::make_shared<Slot>(*this, notebook);
    res.status = 200;
    // "application/json" exactly would make the HTTP library compress the answer.
    res.set_chunked_content_provider("application/json; charset=utf-8",
                                     [this, notebook, slot](size_t, httplib::DataSink& sink) {
                                         return write(notebook, sink);
                                     });
    return true;
}

bool NotebookExports::write(const std::string& notebook, httplib::DataSink& sink)
{
    // The whole answer is written in this one call; false leaves it unfinished, which the
    // client sees as a broken transfer.
    try {
        std::string batch = R"({"schemaVersion":1,"days":[)";
        // Kept across batches, so that a later batch begins with the comma that parts it from the
        // one before.
        bool first = true;
        std::optional<std::string> after = std::string();
        while (after) {
            after = storage_.pagesAfter(notebook, *after, batchBytes_, [&](std::string_view, std::string_view page) {
                if (!first)
                    batch += ',';
                first = false;
                batch.append(page_check::exportForm(page));
            });
            // The closing brackets go out with the last batch; a notebook without pages gives
            // {"schemaVersion":1,"days":[]}.
            if (!after)
                batch += "]}";
            if (!sink.write(batch.data(), batch.size()))
                return false;
            batch.clear();
        }
        sink.done();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnel-server: export of %s failed: %s\n", notebook.c_str(), e.what());
        return false;
    }
}
