#include "access_log.h"

#include "sync_protocol.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <sys/stat.h>
#include <stdexcept>

namespace {

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Printable ASCII only, so that a request cannot forge or break log lines.
std::string printable(const std::string& text, size_t limit = 200)
{
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i)
        out += text[i] > 0x20 && text[i] < 0x7f ? text[i] : '?';
    if (text.size() > limit)
        out += "...";
    return out.empty() ? std::string("-") : out;
}

}  // namespace

std::FILE* AccessLog::open(const std::string& file)
{
    std::FILE* out = std::fopen(file.c_str(), "a");
    if (out)
        fchmod(fileno(out), 0600);
    return out;
}

AccessLog::AccessLog(const std::string& target)
    : target_(target)
{
    if (target == "off")
        return;
    if (target == "-" || target.empty()) {
        out_ = stderr;
        return;
    }
    out_ = open(target);
    if (!out_)
        throw std::runtime_error("access_log " + target + ": cannot open it for writing: " + std::strerror(errno));
    owned_ = true;
}

std::string AccessLog::reopen()
{
    if (!owned_)
        return {};
    std::FILE* fresh = open(target_);
    if (!fresh)
        return "access_log " + target_ + ": cannot open it again: " + std::strerror(errno);
    std::lock_guard lock(mutex_);
    std::fclose(out_);
    out_ = fresh;
    return {};
}

AccessLog::~AccessLog()
{
    if (owned_)
        std::fclose(out_);
}

void AccessLog::request(const httplib::Request& req, const httplib::Response& res, double milliseconds,
                        size_t bytesSent, bool complete)
{
    if (!out_)
        return;
    const std::string notebook = req.get_header_value("X-DB-Name");
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.1fms", milliseconds);
    write(utcNow() + " " + printable(req.remote_addr) + " " + printable(req.method) + " " + printable(req.path) + " "
          + std::to_string(res.status) + " " + std::to_string(bytesSent) + " " + duration + " "
          + (sync_protocol::isNotebookName(notebook) ? notebook : std::string("-"))
          + (complete ? " complete" : " incomplete"));
}

void AccessLog::refusal(int status, const std::string& remote)
{
    if (out_)
        write(utcNow() + " " + printable(remote) + " - - " + std::to_string(status) + " 0 - - -");
}

void AccessLog::write(const std::string& line)
{
    std::lock_guard lock(mutex_);
    std::fputs((line + "\n").c_str(), out_);
    std::fflush(out_);
}
