/*
 * Supplies user-visible wording in one of two languages, chosen by a single flag that a caller
 * normally sets through of(). Each text method reads the flag when it is called and builds a new
 * QString, so an object holds no text and is cheap to copy. Fixed wording goes through pick();
 * sentences with counts choose between two templates and fill in the numbers with arg(). Both
 * languages of a text stand side by side in one method, so a change to one wording should be
 * matched in the other.
 */
#pragma once

#include <QLocale>
#include <QString>

// The texts of the calendar and Markdown exports, the calendar import and the printing of a
// span of days, in Japanese and English.
struct ExchangeStrings {
    // Without a call to of(), a default-constructed object speaks Japanese, whatever the locale.
    bool isJapanese = true;

    // Only English turns the flag off; a German or French locale gets Japanese, the same fallback
    // that toLocale uses. The default argument is Qt's current default locale, read at the call,
    // so an object made before QLocale::setDefault keeps its earlier language.
    static ExchangeStrings of(const QLocale& locale = QLocale()) { return {locale.language() != QLocale::English}; }

    // ---- Command line ----
    QString exportIcsUsage() const {
        // Only the placeholders are translated. The option names are the same in both languages
        // because the user has to type them exactly.
        return pick("使い方: VARNEL --export-ics 出力.ics [--notebook ID] [--from 日付] [--to 日付]",
                    "Usage: VARNEL --export-ics OUT.ics [--notebook ID] [--from DAY] [--to DAY]");
    }
    QString exportMdUsage() const {
        return pick("使い方: VARNEL --export-md 出力.md|フォルダ/ [--notebook ID] [--from 日付] [--to 日付]",
                    "Usage: VARNEL --export-md OUT.md|FOLDER/ [--notebook ID] [--from DAY] [--to DAY]");
    }
    QString importIcsUsage() const {
        return pick("使い方: VARNEL --import-ics ファイル.ics [--notebook ID] [--from 日付] [--to 日付]",
                    "Usage: VARNEL --import-ics FILE.ics [--notebook ID] [--from DAY] [--to DAY]");
    }
    QString badRange(const QString& text) const {
        // The caller's text is joined on with + and not through arg(), so a percent sign in what
        // the user typed is shown as it is.
        return pick("期間が正しくありません（開始日が終了日より後です）: ", "Not a valid range (the start lies after the end): ") + text;
    }
    QString badEmptyChoice(const QString& text) const {
        return pick("--empty には blank か skip を指定してください: ", "--empty takes blank or skip: ") + text;
    }
    QString notACalendar(const QString& error) const {
        return pick("カレンダーファイルとして読めません: ", "Not a calendar file: ") + error;
    }
    QString nothingToPrint() const { return pick("印刷する日がありません", "There is no day to print"); }

    // ---- Results ----
    QString icsExported(int events, int todos, int journals, int skipped) const {
        // The numbers fill %1, %2 and %3 in the order of the arg() calls, so both templates must
        // keep events, to-dos and days under the same markers.
        QString text = isJapanese ? QStringLiteral("予定 %1 件、ToDo %2 件、メモ %3 日分を書き出しました").arg(events).arg(todos).arg(journals)
                                  : QStringLiteral("Exported %1 events, %2 to-dos and the notes of %3 days").arg(events).arg(todos).arg(journals);
        // The remark is added only for a positive count: 5, 2, 3 and 0 give "Exported 5 events, 2
        // to-dos and the notes of 3 days", and a last value of 4 adds " (4 cards without times
        // left out)".
        if (skipped > 0) {
            text += isJapanese ? QStringLiteral("（時刻のない予定 %1 件は含めていません）").arg(skipped)
                               : QStringLiteral(" (%1 cards without times left out)").arg(skipped);
        }
        return text;
    }
    QString mdExported(int days) const {
        return isJapanese ? QStringLiteral("%1 日分を Markdown に書き出しました").arg(days)
                          : QStringLiteral("Exported %1 days as Markdown").arg(days);
    }
    QString icsImported(int cards, int days, int skipped) const {
        // The Japanese sentence names the days first, so %2 stands before %1. arg() replaces the
        // lowest-numbered marker and not the leftmost, so cards still goes to %1 and days to %2,
        // and one order of calls serves both languages.
        QString text = isJapanese ? QStringLiteral("%2 日に予定 %1 件を追加しました").arg(cards).arg(days)
                                  : QStringLiteral("Added %1 cards on %2 days").arg(cards).arg(days);
        if (skipped > 0) text += isJapanese ? QStringLiteral("（%1 件は追加していません）").arg(skipped) : QStringLiteral(" (%1 left out)").arg(skipped);
        return text;
    }
    QString exportDone(const QString& path) const { return pick("書き出しました: ", "Exported: ") + path; }

    // ---- Settings screen, data section ----
    QString exportIcsTitle() const { return pick("カレンダーに書き出す (.ics)", "Export to calendar (.ics)"); }
    QString exportIcsSubtitle() const {
        return pick("時刻のある予定・ToDo・メモをカレンダーアプリ用に書き出します",
                    "Timed cards, to-dos and notes for calendar programs");
    }
    QString exportMdTitle() const { return pick("Markdown に書き出す", "Export as Markdown"); }
    QString exportMdSubtitle() const {
        return pick("1日1ファイルのフォルダ、または1つのファイルに書き出します", "One file per day in a folder, or one file");
    }
    QString importIcsTitle() const { return pick("カレンダーから読み込む (.ics)", "Import a calendar (.ics)"); }
    QString importIcsSubtitle() const {
        return pick("カレンダーファイルの予定をその日のタイムラインに追加します", "Adds a calendar file's events to the timelines of their days");
    }
    QString mdOneFile() const { return pick("1つのファイル", "One file"); }
    QString mdFilePerDay() const { return pick("1日1ファイル（フォルダ）", "One file per day (folder)"); }
    QString saveIcsTitle() const { return pick("カレンダーファイルを保存", "Save calendar file"); }
    QString saveMdTitle() const { return pick("Markdown を保存", "Save Markdown"); }
    QString chooseFolderTitle() const { return pick("書き出し先のフォルダ", "Folder to export to"); }
    QString openIcsTitle() const { return pick("カレンダーファイルを開く", "Open calendar file"); }
    QString importPreviewTitle() const { return pick("読み込む予定の確認", "Events to import"); }
    QString importPreviewNothing() const { return pick("追加する予定はありません", "There is nothing to add"); }
    QString importAction() const { return pick("追加する", "Add"); }
    QString previewSkipped() const { return pick("追加しないもの", "Left out"); }
    QString allDay() const { return pick("終日", "All day"); }
    QString skipReason(int reason) const {
        // The numbers are a contract with the caller: reordering its reasons without changing
        // these cases would show the wrong text. Any value outside 0 to 3, negative ones included,
        // reads as cancelled.
        switch (reason) {
        case 0: return pick("期間外", "outside the range");
        case 1: return pick("読み込み済み", "imported already");
        case 2: return pick("繰り返しの上限を超えた分", "repeats beyond the limit");
        case 3: return pick("開始日時なし", "no start");
        default: return pick("キャンセル済み", "cancelled");
        }
    }
    QString untitled() const { return pick("（無題）", "(untitled)"); }

    // ---- Printing a span of days ----
    QString printRangeTitle() const { return pick("印刷する範囲", "What to print"); }
    QString printThisDay() const { return pick("この日", "This day"); }
    QString printThisWeek() const { return pick("この週", "This week"); }
    QString printThisMonth() const { return pick("この月", "This month"); }
    QString printFromTo() const { return pick("期間指定", "From–to"); }
    QString printEmptyDays() const { return pick("予定のない日", "Empty days"); }
    QString printEmptyBlank() const { return pick("白紙のリフィルにする", "Blank refill sheets"); }
    QString printEmptySkip() const { return pick("印刷しない", "Leave out"); }
    QString printBindLeft() const { return pick("左綴じ", "Left"); }
    QString printBindRight() const { return pick("右綴じ", "Right"); }
    QString printBindNone() const { return pick("綴じ代なし", "None"); }
    QString printSeveralDays() const { return pick("複数の日を印刷…", "Print several days…"); }
    QString printSeveralDaysHint() const {
        return pick("この週・この月・期間を1つの印刷にまとめます", "This week, this month or a span of days as one print");
    }
    QString printAlternate() const { return pick("交互（両面）", "Alternate"); }
    QString printAlternateHint() const {
        return pick("奇数ページは左、偶数ページは右に綴じ代と穴ガイド", "Odd pages bound on the left, even pages on the right");
    }
    QString printAction() const { return pick("印刷プレビュー", "Print preview"); }

private:
    // Japanese comes first, English second; swapped arguments would still compile. The literals
    // are decoded as UTF-8, so the compiler must store them in that encoding or the Japanese text
    // comes out garbled.
    QString pick(const char* ja, const char* en) const { return QString::fromUtf8(isJapanese ? ja : en); }
};
