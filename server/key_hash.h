#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

// Access keys of notebooks. A key is 32 random bytes written in URL-safe Base64; the server
// keeps only a salted PBKDF2-HMAC-SHA-256 hash of it, written as
// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (Base64).
namespace key_hash {

constexpr int kIterations = 210'000;

std::string newKey();
std::string hash(const std::string& key, int iterations = kIterations);
// Recomputes the hash of `key` with the stored salt and compares in constant time. A stored
// text that is not such a hash never matches.
bool matches(const std::string& key, const std::string& stored);
// matches(), with at most half the processor cores (at least one) hashing at a time, so that a
// flood of wrong keys cannot take every core from requests whose key is already known.
bool matchesThrottled(const std::string& key, const std::string& stored);

}  // namespace key_hash

// Remembers, per notebook, which stored hash a key was last checked against, as a keyed
// fingerprint (HMAC-SHA-256 under a secret made at start and never stored), so that the slow
// hash runs once per notebook and key rather than on every request. A rotated key changes the
// stored hash and so misses the cache.
class KeyCheckCache {
public:
    KeyCheckCache();
    bool accepted(const std::string& notebook, const std::string& key, const std::string& storedHash);

private:
    std::string fingerprint(const std::string& key, const std::string& storedHash) const;

    std::string secret_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> known_;  // notebook → fingerprint
};
