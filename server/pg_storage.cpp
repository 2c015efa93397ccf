/*
 * Keeps notebooks, their day pages, reports and the key secret in PostgreSQL through libpq. The
 * constructor opens the connections and brings the schema up to date before any other call can
 * run. After that an operation leases one connection from the shared idle list, runs its
 * statements there, copies or visits the rows, and gives the connection back when the lease goes
 * out of scope. Failed statements become exceptions in one place, which tells a full disk and an
 * unknown notebook from other errors. Page quotas are decided by functions inside the database.
 */
#include "pg_storage.h"

#include "key_hash.h"
#include "storage_error.h"

#include <libpq-fe.h>

#include <chrono>
#include <map>
#include <stdexcept>

namespace {

// Page times come from this machine's clock, not the database's, so servers sharing a database
// should agree on the time.
int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Any number, the same for every server of this schema.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7428001)";

// Order matters: `pages` and `reports` refer to `notebooks`, which must exist first. A database
// already past a version skips that version's statements, so a schema change needs a new version
// of its own; editing a list here reaches only databases that have yet to run it.
const char* const kSchemaV1[] = {
    "CREATE TABLE notebooks(name text PRIMARY KEY, key_hash text NOT NULL, created_at bigint NOT NULL)",
    "CREATE TABLE pages(notebook text NOT NULL REFERENCES notebooks(name) ON DELETE CASCADE,"
    " day_key text NOT NULL, body text NOT NULL, updated_at bigint NOT NULL, PRIMARY KEY(notebook, day_key))",
    "CREATE TABLE reports(id bigserial PRIMARY KEY,"
    " notebook text NOT NULL REFERENCES notebooks(name) ON DELETE CASCADE,"
    " received_at bigint NOT NULL, body text NOT NULL)",
    "CREATE INDEX reports_by_notebook ON reports(notebook, id)",
};

// Version 2: the secret of the key hashes.
constexpr const char* kSchemaV2 = "CREATE TABLE server_settings(name text PRIMARY KEY, value text NOT NULL)";

// Version 3: each notebook keeps the number and bytes of its pages (kept by a trigger), and
// page writes and removals lock their notebook's row first, so that a notebook's quota holds
// however many servers write to it at once.
const char* const kSchemaV3[] = {
    "ALTER TABLE notebooks ADD COLUMN page_count bigint NOT NULL DEFAULT 0",
    "ALTER TABLE notebooks ADD COLUMN page_bytes bigint NOT NULL DEFAULT 0",
    "UPDATE notebooks n SET page_count = (SELECT count(*) FROM pages p WHERE p.notebook = n.name),"
    " page_bytes = (SELECT coalesce(sum(octet_length(p.body)), 0) FROM pages p WHERE p.notebook = n.name)",
    R"(CREATE FUNCTION count_pages() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    UPDATE notebooks SET page_count = page_count + 1, page_bytes = page_bytes + octet_length(NEW.body)
      WHERE name = NEW.notebook;
  ELSIF TG_OP = 'UPDATE' THEN
    UPDATE notebooks SET page_bytes = page_bytes - octet_length(OLD.body) + octet_length(NEW.body)
      WHERE name = NEW.notebook;
  ELSE
    UPDATE notebooks SET page_count = page_count - 1, page_bytes = page_bytes - octet_length(OLD.body)
      WHERE name = OLD.notebook;
  END IF;
  RETURN NULL;
END $$)",
    "CREATE TRIGGER pages_counted AFTER INSERT OR UPDATE OR DELETE ON pages FOR EACH ROW EXECUTE FUNCTION count_pages()",
    // 0: stored; 1: too many pages; 2: too many bytes. A write that leaves the notebook over a
    // limit is refused only when it takes it further over.
    R"(CREATE FUNCTION put_page(nb text, key text, page text, at bigint, max_pages bigint, max_bytes bigint)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
  pages_before bigint; bytes_before bigint; old_size bigint; pages_after bigint; bytes_after bigint;
BEGIN
  SELECT page_count, page_bytes INTO pages_before, bytes_before FROM notebooks WHERE name = nb FOR UPDATE;
  IF FOUND THEN
    SELECT octet_length(body) INTO old_size FROM pages WHERE notebook = nb AND day_key = key;
    pages_after := pages_before + CASE WHEN old_size IS NULL THEN 1 ELSE 0 END;
    bytes_after := bytes_before - coalesce(old_size, 0) + octet_length(page);
    IF pages_after > max_pages AND pages_after > pages_before THEN RETURN 1; END IF;
    IF bytes_after > max_bytes AND bytes_after > bytes_before THEN RETURN 2; END IF;
  END IF;
  INSERT INTO pages(notebook, day_key, body, updated_at) VALUES (nb, key, page, at)
    ON CONFLICT (notebook, day_key) DO UPDATE SET body = excluded.body, updated_at = excluded.updated_at;
  RETURN 0;
END $$)",
    R"(CREATE FUNCTION remove_page(nb text, key text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM 1 FROM notebooks WHERE name = nb FOR UPDATE;
  DELETE FROM pages WHERE notebook = nb AND day_key = key;
END $$)",
};

// Page keys fetched at a time when looking for the next pages of an export.
constexpr int kKeysPerBatch = 1000;

// Owns one libpq result and clears it exactly once. It may hold null, which libpq returns when it
// could not even build a result; PQclear accepts that.
struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* result) : r(result) {}
    // Leaves the source null, so its destructor frees nothing.
    Result(Result&& other) noexcept : r(other.r) { other.r = nullptr; }
    ~Result() { PQclear(r); }
    int rows() const { return PQntuples(r); }
    std::string text(int row, int column) const
    {
        return std::string(PQgetvalue(r, row, column), size_t(PQgetlength(r, row, column)));
    }
    // A NULL column reads as empty text in libpq, on which std::stoll throws; queries read through
    // this must give a number in every row.
    int64_t integer(int row, int column) const { return std::stoll(PQgetvalue(r, row, column)); }
    // Rows affected by an INSERT, UPDATE or DELETE, which libpq gives as text; it is empty for
    // commands without a count, taken here as 0. Rows removed by a cascade are not included.
    int changed() const
    {
        const char* n = PQcmdTuples(r);
        return n && *n ? std::atoi(n) : 0;
    }
};

}  // namespace

// One database session together with the names of the statements prepared in it. It has no lock of
// its own: a lease gives it to one user at a time.
class PgStorage::Connection {
public:
    explicit Connection(const std::string& conninfo)
        : conn_(PQconnectdb(conninfo.c_str()))
    {
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish. The
            // destructor does not run when a constructor throws, hence the explicit PQfinish here.
            const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            throw std::runtime_error("cannot connect to PostgreSQL: " + why);
        }
        PQsetClientEncoding(conn_, "UTF8");
    }
    ~Connection() { PQfinish(conn_); }

    // A broken connection (the database restarted) is re-opened before use.
    void revive()
    {
        // PQstatus tells what libpq last saw without asking the server. A connection that broke
        // while idle can therefore pass here; its first statement then fails, and a later lease
        // reopens it.
        if (PQstatus(conn_) == CONNECTION_OK)
            return;
        PQreset(conn_);
        // Prepared statements belong to the session that PQreset has just ended, so their names
        // must be forgotten or the next run would execute statements the server no longer knows.
        prepared_.clear();
        if (PQstatus(conn_) != CONNECTION_OK)
            throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(conn_));
    }

    void exec(const char* sql)
    {
        Result r(PQexec(conn_, sql));
        check(r, sql);
    }

    // Runs a prepared statement with text parameters.
    Result run(const char* sql, std::initializer_list<std::string> params)
    {
        // The map is keyed by the pointer, not the text, so `sql` must be a string literal or
        // otherwise live unchanged as long as the connection. A reused buffer would run the
        // statement first prepared from it.
        std::string& name = prepared_[sql];
        if (name.empty()) {
            const std::string candidate = "s" + std::to_string(prepared_.size());
            // No parameter types are given, so the server infers them; this is why the statements
            // cast numbers, as in `$3::bigint`.
            Result p(PQprepare(conn_, candidate.c_str(), sql, int(params.size()), nullptr));
            check(p, sql);
            name = candidate;
        }
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (const std::string& p : params) {
            values.push_back(p.c_str());
            lengths.push_back(int(p.size()));
        }
        // All parameters go in text format, for which libpq ignores the lengths and reads up to
        // the first NUL. Values must therefore contain no NUL bytes. The pointers refer to the
        // caller's strings, which outlive this call.
        Result r(PQexecPrepared(conn_, name.c_str(), int(values.size()), values.data(), lengths.data(), nullptr, 0));
        check(r, sql);
        return r;
    }

private:
    // Returns only for a completed command or a row set; everything else throws. Callers can thus
    // use a result without looking at its status.
    void check(const Result& r, const char* sql)
    {
        const ExecStatusType status = PQresultStatus(r.r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        const std::string why = r.r ? PQresultErrorMessage(r.r) : PQerrorMessage(conn_);
        if (PQstatus(conn_) != CONNECTION_OK)
            prepared_.clear();
        const std::string what = "PostgreSQL: " + why + " (in: " + std::string(sql).substr(0, 60) + ")";
        // The SQLSTATE is absent when the failure arose in libpq itself, such as a lost
        // connection; such errors end as the plain runtime_error below.
        const char* state = r.r ? PQresultErrorField(r.r, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::string(state) == "53100")  // disk_full
            throw StorageError(StorageError::Kind::diskFull, what);
        // Writing a page or report for a notebook that does not exist breaks its foreign key, so
        // callers learn of the missing notebook here without a query beforehand.
        if (state && std::string(state) == "23503")  // foreign_key_violation
            throw StorageError(StorageError::Kind::noSuchNotebook, what);
        throw std::runtime_error(what);
    }

    PGconn* conn_;
    std::map<const char*, std::string> prepared_;
};

// Holds a connection out of the pool for as long as it lives. A moved-from lease has no connection
// and returns nothing.
class PgStorage::Lease {
public:
    Lease(PgStorage& owner, std::unique_ptr<Connection> c) : owner_(owner), c_(std::move(c)) {}
    Lease(Lease&& other) noexcept : owner_(other.owner_), c_(std::move(other.c_)) {}
    ~Lease()
    {
        if (!c_)
            return;
        // The connection goes back under the pool's mutex, then one waiting thread is woken. This
        // also happens when an operation throws; a broken connection is repaired at its next
        // lease.
        std::lock_guard lock(owner_.poolMutex_);
        owner_.idle_.push_back(std::move(c_));
        owner_.poolFree_.notify_one();
    }
    Connection* operator->() { return c_.get(); }

private:
    PgStorage& owner_;
    std::unique_ptr<Connection> c_;
};

namespace {

// Runs `body` in one transaction on `c`, rolling back when it throws.
template <typename Conn, typename Body>
void transaction(Conn& c, Body body)
{
    // Stands outside the try block: when BEGIN itself fails there is nothing to roll back.
    c->exec("BEGIN");
    try {
        body();
        c->exec("COMMIT");
    } catch (...) {
        try {
            // An error here is dropped so that the caller gets the one that caused the rollback.
            // If the connection is gone, the server ends the transaction by itself.
            c->exec("ROLLBACK");
        } catch (const std::exception&) {
        }
        throw;
    }
}

}  // namespace

PgStorage::PgStorage(const std::string& conninfo, int connections)
{
    auto first = std::make_unique<Connection>(conninfo);
    Connection* c = first.get();
    c->exec("SET client_min_messages = warning");
    c->exec("BEGIN");
    try {
        // The lock lasts until the transaction ends, so it must be taken after BEGIN and before
        // the version is read. A second server starting meanwhile waits here, then finds the
        // finished schema and creates nothing twice.
        c->exec(kSchemaLock);
        c->exec("CREATE TABLE IF NOT EXISTS schema_version(version integer NOT NULL)");
        Result r = c->run("SELECT version FROM schema_version", {});
        // No row means a new database, version 0, which runs every step. A database at version 1
        // skips the first list and runs the steps for 2 and 3. PostgreSQL rolls back table changes
        // too, so a failure midway leaves the old schema whole.
        const int version = r.rows() > 0 ? int(r.integer(0, 0)) : 0;
        if (version > kSchemaVersion)
            throw std::runtime_error("the database was written by a newer server (schema version "
                                     + std::to_string(version) + ")");
        if (version < 1)
            for (const char* sql : kSchemaV1)
                c->exec(sql);
        if (version < 2) {
            c->exec(kSchemaV2);
            // Made once, on the way to version 2. A fresh secret at every start would leave the
            // stored HMAC key hashes without a match.
            c->run("INSERT INTO server_settings(name, value) VALUES ('key_secret', $1)", {key_hash::newSecret()});
        }
        if (version < 3)
            for (const char* sql : kSchemaV3)
                c->exec(sql);
        c->exec("DELETE FROM schema_version");
        c->run("INSERT INTO schema_version(version) VALUES ($1::integer)", {std::to_string(kSchemaVersion)});
        c->exec("COMMIT");
    } catch (...) {
        try {
            c->exec("ROLLBACK");
        } catch (const std::exception&) {
        }
        throw;
    }
    idle_.push_back(std::move(first));
    // The first connection counts towards the total: 4 opens three more, and 0 or less still
    // leaves one. They are opened after the schema is committed.
    for (int i = 1; i < std::max(1, connections); ++i)
        idle_.push_back(std::make_unique<Connection>(conninfo));
}

PgStorage::~PgStorage() = default;

PgStorage::Lease PgStorage::lease()
{
    std::unique_lock lock(poolMutex_);
    // Waits without a time limit. A thread that already holds a lease must not ask for another,
    // since with every connection taken it could wait for itself.
    poolFree_.wait(lock, [this] { return !idle_.empty(); });
    auto c = std::move(idle_.back());
    idle_.pop_back();
    // Reconnecting can be slow and must not block the whole pool. The mutex must also be free
    // because the lease's destructor locks it if revive throws.
    lock.unlock();
    // Built before revive, so that a failed reconnection still puts the connection back instead of
    // shrinking the pool.
    Lease l(*this, std::move(c));
    l->revive();
    return l;
}

int PgStorage::schemaVersion()
{
    auto c = lease();
    Result r = c->run("SELECT version FROM schema_version", {});
    return r.rows() > 0 ? int(r.integer(0, 0)) : 0;
}

void PgStorage::ping()
{
    auto c = lease();
    c->run("SELECT 1", {});
}

std::string PgStorage::serverSecret()
{
    auto c = lease();
    Result r = c->run("SELECT value FROM server_settings WHERE name = 'key_secret'", {});
    if (r.rows() == 0)
        throw std::runtime_error("PostgreSQL: the key secret is missing");
    return r.text(0, 0);
}

// Key hashes in the HMAC form made under the former secret stop matching once this is stored.
void PgStorage::setServerSecret(const std::string& secret)
{
    auto c = lease();
    c->run("UPDATE server_settings SET value = $1 WHERE name = 'key_secret'", {secret});
}

std::optional<std::string> PgStorage::keyHash(const std::string& notebook)
{
    auto c = lease();
    Result r = c->run("SELECT key_hash FROM notebooks WHERE name = $1", {notebook});
    if (r.rows() == 0)
        return std::nullopt;
    return r.text(0, 0);
}

// An existing name changes no row and gives false, leaving the notebook and its key hash as they
// were.
bool PgStorage::addNotebook(const std::string& name, const std::string& keyHash, int64_t createdAt)
{
    auto c = lease();
    return c->run("INSERT INTO notebooks(name, key_hash, created_at) VALUES ($1, $2, $3::bigint)"
                  " ON CONFLICT (name) DO NOTHING",
                  {name, keyHash, std::to_string(createdAt)})
               .changed()
        == 1;
}

bool PgStorage::setKeyHash(const std::string& name, const std::string& keyHash)
{
    auto c = lease();
    return c->run("UPDATE notebooks SET key_hash = $2 WHERE name = $1", {name, keyHash}).changed() == 1;
}

// Replaces the hash only while it is still `oldHash`. If the key was changed between the caller's
// check and this update, no row matches and the newer hash stays.
bool PgStorage::replaceKeyHash(const std::string& name, const std::string& oldHash, const std::string& newHash)
{
    auto c = lease();
    return c->run("UPDATE notebooks SET key_hash = $3 WHERE name = $1 AND key_hash = $2", {name, oldHash, newHash})
               .changed()
        == 1;
}

// The notebook's pages and reports go with it through the cascading foreign keys.
bool PgStorage::removeNotebook(const std::string& name)
{
    auto c = lease();
    return c->run("DELETE FROM notebooks WHERE name = $1", {name}).changed() == 1;
}

std::vector<Storage::Notebook> PgStorage::notebooks()
{
    auto c = lease();
    Result r = c->run("SELECT n.name, n.key_hash, n.created_at, (SELECT count(*) FROM pages p WHERE p.notebook = n.name)"
                      " FROM notebooks n ORDER BY n.name",
                      {});
    std::vector<Notebook> out;
    // Fields are filled by position, so the select list and the order of Notebook's fields must
    // change together.
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({r.text(i, 0), r.text(i, 1), r.integer(i, 2), r.integer(i, 3)});
    return out;
}

std::optional<std::string> PgStorage::page(const std::string& notebook, const std::string& key)
{
    auto c = lease();
    Result r = c->run("SELECT body FROM pages WHERE notebook = $1 AND day_key = $2", {notebook, key});
    if (r.rows() == 0)
        return std::nullopt;
    return r.text(0, 0);
}

Storage::PutResult PgStorage::putPage(const std::string& notebook, const std::string& key, const std::string& body,
                                      Quota quota)
{
    auto c = lease();
    // One statement is a transaction of its own, so the row lock in put_page covers both the quota
    // check and the write. With a limit of 100 bytes and 120 stored, replacing a page of 30 by one
    // of 20 gives 110 and is stored; one of 40 gives 130 and returns 2.
    Result r = c->run("SELECT put_page($1, $2, $3, $4::bigint, $5::bigint, $6::bigint)",
                      {notebook, key, body, std::to_string(nowSeconds()), std::to_string(quota.pages),
                       std::to_string(quota.bytes)});
    switch (r.integer(0, 0)) {
    case 1: return PutResult::tooManyPages;
    case 2: return PutResult::tooManyBytes;
    default: return PutResult::stored;
    }
}

// Reads, decides and writes under one row lock. `expected` runs while that lock is held, so it
// should be quick and must not write to this notebook through the storage: that write would wait
// for this transaction.
Storage::PutResult PgStorage::putPageIf(const std::string& notebook, const std::string& key, const std::string& body,
                                        const std::function<bool(const std::optional<std::string>&)>& expected,
                                        std::optional<std::string>& current, Quota quota)
{
    auto c = lease();
    PutResult result = PutResult::stored;
    transaction(c, [&] {
        // Every write of a notebook's pages locks its row first (put_page, remove_page).
        c->run("SELECT 1 FROM notebooks WHERE name = $1 FOR UPDATE", {notebook});
        Result stored = c->run("SELECT body FROM pages WHERE notebook = $1 AND day_key = $2", {notebook, key});
        // Set before the decision, so a caller told `changed` also has the page that was found, or
        // nothing if there was none.
        current = stored.rows() > 0 ? std::optional(stored.text(0, 0)) : std::nullopt;
        if (!expected(current)) {
            result = PutResult::changed;
            // Leaves only the lambda; the transaction then commits without a write, which releases
            // the row lock.
            return;
        }
        Result r = c->run("SELECT put_page($1, $2, $3, $4::bigint, $5::bigint, $6::bigint)",
                          {notebook, key, body, std::to_string(nowSeconds()), std::to_string(quota.pages),
                           std::to_string(quota.bytes)});
        switch (r.integer(0, 0)) {
        case 1: result = PutResult::tooManyPages; break;
        case 2: result = PutResult::tooManyBytes; break;
        default: result = PutResult::stored; break;
        }
    });
    return result;
}

// Applies no quota, though the trigger still counts these pages. All are stored or none; if a key
// occurs twice, the later body wins.
void PgStorage::putPages(const std::string& notebook, const std::vector<std::pair<std::string, std::string>>& pages)
{
    auto c = lease();
    const std::string now = std::to_string(nowSeconds());
    transaction(c, [&] {
        for (const auto& [key, body] : pages)
            c->run("INSERT INTO pages(notebook, day_key, body, updated_at) VALUES ($1, $2, $3, $4::bigint)"
                   " ON CONFLICT (notebook, day_key) DO UPDATE SET body = excluded.body, updated_at = excluded.updated_at",
                   {notebook, key, body, now});
    });
}

void PgStorage::removePage(const std::string& notebook, const std::string& key)
{
    auto c = lease();
    c->run("SELECT remove_page($1, $2)", {notebook, key});
}

// The whole notebook is held in memory while visiting. The views point into the result and end
// with this call, so a visitor must copy what it keeps. The connection stays leased throughout, so
// the visitor should not call the storage.
void PgStorage::forEachPage(const std::string& notebook, const PageVisitor& visit)
{
    auto c = lease();
    Result r = c->run("SELECT day_key, body FROM pages WHERE notebook = $1 ORDER BY day_key COLLATE \"C\"", {notebook});
    for (int i = 0; i < r.rows(); ++i)
        visit(std::string_view(PQgetvalue(r.r, i, 0), size_t(PQgetlength(r.r, i, 0))),
              std::string_view(PQgetvalue(r.r, i, 1), size_t(PQgetlength(r.r, i, 1))));
}

// Returns the key to pass as `after` next time, or nothing at the end. `bytes` must be above 0:
// otherwise no page is taken, which reads as the end.
std::optional<std::string> PgStorage::pagesAfter(const std::string& notebook, const std::string& after,
                                                 size_t bytes, const PageVisitor& visit)
{
    auto c = lease();
    // First the keys and sizes, then the bodies of as many pages as make up `bytes`: a
    // result set is held whole in memory, so it must not hold every page.
    Result sizes = c->run("SELECT day_key, octet_length(body) FROM pages WHERE notebook = $1"
                          " AND day_key COLLATE \"C\" > $2 ORDER BY day_key COLLATE \"C\" LIMIT $3::integer",
                          {notebook, after, std::to_string(kKeysPerBatch)});
    std::string keys = "{";
    size_t taken = 0, total = 0;
    // The size is tested before a page is added, so a page larger than `bytes` still goes out.
    // With `bytes` 100 and sizes 60, 50 and 70, the first two are taken, 110 in total, and the
    // third waits for the next call.
    while (taken < size_t(sizes.rows()) && total < bytes) {
        keys += (taken ? "," : "") + sizes.text(int(taken), 0);  // day keys are digits and "-"
        total += size_t(sizes.integer(int(taken), 1));
        ++taken;
    }
    if (taken == 0)
        return std::nullopt;
    keys += "}";
    Result r = c->run("SELECT day_key, body FROM pages WHERE notebook = $1 AND day_key = ANY($2::text[])"
                      " ORDER BY day_key COLLATE \"C\"",
                      {notebook, keys});
    for (int i = 0; i < r.rows(); ++i)
        visit(std::string_view(PQgetvalue(r.r, i, 0), size_t(PQgetlength(r.r, i, 0))),
              std::string_view(PQgetvalue(r.r, i, 1), size_t(PQgetlength(r.r, i, 1))));
    // Taken from the key list rather than the bodies: a page removed between the two queries is
    // missing from the second, but the walk still moves past it.
    const std::string last = sizes.text(int(taken) - 1, 0);
    // Fewer keys than the limit, all of them taken, means none are left. With exactly 1000 taken,
    // more may follow, so the last key is returned and the next call finds out.
    if (taken == size_t(sizes.rows()) && sizes.rows() < kKeysPerBatch)
        return std::nullopt;
    return last;
}

void PgStorage::addReport(const std::string& notebook, int64_t receivedAt, const std::string& body)
{
    auto c = lease();
    c->run("INSERT INTO reports(notebook, received_at, body) VALUES ($1, $2::bigint, $3)",
           {notebook, std::to_string(receivedAt), body});
}

std::vector<Storage::Report> PgStorage::reports(const std::string& notebook, int limit)
{
    auto c = lease();
    // The inner query picks the newest reports and the outer one puts them back in ascending
    // order: of ids 1 to 5 with a limit of 2 it picks 5 and 4, and returns 4, 5.
    Result r = c->run("SELECT id, notebook, received_at, body FROM (SELECT * FROM reports WHERE $1 = '' OR notebook = $1"
                      " ORDER BY id DESC LIMIT $2::integer) newest ORDER BY id",
                      {notebook, std::to_string(limit)});
    std::vector<Report> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({r.integer(i, 0), r.text(i, 1), r.integer(i, 2), r.text(i, 3)});
    return out;
}
