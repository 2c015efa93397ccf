#pragma once

#include "storage.h"

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>

// The full exports of notebooks, written while they are read: the pages come from storage a
// batch of about `batchBytes` at a time, and the database is let go before a batch is sent,
// so an export holds one batch in memory however large its notebook is and however slowly
// its client reads. Every page goes out as one JSON object (or null), so the answer is valid
// JSON whatever was stored. A notebook has at most `perNotebook` exports under way at once.
class NotebookExports {
public:
    NotebookExports(Storage& storage, size_t perNotebook, size_t batchBytes = 256 * 1024);

    // Sets `res` to stream the export of `notebook`; false, with `res` untouched, when that
    // notebook has as many exports under way as it may.
    bool start(const std::string& notebook, httplib::Response& res);

private:
    class Slot;
    bool write(const std::string& notebook, httplib::DataSink& sink);

    Storage& storage_;
    const size_t perNotebook_;
    const size_t batchBytes_;
    std::mutex mutex_;
    std::map<std::string, size_t> running_;
};
