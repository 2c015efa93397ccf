// Encrypting and decrypting one realistic day page: ~300 characters of mixed Japanese and
// English notes, four cards with titles and notes, five to-dos (14 encrypted fields, one key
// derivation per operation).
#include "services/sync/encryption_service.h"

#include <benchmark/benchmark.h>

namespace {

// Times encryption and decryption of one fixed day page as two separate benchmarks that use the
// same key text and notebook name. Both start from realisticPage(), which builds an equal page on
// each call. The decrypt benchmark relies on that: it encrypts one page before its loop and
// compares the decrypted result with a newly built page. Only the service calls inside the loops
// are timed.
const QString kKeyText = QStringLiteral("notebook data key 7f3a");
const QString kDbName = QStringLiteral("journal_main");

DayPage realisticPage() {
    DayPage page = DayPage::empty(QStringLiteral("2025-06-12"));
    QString notes;
    // Whole passages of 97 UTF-16 units are added until the limit is passed: three give 291, so a
    // fourth makes 388, and left(300) below cuts the text to exactly 300.
    while (notes.size() < 300) {
        notes += QStringLiteral("今日は朝から雨。駅まで歩いて、カフェで資料を読み直した。"
                                "Call with the design team at 3pm went well; next step is the review. ");
    }
    page.notes = notes.left(300);
    // A fixed time, not the current one, keeps two calls equal, which the round-trip comparison
    // needs.
    page.updatedAt = DateTime::local(2025, 6, 12, 21, 4);
    const QStringList titles{QStringLiteral("定例会議"), QStringLiteral("Lunch with Aki"),
                             QStringLiteral("歯医者"), QStringLiteral("Gym / ジム")};
    for (int i = 0; i < 4; ++i) {
        // The cards start at 9, 12, 15 and 18 o'clock and last an hour; gridY is twice the start
        // hour, so 9 gives 18 and 18 gives 36.
        page.timelineEntries.push_back(TimelineEntry{
            .id = QStringLiteral("card-%1").arg(i),
            .start = DateTime::local(2025, 6, 12, 9 + 3 * i),
            .end = DateTime::local(2025, 6, 12, 10 + 3 * i),
            .title = titles[i],
            .note = QStringLiteral("持ち物: ノートPC、資料。Bring the printed agenda (%1).").arg(i),
            .gridX = i,
            .gridY = 18 + 6 * i,
        });
    }
    const QStringList todos{QStringLiteral("牛乳を買う"), QStringLiteral("Reply to the landlord"),
                            QStringLiteral("請求書を送る"), QStringLiteral("Book train tickets for Friday"),
                            QStringLiteral("植物に水をやる")};
    for (int i = 0; i < 5; ++i)
        page.todos.push_back(TodoItem{.id = QStringLiteral("todo-%1").arg(i), .text = todos[i], .done = i % 2 == 0});
    return page;
}

void BM_EncryptDayPage(benchmark::State& state) {
    const EncryptionService service;
    const DayPage page = realisticPage();
    for (auto _ : state) benchmark::DoNotOptimize(service.encryptDayPage(page, kKeyText, kDbName));
}
BENCHMARK(BM_EncryptDayPage)->Unit(benchmark::kMicrosecond);

void BM_DecryptDayPage(benchmark::State& state) {
    const EncryptionService service;
    const DayPage encrypted = service.encryptDayPage(realisticPage(), kKeyText, kDbName);
    // Checked once, outside the timing. SkipWithError only marks the run as failed and does not
    // leave the function, hence the return.
    if (service.decryptDayPage(encrypted, kKeyText, kDbName) != realisticPage()) {
        state.SkipWithError("round trip failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(service.decryptDayPage(encrypted, kKeyText, kDbName));
}
BENCHMARK(BM_DecryptDayPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
