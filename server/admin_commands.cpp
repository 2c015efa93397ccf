#include "admin_commands.h"

#include "key_hash.h"
#include "sync_protocol.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <ctime>
#include <ostream>
#include <set>
#include <stdexcept>

namespace {

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string utc(int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

int usage(std::ostream& err, const std::string& problem)
{
    err << "varnel-server: " << problem << "\n"
        << "commands: notebook add NAME... | notebook list | notebook remove NAME --yes | notebook rotate-key NAME\n"
        << "          reports [--notebook NAME] [--limit N] | copy --to DATABASE\n";
    return 2;
}

bool validName(const std::string& name, std::ostream& err)
{
    if (sync_protocol::isNotebookName(name))
        return true;
    usage(err, "a notebook name is 1 to 64 letters, digits, \"_\", \"-\" or \".\", not starting with \".\"");
    return false;
}

// Several names print "NAME KEY" lines; one name prints the key alone.
int addNotebooks(Storage& storage, const std::vector<std::string>& names, std::ostream& out, std::ostream& err)
{
    // Everything is checked before the first notebook is made.
    std::set<std::string> seen;
    for (const std::string& name : names) {
        if (name.rfind("-", 0) == 0)
            return usage(err, "notebook add takes no option " + name);
        if (!validName(name, err))
            return 2;
        if (!seen.insert(name).second)
            return usage(err, "the name " + name + " is given twice");
    }
    const std::string secret = storage.serverSecret();
    for (const std::string& name : names) {
        const std::string key = key_hash::newKey();
        if (!storage.addNotebook(name, key_hash::hash(key, secret), nowSeconds())) {
            err << "varnel-server: a notebook named " << name << " exists already\n";
            return 1;
        }
        // The key is shown this once; the server keeps only its hash.
        out << (names.size() > 1 ? name + " " : std::string()) << key << "\n";
    }
    err << "Enter the access key in the notebook's settings in VARNEL; it is not shown again.\n";
    return 0;
}

int notebookCommand(Storage& storage, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() < 2)
        return usage(err, "notebook needs one of add, list, rotate-key, remove");
    const std::string& verb = args[1];
    if (verb == "list" && args.size() == 2) {
        for (const auto& n : storage.notebooks())
            out << n.name << "\t" << utc(n.createdAt) << "\t" << n.pageCount << " pages\n";
        return 0;
    }
    if (args.size() < 3)
        return usage(err, "notebook " + verb + " needs a NAME");
    if (verb == "add")
        return addNotebooks(storage, std::vector<std::string>(args.begin() + 2, args.end()), out, err);
    const std::string& name = args[2];
    if (!validName(name, err))
        return 2;
    if (verb == "rotate-key" && args.size() == 3) {
        const std::string key = key_hash::newKey();
        if (!storage.setKeyHash(name, key_hash::hash(key, storage.serverSecret()))) {
            err << "varnel-server: there is no notebook named " << name << "\n";
            return 1;
        }
        out << key << "\n";
        err << "New key for " << name << "; the old key no longer works. Enter it in the notebook's settings in "
            << "VARNEL; it is not shown again.\n";
        return 0;
    }
    if (verb == "remove" && args.size() == 4 && args[3] == "--yes") {
        if (!storage.removeNotebook(name)) {
            err << "varnel-server: there is no notebook named " << name << "\n";
            return 1;
        }
        err << "Notebook " << name << " removed with its pages and reports.\n";
        return 0;
    }
    if (verb == "remove")
        return usage(err, "notebook remove deletes every page of the notebook; confirm with --yes");
    return usage(err, "unknown notebook command");
}

int reportsCommand(Storage& storage, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string notebook;
    int limit = 100;
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage(err, args[i] + " needs a value");
        if (args[i] == "--notebook")
            notebook = args[i + 1];
        else if (args[i] == "--limit") {
            const std::string& text = args[i + 1];
            size_t used = 0;
            try {
                limit = std::stoi(text, &used);
            } catch (const std::exception&) {
                limit = 0;
            }
            if (limit < 1 || used != text.size() || !std::isdigit(static_cast<unsigned char>(text[0])))
                return usage(err, "--limit must be a whole positive number");
        } else
            return usage(err, "unknown option " + args[i]);
    }
    // One JSON object per line: easy to read and to feed to other tools.
    for (const auto& r : storage.reports(notebook, limit)) {
        nlohmann::ordered_json line{{"id", r.id}, {"notebook", r.notebook}, {"receivedAt", utc(r.receivedAt)}};
        line["report"] = nlohmann::ordered_json::parse(r.body, nullptr, false);
        out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    }
    return 0;
}

}  // namespace

void copyStorage(Storage& from, Storage& to, std::ostream& progress)
{
    const auto notebooks = from.notebooks();
    std::set<std::string> existing;
    for (const auto& n : to.notebooks())
        existing.insert(n.name);
    for (const auto& n : notebooks)
        if (existing.count(n.name))
            throw std::runtime_error("the target already has a notebook named " + n.name);
    // The key hashes only work with the secret they were made under.
    const std::string secret = from.serverSecret();
    if (to.serverSecret() != secret) {
        if (!existing.empty())
            throw std::runtime_error("the target has notebooks of its own, whose keys are hashed under another secret");
        to.setServerSecret(secret);
    }
    for (const auto& n : notebooks) {
        std::vector<std::pair<std::string, std::string>> pages;
        from.forEachPage(n.name, [&](std::string_view key, std::string_view body) {
            pages.emplace_back(std::string(key), std::string(body));
        });
        to.addNotebook(n.name, n.keyHash, n.createdAt);
        to.putPages(n.name, pages);
        const auto reports = from.reports(n.name, 1 << 30);
        for (const auto& r : reports)
            to.addReport(n.name, r.receivedAt, r.body);
        progress << n.name << ": " << pages.size() << " pages, " << reports.size() << " reports\n";
    }
}

int runAdminCommand(Storage& storage, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
        return usage(err, "no command");
    try {
        if (args[0] == "notebook")
            return notebookCommand(storage, args, out, err);
        if (args[0] == "reports")
            return reportsCommand(storage, args, out, err);
        if (args[0] == "copy") {
            if (args.size() != 3 || args[1] != "--to")
                return usage(err, "copy needs --to DATABASE");
            const auto target = openStorage(args[2], 2);
            copyStorage(storage, *target, err);
            return 0;
        }
    } catch (const std::exception& e) {
        err << "varnel-server: " << e.what() << "\n";
        return 1;
    }
    return usage(err, "unknown command " + args[0]);
}
