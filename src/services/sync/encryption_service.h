#pragma once

#include "models/day_page.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// End-to-end encryption of a day page's free-text fields: the notes, every card's title and
// note, every to-do's text. Everything else of the page stays readable to the sync server.
//
// An encrypted value is "enc:v1:" + Base64(nonce[12] ‖ tag[16] ‖ AES-256-GCM ciphertext),
// under a key derived per page operation with HKDF-SHA-256 from the notebook's key text and
// its database name. The service holds no state of its own; the algorithm objects are
// fetched once per process and shared, so every operation may run on any thread at once.
// Keys and texts are never logged.
class EncryptionService {
public:
    static constexpr int kKeyLength = 32;
    static constexpr int kNonceLength = 12;
    static constexpr int kTagLength = 16;

    // A copy of the page with every non-empty free-text field encrypted under a fresh nonce.
    // An empty key text returns the page unchanged. Throws std::runtime_error when the key
    // cannot be derived or any field cannot be encrypted, so no plain text ever leaves.
    DayPage encryptDayPage(const DayPage& page, const QString& keyText, const QString& notebookValue) const;

    // A copy of the page with every free-text field that carries the prefix decrypted. A
    // field that does not decrypt (other key, damaged text) keeps its text; an empty key text
    // or a key that cannot be derived returns the page unchanged. Never throws.
    DayPage decryptDayPage(const DayPage& page, const QString& keyText, const QString& notebookValue) const;

protected:
    // A derived AES key; its bytes are wiped when it goes away.
    struct Key {
        std::array<uint8_t, kKeyLength> bytes{};
        Key() = default;
        Key(const Key& other) = default;
        Key& operator=(const Key& other) = default;
        ~Key();
    };
    using Nonce = std::array<uint8_t, kNonceLength>;

    // The building blocks of the page operations, open to subclasses so that fixed vectors
    // of another implementation can be checked (a fixed nonce is only ever used there).
    static Key _deriveKey(const QString& keyText, const QString& notebookValue);  // throws
    static QString _encryptWithKey(const Key& key, const QString& plain);         // throws
    static QString _encryptWithKey(const Key& key, const QString& plain, const Nonce& nonce);  // throws
    static QString _decryptWithKey(const Key& key, const QString& value);         // never throws

    // Strict standard Base64 with padding; nullopt for anything else.
    static std::optional<QByteArray> _decodeBase64(QByteArrayView text);
};
