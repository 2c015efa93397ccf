#pragma once

#include <string>

// Access keys of notebooks. A key is 32 random bytes written in URL-safe Base64, so a slow
// password hash would add nothing: the server keeps HMAC-SHA-256 of the key under a secret of
// its own (kept in its database), written "hmac-sha256$<hash>" (Base64), which is checked in
// constant time at the cost of one HMAC. Entries of older servers, salted PBKDF2 written
// "pbkdf2-sha256$<iterations>$<salt>$<hash>", are still accepted; the caller replaces such an
// entry at its next successful check.
namespace key_hash {

std::string newKey();
// A new server secret (32 random bytes, Base64).
std::string newSecret();
std::string hash(const std::string& key, const std::string& secret);
// Whether `stored` is of the current form (else it is an older one, or damaged).
bool isCurrent(const std::string& stored);
// Whether `key` is the key of `stored`; a stored text of no known form never matches. Older
// entries are checked with at most half the processor cores (at least one) at a time, so that
// wrong keys for them cannot take every core.
bool matches(const std::string& key, const std::string& stored, const std::string& secret);

// The older stored form, for tests and migrations.
std::string pbkdf2Hash(const std::string& key, int iterations);

}  // namespace key_hash
