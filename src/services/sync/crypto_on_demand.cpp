// libcrypto is opened the first time a notebook's text is encrypted or decrypted, not when the
// program starts: loading it costs about 1.4 MB of resident memory and part of a millisecond,
// and a notebook without encryption never needs it. The functions the encryption calls are
// defined here and forward to the library's own; they stay inside the application library.
// Builds without VARNEL_CRYPTO_ON_DEMAND link libcrypto as usual and leave this file empty.
#ifdef VARNEL_CRYPTO_ON_DEMAND

#include <QDebug>
#include <cstring>
#include <dlfcn.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace {

constexpr char kLibraryName[] = "libcrypto.so.3";

void* cryptoLibrary() {
    static void* const handle = [] {
        void* opened = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!opened) qWarning() << "Encryption is unavailable:" << dlerror();
        return opened;
    }();
    return handle;
}

// The library's definition of `name`, or null when the library or the name is missing (each
// caller then reports the failure its function reports).
template <typename Function>
Function* real(const char* name) {
    void* library = cryptoLibrary();
    return library ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
}

}  // namespace

#define VARNEL_REAL(name) static auto* const f = real<decltype(name)>(#name)

void ERR_clear_error(void) {
    VARNEL_REAL(ERR_clear_error);
    if (f) f();
}

// Wiping needs no library: a notebook key can be wiped before libcrypto was ever needed.
void OPENSSL_cleanse(void* ptr, size_t len) { explicit_bzero(ptr, len); }

int RAND_bytes(unsigned char* buf, int num) {
    VARNEL_REAL(RAND_bytes);
    return f ? f(buf, num) : 0;
}

EVP_CIPHER* EVP_CIPHER_fetch(OSSL_LIB_CTX* ctx, const char* algorithm, const char* properties) {
    VARNEL_REAL(EVP_CIPHER_fetch);
    return f ? f(ctx, algorithm, properties) : nullptr;
}

void EVP_CIPHER_free(EVP_CIPHER* cipher) {
    VARNEL_REAL(EVP_CIPHER_free);
    if (f) f(cipher);
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void) {
    VARNEL_REAL(EVP_CIPHER_CTX_new);
    return f ? f() : nullptr;
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* c) {
    VARNEL_REAL(EVP_CIPHER_CTX_free);
    if (f) f(c);
}

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
    VARNEL_REAL(EVP_CIPHER_CTX_ctrl);
    return f ? f(ctx, type, arg, ptr) : 0;
}

int EVP_EncryptInit_ex2(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key,
                        const unsigned char* iv, const OSSL_PARAM params[]) {
    VARNEL_REAL(EVP_EncryptInit_ex2);
    return f ? f(ctx, cipher, key, iv, params) : 0;
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
    VARNEL_REAL(EVP_EncryptUpdate);
    return f ? f(ctx, out, outl, in, inl) : 0;
}

int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
    VARNEL_REAL(EVP_EncryptFinal_ex);
    return f ? f(ctx, out, outl) : 0;
}

int EVP_DecryptInit_ex2(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key,
                        const unsigned char* iv, const OSSL_PARAM params[]) {
    VARNEL_REAL(EVP_DecryptInit_ex2);
    return f ? f(ctx, cipher, key, iv, params) : 0;
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
    VARNEL_REAL(EVP_DecryptUpdate);
    return f ? f(ctx, out, outl, in, inl) : 0;
}

int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl) {
    VARNEL_REAL(EVP_DecryptFinal_ex);
    return f ? f(ctx, outm, outl) : 0;
}

int EVP_DecodeBlock(unsigned char* t, const unsigned char* from, int n) {
    VARNEL_REAL(EVP_DecodeBlock);
    return f ? f(t, from, n) : -1;
}

EVP_KDF* EVP_KDF_fetch(OSSL_LIB_CTX* libctx, const char* algorithm, const char* properties) {
    VARNEL_REAL(EVP_KDF_fetch);
    return f ? f(libctx, algorithm, properties) : nullptr;
}

void EVP_KDF_free(EVP_KDF* kdf) {
    VARNEL_REAL(EVP_KDF_free);
    if (f) f(kdf);
}

EVP_KDF_CTX* EVP_KDF_CTX_new(EVP_KDF* kdf) {
    VARNEL_REAL(EVP_KDF_CTX_new);
    return f ? f(kdf) : nullptr;
}

void EVP_KDF_CTX_free(EVP_KDF_CTX* ctx) {
    VARNEL_REAL(EVP_KDF_CTX_free);
    if (f) f(ctx);
}

int EVP_KDF_derive(EVP_KDF_CTX* ctx, unsigned char* key, size_t keylen, const OSSL_PARAM params[]) {
    VARNEL_REAL(EVP_KDF_derive);
    return f ? f(ctx, key, keylen, params) : 0;
}

OSSL_PARAM OSSL_PARAM_construct_utf8_string(const char* key, char* buf, size_t bsize) {
    VARNEL_REAL(OSSL_PARAM_construct_utf8_string);
    return f ? f(key, buf, bsize) : OSSL_PARAM{};
}

OSSL_PARAM OSSL_PARAM_construct_octet_string(const char* key, void* buf, size_t bsize) {
    VARNEL_REAL(OSSL_PARAM_construct_octet_string);
    return f ? f(key, buf, bsize) : OSSL_PARAM{};
}

// An empty record is the end mark.
OSSL_PARAM OSSL_PARAM_construct_end(void) { return OSSL_PARAM{}; }

#endif
