/*
 * Tests the page encryption service at two levels. Fixed vectors check key derivation and the
 * cipher through Probe, where a chosen nonce makes the output repeatable. The other tests mostly
 * send whole DayPage values through encryptDayPage and decryptDayPage and compare the result with
 * the page that went in. A recurring rule is that decryption hands back unchanged a value it
 * cannot decode, authenticate or read as UTF-8, so many tests expect output equal to input. The
 * sample page, the kKey and kDb pair and the vector table are shared between tests, so changing
 * one of them affects several.
 */
#include "services/sync/encryption_service.h"

#include <QList>
#include <QtConcurrent>
#include <QtTest>
#include <numeric>

namespace {

// Opens the service's building blocks to the tests.
struct Probe : EncryptionService {
    using EncryptionService::_decryptWithKey;
    using EncryptionService::_deriveKey;
    using EncryptionService::_encryptWithKey;
    using EncryptionService::Key;
    using EncryptionService::Nonce;
};

QByteArray hex(const Probe::Key& key) {
    return QByteArray(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()).toHex();
}

// The hex must decode to no more bytes than a Nonce holds, because the copy has no bound of its
// own. Shorter input would leave zeros at the end. The vectors each pass 24 digits, which give 12
// bytes.
Probe::Nonce nonceFromHex(const char* text) {
    const QByteArray bytes = QByteArray::fromHex(text);
    Probe::Nonce nonce{};
    std::copy(bytes.begin(), bytes.end(), nonce.begin());
    return nonce;
}

// This pair also made the last two vectors and the three payload constants below. With another
// pair, the two UTF-8 rows of damagedValuesAreKept would still pass, but only because
// authentication fails first, so they would no longer test the UTF-8 check.
const QString kKey = QStringLiteral("k");
const QString kDb = QStringLiteral("日記-2024");

// Fixed vectors made by tests/services/vectors/make_vectors.js with Node.js 20's crypto module
// (crypto.hkdfSync and createCipheriv('aes-256-gcm')), an implementation independent of ours.
struct Vector {
    const char* keyText;
    const char* dbName;
    // Hex of the 12 nonce bytes, which reappear as the first 16 base64 characters after the prefix
    // in encrypted.
    const char* nonce;
    const char* plain;
    // The expected derived key as 64 lower-case hex digits, 32 bytes, in the form hex() returns.
    const char* key;
    const char* encrypted;
};
// The order matters, since damagedValuesAreKept_data picks entries 1 and 2 by index. The plain
// texts also cover each base64 ending: 12 bytes of text make a 40-byte payload ending in "==", 1
// byte makes 29 and one "=", and 2 bytes make 30 and no padding.
const Vector kVectors[] = {
    {"correct horse battery staple", "journal_main", "000102030405060708090a0b", "Hello, world",
     "9a0fbc038f2847d1c52b49da43ace09b8494d4bbf442009d0d7269dae3d3fd18",
     "enc:v1:AAECAwQFBgcICQoLsQ5CKCHjr52ZxChuwLSU9Yq9tUpSZx5JUW+Dfw=="},
    {"鍵テキスト🔑", "", "ffeeddccbbaa998877665544", "今日は晴れ。会議 10:00 ✅",
     "9e8b62478eb6dc70c0eb046d6177ad62f22937e133444fda3f2f0d4eb932bf17",
     "enc:v1:/+7dzLuqmYh3ZlVEqGVU5gE1cnFpu1wUwQmfA81m03UrH8DI7PoqSuIImEwemlMrOE3PjZylOntEVMOdJHQ="},
    {"k", "日記-2024", "5a5a5a5a0123456789abcdef", "a",
     "83f8777ea7a28c9e6a405321cc0d860fa8a39be8a5390dd5a708f6694fc7acf8",
     "enc:v1:WlpaWgEjRWeJq83vYrTt9CtNWdEpuZ/XGhdufec="},
    {"k", "日記-2024", "0f1e2d3c4b5a69788796a5b4", "ab",
     "83f8777ea7a28c9e6a405321cc0d860fa8a39be8a5390dd5a708f6694fc7acf8",
     "enc:v1:Dx4tPEtaaXiHlqW0m2pSAXYU7actRMzKRjSgc5j4"},
};
// Same script, key ("k", "日記-2024"): authentic payloads whose plain bytes are not usable.
const char kInvalidUtf8[] = "enc:v1:ERERERERERERERER6joix+vcXcXzx4TTWW9ymYWVzA==";  // ff fe 80
// The byte e3 announces a three-byte character but only one more byte follows, so authentication
// succeeds and only the UTF-8 check can reject it.
const char kCutCharacter[] = "enc:v1:IiIiIiIiIiIiIiIixpFhtQo7roKEj9fl4NRF+Nyz";     // e3 81
const char kEmptyPlain[] = "enc:v1:MzMzMzMzMzMzMzMz1Bq4FB4iFNA3JgijtT7TcQ==";       // 28 bytes

// The entries cover a note with text, an absent note and a note that is present but empty.
// encryptsExactlyTheFreeTextFields reads entries and to-dos by position and walks both lists with
// one loop to 3, so keep the order and both lengths when editing.
DayPage samplePage() {
    DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
    page.notes = QStringLiteral("朝は散歩。Then review the draft.");
    page.notesCategory = CategoryType::business;
    page.updatedAt = DateTime::local(2024, 5, 3, 9, 30, 0, 123456);
    page.holidayName = QStringLiteral("憲法記念日");
    TimelineEntry withNote{.id = QStringLiteral("e1"),
                           .start = DateTime::local(2024, 5, 3, 10, 0),
                           .end = DateTime::local(2024, 5, 3, 11, 0),
                           .title = QStringLiteral("会議"),
                           .note = QStringLiteral("Room 4 / 資料を持参"),
                           .category = CategoryType::business,
                           .gridX = 1,
                           .gridY = 20,
                           .gridWidth = 3,
                           .gridHeight = 4,
                           .color = QStringLiteral("#FFF9C4")};
    TimelineEntry noNote{.id = QStringLiteral("e2"), .title = QStringLiteral("Lunch")};
    TimelineEntry emptyNote{.id = QStringLiteral("e3"), .title = QString(), .note = QString()};
    page.timelineEntries = {withNote, noNote, emptyNote};
    page.todos = {TodoItem{.id = QStringLiteral("t1"), .text = QStringLiteral("牛乳を買う"), .done = true},
                  TodoItem{.id = QStringLiteral("t2"), .text = QString()},
                  TodoItem{.id = QStringLiteral("t3"), .text = QStringLiteral("enc:v1:not really")}};
    return page;
}

}  // namespace

class TestEncryptionService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this first, then runs matchesIndependentVectors once per row. Rows carry an
    // index rather than a Vector, which would have to be a registered metatype to be a column.
    void matchesIndependentVectors_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kVectors)); ++i)
            QTest::newRow(kVectors[i].plain) << i;
    }
    void matchesIndependentVectors() {
        QFETCH(int, index);
        const Vector& v = kVectors[index];
        const Probe::Key key = Probe::_deriveKey(QString::fromUtf8(v.keyText), QString::fromUtf8(v.dbName));
        // The key is compared before any cipher output, so a derivation error shows up here and
        // not as an unexplained ciphertext mismatch.
        QCOMPARE(hex(key), QByteArray(v.key));
        const QString plain = QString::fromUtf8(v.plain);
        QCOMPARE(Probe::_encryptWithKey(key, plain, nonceFromHex(v.nonce)), QString::fromUtf8(v.encrypted));
        QCOMPARE(Probe::_decryptWithKey(key, QString::fromUtf8(v.encrypted)), plain);
        // The public path decrypts them as well.
        DayPage page = DayPage::empty(QStringLiteral("2024-01-01"));
        page.notes = QString::fromUtf8(v.encrypted);
        const DayPage out = EncryptionService().decryptDayPage(page, QString::fromUtf8(v.keyText),
                                                               QString::fromUtf8(v.dbName));
        QCOMPARE(out.notes, plain);
    }

    void encryptsExactlyTheFreeTextFields() {
        const DayPage page = samplePage();
        const DayPage enc = EncryptionService().encryptDayPage(page, kKey, kDb);

        QVERIFY(isEncrypted(enc.notes));
        QCOMPARE(enc.timelineEntries.size(), 3);
        QVERIFY(isEncrypted(enc.timelineEntries[0].title));
        QVERIFY(isEncrypted(enc.timelineEntries[0].note));
        QVERIFY(isEncrypted(enc.timelineEntries[1].title));
        QCOMPARE(enc.timelineEntries[1].note, std::nullopt);  // absent stays absent
        QCOMPARE(enc.timelineEntries[2].title, QString());    // empty stays empty
        QCOMPARE(enc.timelineEntries[2].note, std::optional<QString>(QString()));
        QCOMPARE(enc.todos.size(), 3);
        QVERIFY(isEncrypted(enc.todos[0].text));
        QCOMPARE(enc.todos[1].text, QString());
        // A value that only looks encrypted is encrypted like any other text.
        QVERIFY(enc.todos[2].text != page.todos[2].text);
        // The prefix test alone would pass on the untouched text, which already starts with
        // "enc:v1:", so the inequality above is what proves that it was encrypted again.
        QVERIFY(isEncrypted(enc.todos[2].text));

        // Everything else is copied as it was, in the same order.
        DayPage rest = enc;
        // Putting the plain text back into the encrypted fields must give the original page. If
        // some other compared field had been changed, or an item had moved, the comparison below
        // would fail.
        rest.notes = page.notes;
        for (int i = 0; i < 3; ++i) {
            rest.timelineEntries[i].title = page.timelineEntries[i].title;
            rest.timelineEntries[i].note = page.timelineEntries[i].note;
            rest.todos[i].text = page.todos[i].text;
        }
        QCOMPARE(rest, page);

        // Every field comes back to its own place.
        QCOMPARE(EncryptionService().decryptDayPage(enc, kKey, kDb), page);
    }

    // Reusing a nonce under one key in GCM exposes relations between the texts and undermines
    // authentication. Equal text is therefore encrypted three times within one page and once more
    // in a second call, to catch a nonce chosen per page as well as a constant one.
    void freshNonceForEveryValue() {
        DayPage page = DayPage::empty(QStringLiteral("2024-01-01"));
        page.notes = QStringLiteral("same text");
        page.todos = {TodoItem{.id = QStringLiteral("a"), .text = page.notes},
                      TodoItem{.id = QStringLiteral("b"), .text = page.notes}};
        const EncryptionService service;
        const DayPage first = service.encryptDayPage(page, kKey, kDb);
        const DayPage second = service.encryptDayPage(page, kKey, kDb);
        const QStringList values{first.notes, first.todos[0].text, first.todos[1].text, second.notes};
        QSet<QString> nonces;
        // Skips the 7 prefix characters. 16 base64 characters of 6 bits are 96 bits, exactly 12
        // bytes, so no ciphertext bits get into the compared part.
        for (const QString& v : values) nonces.insert(v.mid(7, 16));  // the first 12 bytes
        QCOMPARE(nonces.size(), values.size());
        QCOMPARE(service.decryptDayPage(first, kKey, kDb), page);
        QCOMPARE(service.decryptDayPage(second, kKey, kDb), page);
    }

    // Each row changes just one of the two inputs, which shows that the key text, including its
    // case, and the database name both take part in the derivation.
    void otherKeyLeavesValuesEncrypted_data() {
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QString>("dbName");
        QTest::newRow("other key text") << QStringLiteral("K") << kDb;
        QTest::newRow("other database") << kKey << QStringLiteral("日記-2025");
        QTest::newRow("no database name") << kKey << QString();
    }
    void otherKeyLeavesValuesEncrypted() {
        QFETCH(QString, keyText);
        QFETCH(QString, dbName);
        const EncryptionService service;
        const DayPage enc = service.encryptDayPage(samplePage(), kKey, kDb);
        // A wrong key gives back the encrypted page itself, so nothing is blanked and the right
        // key can still open it later.
        QCOMPARE(service.decryptDayPage(enc, keyText, dbName), enc);
        QVERIFY(Probe::_deriveKey(keyText, dbName).bytes != Probe::_deriveKey(kKey, kDb).bytes);
    }

    void damagedValuesAreKept_data() {
        QTest::addColumn<QString>("value");
        const QString good = QString::fromUtf8(kVectors[2].encrypted);  // "a", one "=" of padding
        QString flippedTag = good;
        // The payload of "a" has 29 bytes: 12 of nonce, 1 of ciphertext and 16 of tag. Base64
        // character 20 holds the upper bits of byte 15, which is inside the tag. Choosing between
        // A and B guarantees a real change.
        flippedTag[7 + 20] = flippedTag[7 + 20] == u'A' ? u'B' : u'A';
        QTest::newRow("27 bytes") << QString("enc:v1:" + QByteArray(27, '\x01').toBase64());
        QTest::newRow("nothing after prefix") << QStringLiteral("enc:v1:");
        QTest::newRow("tag changed") << flippedTag;
        // Dropping one whole group of four leaves well-formed base64, so this row gets past
        // decoding and has to fail at authentication.
        QTest::newRow("ciphertext cut") << QString(QString::fromUtf8(kVectors[1].encrypted).chopped(4));
        QTest::newRow("padding missing") << good.chopped(1);
        QTest::newRow("group of padding") << QString(good.chopped(4) + "====");
        // This row and the next three replace the character at position 20 and keep the length, so
        // a length check alone cannot reject them.
        QTest::newRow("padding inside") << QString(good.left(20) + "=" + good.mid(21));
        QTest::newRow("not the alphabet") << QString(good.left(20) + "-" + good.mid(21));
        QTest::newRow("line break") << QString(good.left(20) + "\n" + good.mid(21));
        QTest::newRow("non-ASCII") << QString(good.left(20) + QStringLiteral("あ") + good.mid(21));
        QTest::newRow("invalid UTF-8") << QString::fromLatin1(kInvalidUtf8);
        QTest::newRow("cut-off character") << QString::fromLatin1(kCutCharacter);
    }
    // The value goes into the notes, an entry's title and note, and a to-do, so each place that
    // decrypts must keep it.
    void damagedValuesAreKept() {
        QFETCH(QString, value);
        DayPage page = DayPage::empty(QStringLiteral("2024-01-01"));
        page.notes = value;
        page.timelineEntries = {TimelineEntry{.id = QStringLiteral("e"), .title = value, .note = value}};
        page.todos = {TodoItem{.id = QStringLiteral("t"), .text = value}};
        QCOMPARE(EncryptionService().decryptDayPage(page, kKey, kDb), page);
    }

    void boundaryAndByteOrderMark() {
        const Probe::Key key = Probe::_deriveKey(kKey, kDb);
        // Exactly 28 bytes is a valid payload of empty text.
        QCOMPARE(Probe::_decryptWithKey(key, QString::fromLatin1(kEmptyPlain)), QString());
        // Qt's UTF-8 decoding can drop a leading U+FEFF as a byte order mark, which would return
        // the text one character short.
        const QString bom = QStringLiteral("\uFEFFfirst line");
        QCOMPARE(Probe::_decryptWithKey(key, Probe::_encryptWithKey(key, bom)), bom);
    }

    // An empty key text turns both directions into a plain copy: encryption leaves readable text
    // and decryption leaves encrypted values as they are.
    void emptyKeyPassesThrough() {
        const EncryptionService service;
        const DayPage page = samplePage();
        QCOMPARE(service.encryptDayPage(page, QString(), kDb), page);
        const DayPage enc = service.encryptDayPage(page, kKey, kDb);
        QCOMPARE(service.decryptDayPage(enc, QString(), kDb), enc);
    }

    void plainValuesPassDecryption() {
        const DayPage page = samplePage();  // its last to-do starts with the prefix but is no payload
        QCOMPARE(EncryptionService().decryptDayPage(page, kKey, kDb), page);
    }

    // The expected results depend on the exact, case-sensitive prefix at the start and not on a
    // valid payload, so true does not mean that the value can be decrypted.
    void recognisesEncryptedValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("prefix only") << QStringLiteral("enc:v1:") << true;
        QTest::newRow("payload") << QString::fromLatin1(kEmptyPlain) << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("short prefix") << QStringLiteral("enc:v1") << false;
        QTest::newRow("capitals") << QStringLiteral("ENC:v1:abc") << false;
        QTest::newRow("leading space") << QStringLiteral(" enc:v1:abc") << false;
        QTest::newRow("other version") << QStringLiteral("enc:v2:abc") << false;
    }
    void recognisesEncryptedValues() {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        QCOMPARE(isEncrypted(value), expected);
        QCOMPARE(isEncrypted(std::optional<QString>(value)), expected);
        // An absent value counts as not encrypted.
        QCOMPARE(isEncrypted(std::optional<QString>()), false);
    }

    void concurrentPageOperations() {
        const EncryptionService service;
        QList<int> jobs(64);
        std::iota(jobs.begin(), jobs.end(), 0);
        // The jobs share one service, captured by reference, which is valid because blockingMapped
        // returns only after the last job ends. They report a bool because QVERIFY and QCOMPARE
        // leave the function with a plain return, which does not fit a lambda that returns a
        // value.
        const QList<bool> results = QtConcurrent::blockingMapped(jobs, [&service](int i) {
            DayPage page = samplePage();
            page.notes += QString::number(i);
            // Three keys over 64 jobs let threads use the same key and different keys at once; job
            // 4, for example, uses "key 1". The job number in the notes would reveal results
            // swapped between jobs.
            const QString key = QStringLiteral("key %1").arg(i % 3);
            bool ok = true;
            for (int round = 0; round < 20 && ok; ++round) {
                const DayPage enc = service.encryptDayPage(page, key, kDb);
                ok = isEncrypted(enc.notes) && service.decryptDayPage(enc, key, kDb) == page;
            }
            return ok;
        });
        QVERIFY(!results.contains(false));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEncryptionService)
#include "test_encryption_service.moc"
