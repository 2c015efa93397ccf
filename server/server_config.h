#pragma once

#include <map>
#include <string>
#include <vector>

// Settings of the server. Each comes from, in rising order of precedence: its default, the
// configuration file (lines "name = value", "#" starts a comment), the environment variable
// VARNEL_SERVER_<NAME> (upper case), and the command-line option --<name with "-">.
struct ServerConfig {
    std::string listen = "127.0.0.1";
    int port = 8080;
    std::string database = "pages.db";
    int databaseConnections = 8;
    std::string tlsCertificate;
    std::string tlsKey;
    long long maxBodyBytes = 2 * 1024 * 1024;
    long long maxHeaderBytes = 16 * 1024;
    int maxConnections = 256;
    int maxConnectionsPerAddress = 32;  // 0: no limit
    int keyFailuresPerMinute = 30;      // failed key checks per client address; 0: no limit
    int requestTimeoutSeconds = 30;
    int idleTimeoutSeconds = 15;
    long long maxPagesPerNotebook = 20'000;
    long long maxBytesPerNotebook = 1LL << 30;
    int maxExportsPerNotebook = 2;  // full downloads of one notebook under way at once
    int keyHashIterations = 210'000;  // no longer used (keys are stored as HMAC); still read
    std::string accessLog = "-";  // "-": standard error; "off": none; otherwise a file

    // Applies one setting by its name (as in the file: "max_body_bytes"). Throws
    // std::invalid_argument for an unknown name or a value out of range.
    void set(const std::string& name, const std::string& value);
    void loadFile(const std::string& path);
    void loadEnvironment();

    static std::vector<std::string> names();
};
