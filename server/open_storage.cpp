/*
 * Picks the storage engine by the prefix of the location, compared case-sensitively; whatever
 * lacks a PostgreSQL prefix goes unchanged to SqliteStorage.
 */
#include "pg_storage.h"
#include "sqlite_storage.h"

bool isPostgresLocation(const std::string& location)
{
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0
        || location.rfind("postgresql:", 0) == 0;
}

std::unique_ptr<Storage> openStorage(const std::string& location, int connections)
{
    if (isPostgresLocation(location)) {
        // "postgresql:" followed by a key=value connection string.
        const bool keywords = location.rfind("postgresql://", 0) != 0 && location.rfind("postgres://", 0) != 0;
        // "postgresql:host=db dbname=x" becomes "host=db dbname=x", while a URL is passed on
        // whole.
        return std::make_unique<PgStorage>(keywords ? location.substr(11) : location, connections);
    }
    return std::make_unique<SqliteStorage>(location, connections);
}
