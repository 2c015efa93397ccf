/*
 * Turns the free-text fields of a day page into encrypted strings and back, using OpenSSL. Both
 * page operations derive one key from the key text and the notebook value, then pass each field
 * through a per-value helper that holds that key only by reference. The two directions treat
 * failure differently: encryption throws, so a half-encrypted page is never returned, while
 * decryption hands the field back as it came. The sole shared state is the pair of algorithm
 * objects, created on first use.
 */
#include "services/sync/encryption_service.h"

#include <QStringDecoder>
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace {

constexpr const char* kPrefix = kEncryptedValuePrefix;
// Taken from the array itself, because sizeof on the pointer kPrefix would give the size of a
// pointer. The 1 subtracted is the terminating zero.
constexpr qsizetype kPrefixLength = sizeof(kEncryptedValuePrefix) - 1;
// This text and kInfo both feed the key derivation. Changing either yields other keys, and values
// encrypted before the change would no longer decrypt.
constexpr char kSaltPrefix[] = "vedevo-s7jq-w5:";
constexpr char kInfo[] = "journal-data-encryption";
// 12 + 16 = 28 bytes come before the ciphertext: the nonce at offset 0, the tag at offset 12.
constexpr int kHeaderLength = EncryptionService::kNonceLength + EncryptionService::kTagLength;

// These deleters let unique_ptr release the OpenSSL objects on every way out, including when
// fail() throws halfway through an operation.
struct KdfFree {
    void operator()(EVP_KDF* p) const { EVP_KDF_free(p); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* p) const { EVP_KDF_CTX_free(p); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* p) const { EVP_CIPHER_free(p); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The algorithm objects are fetched once and shared by every thread (OpenSSL allows
// concurrent use of fetched algorithms; each operation makes its own context).
const EVP_KDF* hkdf() {
    // The static is initialized once, so a failed fetch is remembered too: callers then get null
    // for the rest of the process and must check for it.
    static const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    return kdf.get();
}

const EVP_CIPHER* aesGcm() {
    static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr));
    return cipher.get();
}

// Throws with the step that failed; OpenSSL's own queue is cleared so that it never grows.
[[noreturn]] void fail(const char* what) {
    ERR_clear_error();
    throw std::runtime_error(std::string("Encryption failed: ") + what);
}

// For encryption only, since it throws. Decryption makes its own context because it has to return
// the value instead.
CipherCtx newCipherCtx() {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) fail("no cipher context");
    return ctx;
}

// -1 for a byte outside the standard Base64 alphabet.
constexpr int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory about to go away.
// Every copy of a key wipes its own bytes.
EncryptionService::Key::~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }


// The same key text and notebook value always give the same key, which is how a later call can
// decrypt. A different notebook value changes the salt and with it the key.
EncryptionService::Key EncryptionService::_deriveKey(const QString& keyText, const QString& notebookValue) {
    const EVP_KDF* kdf = hkdf();
    if (kdf == nullptr) fail("HKDF unavailable");
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(const_cast<EVP_KDF*>(kdf)));
    if (!ctx) fail("no key derivation context");

    QByteArray secret = keyText.toUtf8();
    QByteArray salt = QByteArray(kSaltPrefix) + notebookValue.toUtf8();
    // OpenSSL takes these as non-const but only reads them.
    char* digest = const_cast<char*>("SHA256");
    char* info = const_cast<char*>(kInfo);
    // The parameters store pointers, not copies, so secret and salt must stay alive and unchanged
    // until the derivation has run. A length of 0 for the digest lets OpenSSL measure the string
    // itself.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret.data(), size_t(secret.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), size_t(salt.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info, sizeof(kInfo) - 1),
        OSSL_PARAM_construct_end(),
    };
    Key key;
    const int ok = EVP_KDF_derive(ctx.get(), key.bytes.data(), key.bytes.size(), params);
    // Wiped before the result is checked, so the key text's bytes are cleared on failure as well.
    OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    if (ok <= 0) fail("key derivation");
    return key;
}

QString EncryptionService::_encryptWithKey(const Key& key, const QString& plain) {
    if (plain.isEmpty()) return plain;
    Nonce nonce;
    // GCM loses its protection when a nonce repeats under one key, so each value draws its own,
    // and anything but 1 from RAND_bytes stops the encryption.
    if (RAND_bytes(nonce.data(), int(nonce.size())) != 1) fail("no random nonce");
    return _encryptWithKey(key, plain, nonce);
}

// The prefix is not looked for here: a text that already starts with it is encrypted like any
// other, and one decryption takes off one layer.
QString EncryptionService::_encryptWithKey(const Key& key, const QString& plain, const Nonce& nonce) {
    if (plain.isEmpty()) return plain;
    const EVP_CIPHER* cipher = aesGcm();
    if (cipher == nullptr) fail("AES-256-GCM unavailable");
    const QByteArray text = plain.toUtf8();
    // Keeps both the text length and the whole payload within int, the range OpenSSL's lengths use
    // and the limit decryption accepts.
    if (text.size() > INT_MAX - kHeaderLength) fail("value too long");

    QByteArray payload(kHeaderLength + text.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(payload.data());
    std::memcpy(out, nonce.data(), nonce.size());

    const CipherCtx ctx = newCipherCtx();
    int written = 0;
    int finalWritten = 0;
    // GCM ciphertext is as long as its text, so 5 bytes of text make a 33-byte payload. The tag
    // exists only after the final step, hence it is fetched last and written into the gap left
    // behind the nonce.
    if (EVP_EncryptInit_ex2(ctx.get(), cipher, key.bytes.data(), nonce.data(), nullptr) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out + kHeaderLength, &written,
                          reinterpret_cast<const unsigned char*>(text.constData()), int(text.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + kHeaderLength + written, &finalWritten) != 1 ||
        written + finalWritten != text.size() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, out + kNonceLength) != 1) {
        fail("AES-GCM");
    }
    return QLatin1String(kPrefix) + QString::fromLatin1(payload.toBase64());
}

std::optional<QByteArray> EncryptionService::_decodeBase64(QByteArrayView text) {
    const qsizetype n = text.size();
    if (n % 4 != 0) return std::nullopt;
    qsizetype padding = 0;
    // A non-empty text has at least 4 characters here, so looking at n - 2 stays in bounds. "QQ=="
    // has padding 2: it decodes to 3 bytes and is cut to 1.
    if (n > 0 && text[n - 1] == '=') padding = text[n - 2] == '=' ? 2 : 1;
    // EVP_DecodeBlock itself tolerates surrounding whitespace, so the alphabet is checked first. A
    // "=" before the counted padding is rejected here too.
    for (qsizetype i = 0; i < n - padding; ++i) {
        if (base64Value(static_cast<unsigned char>(text[i])) < 0) return std::nullopt;
    }
    if (n == 0) return QByteArray();
    // EVP_DecodeBlock writes whole groups of three bytes: the padding is taken off here.
    QByteArray out(n / 4 * 3, Qt::Uninitialized);
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()), int(n));
    if (decoded != out.size()) {
        ERR_clear_error();
        return std::nullopt;
    }
    out.truncate(out.size() - padding);
    return out;
}

QString EncryptionService::_decryptWithKey(const Key& key, const QString& value) {
    if (!isEncrypted(value)) return value;
    const EVP_CIPHER* cipher = aesGcm();
    if (cipher == nullptr) return value;
    // Characters outside ASCII turn into bytes with the high bit set, which Base64 rejects.
    const std::optional<QByteArray> payload = _decodeBase64(QStringView(value).mid(kPrefixLength).toUtf8());
    // Exactly 28 bytes pass, as a header with an empty ciphertext.
    if (!payload || payload->size() < kHeaderLength || payload->size() > INT_MAX) return value;

    const auto* in = reinterpret_cast<const unsigned char*>(payload->constData());
    std::array<unsigned char, kTagLength> tag;
    std::memcpy(tag.data(), in + kNonceLength, tag.size());
    const int cipherLength = int(payload->size()) - kHeaderLength;
    QByteArray plain(cipherLength, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    // The tag must be set before the final step, which compares it. Until that succeeds the bytes
    // in plain are unverified and must not be used.
    const bool ok = ctx && EVP_DecryptInit_ex2(ctx.get(), cipher, key.bytes.data(), in, nullptr) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), out, &written, in + kHeaderLength, cipherLength) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), out + written, &finalWritten) == 1 &&
                    written + finalWritten == cipherLength;
    if (!ok) {
        ERR_clear_error();
        return value;
    }

    // Strict UTF-8: malformed or truncated sequences keep the encrypted text; a leading
    // byte-order mark is part of the text and kept.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() returns a lazy object, and converting it to QString does the work. With auto, the
    // decoding would run after the wipe below, and hasError() would be asked too early.
    QString text = decoder.decode(plain);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    if (decoder.hasError()) return value;
    return text;
}

DayPage EncryptionService::encryptDayPage(const DayPage& page, const QString& keyText,
                                          const QString& notebookValue) const {
    if (keyText.isEmpty()) return page;
    const Key key = _deriveKey(keyText, notebookValue);
    DayPage out = page;
    out.notes = _encryptWithKey(key, page.notes);
    for (TimelineEntry& entry : out.timelineEntries) {
        entry.title = _encryptWithKey(key, entry.title);
        // An absent note stays absent and an empty one stays empty, so the server can still tell
        // these from a written note.
        if (entry.note && !entry.note->isEmpty()) entry.note = _encryptWithKey(key, *entry.note);
    }
    for (TodoItem& todo : out.todos) todo.text = _encryptWithKey(key, todo.text);
    return out;
}

DayPage EncryptionService::decryptDayPage(const DayPage& page, const QString& keyText,
                                          const QString& notebookValue) const {
    if (keyText.isEmpty()) return page;
    // Optional so that the key can be assigned inside the try block and used after it.
    std::optional<Key> key;
    try {
        key = _deriveKey(keyText, notebookValue);
    } catch (const std::exception&) {
        return page;
    }
    DayPage out = page;
    out.notes = _decryptWithKey(*key, page.notes);
    for (TimelineEntry& entry : out.timelineEntries) {
        entry.title = _decryptWithKey(*key, entry.title);
        if (entry.note) entry.note = _decryptWithKey(*key, *entry.note);
    }
    for (TodoItem& todo : out.todos) todo.text = _decryptWithKey(*key, todo.text);
    return out;
}
