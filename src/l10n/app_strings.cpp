/*
 * Formats dates, week labels and the command line help in the language held by isJapanese. of()
 * sets that flag from a locale, and the methods here either hand a pair of texts to pick() or
 * branch on the flag where the order of the parts differs. Weekday tables start on Monday, to
 * match Qt's day numbers, except in weekdayShort(), which starts on Sunday. The week view methods
 * build on formatDate() for complete dates.
 */
#include "l10n/app_strings.h"

#include <QStringList>

// Compares the language and not the territory: en_US and en_GB both give English, de_DE gives
// Japanese. The default argument QLocale() is evaluated at each call, so a later
// QLocale::setDefault() takes effect for objects made after it.
AppStrings AppStrings::of(const QLocale& locale) { return AppStrings{locale.language() != QLocale::English}; }

// Converts the chosen text alone. The bytes are read as UTF-8, so the compiler has to store narrow
// literals as UTF-8 or the Japanese comes out garbled.
QString AppStrings::pick(const char* ja, const char* en) const {
    return QString::fromUtf8(isJapanese ? ja : en);
}

// ---- Search ----
QString AppStrings::formatDate(QDate date) const {
    static const char* const kJaWeekdays[] = {"月", "火", "水", "木", "金", "土", "日"};
    static const char* const kEnWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kEnMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Has to come before the table lookups: an invalid QDate reports 0 for weekday and month,
    // which would give index -1.
    if (!date.isValid()) return {};
    // QDate counts Monday as 1 and Sunday as 7. For May 3, 2024, a Friday, 5 - 1 = 4 selects 金 or
    // Fri.
    const int weekday = date.dayOfWeek() - 1;
    if (isJapanese) {
        return QStringLiteral("%1年%2月%3日 (%4)")
            .arg(date.year())
            .arg(date.month())
            .arg(date.day())
            .arg(QString::fromUtf8(kJaWeekdays[weekday]));
    }
    // The two names go in together and fill %1 and %2; the day and the year then take the lowest
    // markers left, %3 and %4.
    return QStringLiteral("%1, %2 %3, %4")
        .arg(QString::fromLatin1(kEnWeekdays[weekday]), QString::fromLatin1(kEnMonths[date.month() - 1]))
        .arg(date.day())
        .arg(date.year());
}

// Leaves out the year, so December 1 to January 31 reads 12/1〜1/31 whatever the years are. Both
// dates are expected to be valid.
QString AppStrings::formatDateRange(QDate from, QDate to) const {
    return QStringLiteral("%1/%2%3%4/%5")
        .arg(from.month())
        .arg(from.day())
        .arg(isJapanese ? QStringLiteral("〜") : QStringLiteral(" - "))
        .arg(to.month())
        .arg(to.day());
}

// ---- Command line ----
QString AppStrings::cliUsage() const {
    // One literal per language, split by the comma before "Usage". An option added or renamed has
    // to be entered in both halves. The text ends with a line break.
    return pick("使い方: VARNEL [オプション]\n"
                "  オプションなしで起動するとウィンドウが開きます。\n\n"
                "  --help                 この説明を表示します\n"
                "  --pdf 日付 出力.pdf    その日のページを PDF に書き出します（ウィンドウなし）\n"
                "  --pdf 開始..終了 出力.pdf      期間の全ての日を1つの PDF にします\n"
                "      --notebook ID      手帳を指定します（省略時は使用中の手帳）\n"
                "      --margin left|right|none|alternate   綴じ代と穴ガイドの位置（既定: left、alternate は両面印刷用）\n"
                "      --empty blank|skip         予定のない日を白紙のリフィルにするか省くか（既定: blank）\n"
                "      --paper A5|A4|B5|Letter    用紙（既定: A5）\n"
                "      --landscape        横向き（1ページ）\n"
                "  --export 出力.json     手帳を JSON バックアップに書き出します（ウィンドウなし）\n"
                "      --notebook ID      手帳を指定します（省略時は使用中の手帳）\n"
                "      --from 日付 --to 日付      期間を指定します（どちらも省略可）\n"
                "  --import ファイル.json JSON バックアップを手帳へ読み込みます（同じ日は置き換え）\n"
                "      --notebook ID      手帳を指定します（省略時は使用中の手帳）\n"
                "  --export-ics 出力.ics  カレンダーファイルに書き出します（--notebook, --from, --to も使えます）\n"
                "  --export-md 出力.md|フォルダ/  Markdown に書き出します（フォルダなら1日1ファイル）\n"
                "  --import-ics ファイル.ics      カレンダーファイルの予定を追加します（同じ予定は二重に入りません）\n",
                "Usage: VARNEL [options]\n"
                "  Without options the window opens.\n\n"
                "  --help                 show this help\n"
                "  --pdf DAY OUT.pdf      write the day's page (DAY as YYYY-MM-DD) as PDF, without a window\n"
                "  --pdf FROM..TO OUT.pdf         every day of the span in one PDF\n"
                "      --notebook ID      the notebook to print (default: the active one)\n"
                "      --margin left|right|none|alternate   binding margin and hole guides (default: left;\n"
                "                         alternate: left on odd pages, right on even ones, for both sides)\n"
                "      --empty blank|skip         empty days as blank refill sheets or left out (default: blank)\n"
                "      --paper A5|A4|B5|Letter    paper (default: A5)\n"
                "      --landscape        landscape, one page\n"
                "  --export OUT.json      write the notebook as a JSON backup, without a window\n"
                "      --notebook ID      the notebook (default: the active one)\n"
                "      --from DAY --to DAY        only these days (either may be left out)\n"
                "  --import FILE.json     read a JSON backup into the notebook (its days replace stored ones)\n"
                "      --notebook ID      the notebook (default: the active one)\n"
                "  --export-ics OUT.ics   write a calendar file (also --notebook, --from, --to)\n"
                "  --export-md OUT.md|FOLDER/     write Markdown (a folder: one file per day)\n"
                "  --import-ics FILE.ics  add a calendar file's events (the same event never twice)\n");
}

QString AppStrings::formatDate(int year, int month, int day, int isoWeekday) const {
    // A weekday outside 1 to 7 falls back to Monday, and below an English month outside 1 to 12 to
    // January, so the tables are not overrun. The numbers themselves are printed as given, without
    // a check that the date exists.
    const int w = (isoWeekday >= 1 && isoWeekday <= 7) ? isoWeekday - 1 : 0;
    if (isJapanese) {
        static const char* const kDays[] = {"月", "火", "水", "木", "金", "土", "日"};
        return QStringLiteral("%1年%2月%3日 (%4)").arg(year).arg(month).arg(day).arg(QString::fromUtf8(kDays[w]));
    }
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int m = (month >= 1 && month <= 12) ? month - 1 : 0;
    return QStringLiteral("%1, %2 %3, %4")
        .arg(QString::fromLatin1(kDays[w]), QString::fromLatin1(kMonths[m]))
        .arg(day)
        .arg(year);
}

QString AppStrings::formatYearMonth(int year, int month) const {
    if (isJapanese) return QStringLiteral("%1年 %2月").arg(year).arg(month);
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const int m = (month >= 1 && month <= 12) ? month - 1 : 0;
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(kMonths[m])).arg(year);
}

// Sunday is 0 here, unlike in the other tables. An ISO weekday converts with % 7: Sunday 7 becomes
// 0, Monday stays 1. Other values outside 0 to 6 give Sunday.
QString AppStrings::weekdayShort(int index) const {
    static const char* const kJa[] = {"日", "月", "火", "水", "木", "金", "土"};
    static const char* const kEn[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const int i = (index >= 0 && index < 7) ? index : 0;
    return QString::fromUtf8(isJapanese ? kJa[i] : kEn[i]);
}

// ---- Week view ----
namespace {
const char* const kJaWeekdayNames[] = {"月", "火", "水", "木", "金", "土", "日"};
const char* const kEnWeekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kEnMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

QString AppStrings::weekRange(QDate first, QDate last) const {
    if (!first.isValid() || !last.isValid()) return {};
    if (isJapanese) {
        // Within one year the end omits its year, as the start has shown it. Across the turn of
        // the year it is a full date: 2026年12月28日 (月) 〜 2027年1月3日 (日).
        const QString to = first.year() == last.year()
                               ? QStringLiteral("%1月%2日 (%3)").arg(last.month()).arg(last.day())
                                     .arg(QString::fromUtf8(kJaWeekdayNames[last.dayOfWeek() - 1]))
                               : formatDate(last);
        return formatDate(first) + QStringLiteral(" 〜 ") + to;
    }
    const QString from = QStringLiteral("%1, %2 %3")
                             .arg(QString::fromLatin1(kEnWeekdayNames[first.dayOfWeek() - 1]),
                                  QString::fromLatin1(kEnMonthNames[first.month() - 1]))
                             .arg(first.day());
    // English puts the year last, so here it is the start that drops it: "Mon, Jan 4 – Sun, Jan
    // 10, 2027", but "Mon, Dec 28, 2026 – Sun, Jan 3, 2027".
    return (first.year() == last.year() ? from : from + QStringLiteral(", ") + QString::number(first.year())) +
           QStringLiteral(" – ") + formatDate(last);
}

QString AppStrings::weekDayTitle(QDate date) const {
    if (!date.isValid()) return {};
    if (isJapanese) return QStringLiteral("%1 (%2)").arg(date.day()).arg(QString::fromUtf8(kJaWeekdayNames[date.dayOfWeek() - 1]));
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(kEnWeekdayNames[date.dayOfWeek() - 1])).arg(date.day());
}

// Collects the parts in speaking order and joins them with the language's comma. A missing holiday
// and an empty note line add no part, so no doubled commas arise; the to-do part is always there,
// in one of two wordings.
QString AppStrings::weekDayName(QDate date, const std::optional<QString>& holiday, int done, int total,
                                const QString& firstNoteLine) const {
    QStringList parts{formatDate(date)};
    if (holiday) parts << holidayPrefix() + *holiday;
    parts << (total > 0 ? weekTodoCount(done, total) : weekNoTodos());
    if (!firstNoteLine.isEmpty()) parts << pick("メモ: ", "Notes: ") + firstNoteLine;
    return parts.join(isJapanese ? QStringLiteral("、") : QStringLiteral(", "));
}

QString AppStrings::weekCardName(const QString& time, const QString& title, QDate date) const {
    QStringList parts;
    if (!time.isEmpty()) parts << time;
    parts << title << formatDate(date);
    return parts.join(isJapanese ? QStringLiteral("、") : QStringLiteral(", "));
}

QString AppStrings::movedTodos(int count, const QString& date) const {
    if (isJapanese) return QStringLiteral("%1件のToDoを%2へ移動しました").arg(count).arg(date);
    // The singular is for exactly 1; a count of 0 takes the plural form.
    return count == 1 ? QStringLiteral("Moved 1 to-do to %1").arg(date)
                      : QStringLiteral("Moved %1 to-dos to %2").arg(count).arg(date);
}
