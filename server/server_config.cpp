/*
 * Turns setting names and their text into the typed fields of ServerConfig. Both loaders, for the
 * file and for the environment, end in set(), which does the range checks and throws
 * std::invalid_argument on a bad name or value. A later call overwrites what an earlier one
 * stored, so the caller sets the precedence by running loadFile before loadEnvironment. A load
 * that throws leaves the settings it had already applied in place.
 */
#include "server_config.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

// Accepts the value when std::stoll consumes it to its end: "30" passes, while "30s" stops after 2
// of 3 characters and is refused. Both limits are themselves allowed.
long long number(const std::string& name, const std::string& value, long long low, long long high)
{
    size_t used = 0;
    long long n = 0;
    try {
        // A number too big for long long throws std::out_of_range, which is no
        // std::invalid_argument; catching both here gives callers a single exception type and one
        // message.
        n = std::stoll(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != value.size() || n < low || n > high)
        throw std::invalid_argument(name + " must be a whole number from " + std::to_string(low) + " to "
                                    + std::to_string(high));
    return n;
}

std::string trimmed(const std::string& text)
{
    // The "\r" is there for files with CRLF line ends, since std::getline removes just the "\n".
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::vector<std::string> ServerConfig::names()
{
    // Keep this list in step with set(): loadEnvironment looks up these names alone, and a name
    // that set() does not know would throw as soon as its variable exists.
    return {"listen", "port", "database", "database_connections", "tls_certificate", "tls_key", "max_body_bytes",
            "max_header_bytes", "max_connections", "max_connections_per_address", "key_failures_per_minute",
            "request_timeout_seconds", "idle_timeout_seconds", "max_pages_per_notebook", "max_bytes_per_notebook",
            "max_exports_per_notebook", "key_hash_iterations", "access_log"};
}

void ServerConfig::set(const std::string& name, const std::string& value)
{
    // The range is checked before the assignment, so a refused value leaves the field as it was.
    // The upper limits of the int settings fit an int, which makes the casts lossless.
    if (name == "listen")
        listen = value;
    else if (name == "port")
        port = int(number(name, value, 0, 65535));
    else if (name == "database")
        database = value;
    else if (name == "database_connections")
        databaseConnections = int(number(name, value, 1, 256));
    else if (name == "tls_certificate")
        tlsCertificate = value;
    else if (name == "tls_key")
        tlsKey = value;
    else if (name == "max_body_bytes")
        maxBodyBytes = number(name, value, 1024, 1LL << 30);
    else if (name == "max_header_bytes")
        maxHeaderBytes = number(name, value, 1024, 1 << 20);
    else if (name == "max_connections")
        maxConnections = int(number(name, value, 1, 10'000));
    else if (name == "max_connections_per_address")
        maxConnectionsPerAddress = int(number(name, value, 0, 10'000));
    else if (name == "key_failures_per_minute")
        keyFailuresPerMinute = int(number(name, value, 0, 100'000));
    else if (name == "request_timeout_seconds")
        requestTimeoutSeconds = int(number(name, value, 1, 3600));
    else if (name == "idle_timeout_seconds")
        idleTimeoutSeconds = int(number(name, value, 1, 3600));
    else if (name == "max_pages_per_notebook")
        maxPagesPerNotebook = number(name, value, 1, 1LL << 40);
    else if (name == "max_bytes_per_notebook")
        maxBytesPerNotebook = number(name, value, 1024, 1LL << 50);
    else if (name == "max_exports_per_notebook")
        maxExportsPerNotebook = int(number(name, value, 1, 1000));
    else if (name == "key_hash_iterations")
        keyHashIterations = int(number(name, value, 10'000, 10'000'000));
    else if (name == "access_log")
        accessLog = value;
    else
        throw std::invalid_argument("unknown setting " + name);
}

void ServerConfig::loadFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::invalid_argument("cannot read the configuration file " + path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The comment is cut off before the line is split, so a value cannot contain "#".
        const std::string text = trimmed(line.substr(0, line.find('#')));
        if (text.empty())
            continue;
        // The first "=" separates, so a value may itself contain "=".
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            throw std::invalid_argument(path + ":" + std::to_string(number) + ": expected name = value");
        try {
            set(trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1)));
        } catch (const std::invalid_argument& e) {
            // Puts the place before the message, as in "server.conf:3: port must be a whole number
            // from 0 to 65535".
            throw std::invalid_argument(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
}

void ServerConfig::loadEnvironment()
{
    for (const std::string& name : names()) {
        std::string variable = "VARNEL_SERVER_";
        for (char c : name)
            variable += char(std::toupper(static_cast<unsigned char>(c)));
        // A variable that exists but is empty still counts as set: a text setting becomes empty
        // and a numeric one is refused.
        if (const char* value = std::getenv(variable.c_str()))
            set(name, value);
    }
}
