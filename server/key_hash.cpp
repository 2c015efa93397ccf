/*
 * Creates random access keys and the server secret, and turns a key into a stored text that a
 * presented key can later be checked against. A check goes by the prefix of the stored text: the
 * HMAC form is computed anew and compared as a whole, anything else is taken apart as PBKDF2
 * fields. Random bytes, Base64 and derivation throw or return false on failure, so no partly
 * filled result is used.
 */
#include "key_hash.h"

#include "sync_protocol.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr const char* kPbkdf2Scheme = "pbkdf2-sha256";
constexpr const char* kHmacScheme = "hmac-sha256$";

std::string randomBytes(size_t n)
{
    std::string out(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(n)) != 1)
        throw std::runtime_error("no random bytes available");
    return out;
}

std::string base64(const std::string& bytes)
{
    // The encoder also writes a closing NUL, hence the extra byte: 32 bytes need 4 * 11 + 1 = 45,
    // and the resize below cuts that to 44.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(n));
    return out;
}

bool unbase64(const std::string& text, std::string& bytes)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    bytes.assign(3 * text.size() / 4, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0)
        return false;
    // The decoder counts "=" padding as zero bytes.
    size_t size = size_t(n);
    // A 32-byte hash arrives as 44 characters with one "=": the decoder reports 33 bytes, and this
    // leaves 32.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        --size;
    bytes.resize(size);
    return true;
}

std::string derive(const std::string& key, const std::string& salt, int iterations)
{
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                          int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        throw std::runtime_error("key hashing failed");
    return out;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    // Starting with one empty part keeps empty fields: "a$$b" gives three parts, and an empty text
    // gives one.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

}  // namespace

namespace {

bool matchesPbkdf2(const std::string& key, const std::string& stored)
{
    const std::vector<std::string> parts = split(stored, '$');
    if (parts.size() != 4 || parts[0] != kPbkdf2Scheme)
        return false;
    int iterations = 0;
    try {
        iterations = std::stoi(parts[1]);
    } catch (const std::exception&) {
        return false;
    }
    std::string salt, expected;
    // The stored count is bounded because it sets the cost of the check; these tests come before a
    // slot is taken, so a damaged entry never waits.
    if (iterations < 1 || iterations > 10'000'000 || !unbase64(parts[2], salt) || !unbase64(parts[3], expected)
        || expected.size() != kHashBytes)
        return false;
    // Shared by all threads and set up once. With 8 cores it has 4 slots; with 1 core, or an
    // unknown count of 0, the maximum gives 1.
    static std::counting_semaphore<1024> slots(std::max<std::ptrdiff_t>(1, std::thread::hardware_concurrency() / 2));
    slots.acquire();
    try {
        const bool result = sync_protocol::sameSecret(derive(key, salt, iterations), expected);
        slots.release();
        return result;
    } catch (...) {
        // The slot must go back on failure too, or each exception would lower the number of checks
        // that can run for good.
        slots.release();
        throw;
    }
}

}  // namespace

namespace key_hash {

std::string newKey()
{
    // 32 bytes give 44 characters, so a key is 43 characters long once its single "=" is gone.
    std::string key = base64(randomBytes(32));
    for (char& c : key)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!key.empty() && key.back() == '=')
        key.pop_back();
    return key;
}

std::string newSecret()
{
    return base64(randomBytes(32));
}

std::string hash(const std::string& key, const std::string& secret)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The secret is the HMAC key and the access key the message, both as the texts they are, not
    // decoded from Base64.
    if (!HMAC(EVP_sha256(), secret.data(), int(secret.size()), reinterpret_cast<const unsigned char*>(key.data()),
              key.size(), out, &size))
        throw std::runtime_error("key hashing failed");
    return std::string(kHmacScheme) + base64(std::string(reinterpret_cast<const char*>(out), size));
}

bool isCurrent(const std::string& stored)
{
    return stored.rfind(kHmacScheme, 0) == 0;
}

bool matches(const std::string& key, const std::string& stored, const std::string& secret)
{
    if (isCurrent(stored))
        return sync_protocol::sameSecret(hash(key, secret), stored);
    return matchesPbkdf2(key, stored);
}

std::string pbkdf2Hash(const std::string& key, int iterations)
{
    const std::string salt = randomBytes(kSaltBytes);
    // Base64 contains no "$", so the four fields can be split again without escaping.
    return std::string(kPbkdf2Scheme) + "$" + std::to_string(iterations) + "$" + base64(salt) + "$"
        + base64(derive(key, salt, iterations));
}

}  // namespace key_hash
