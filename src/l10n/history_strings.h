#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The texts of a day's page history: the sheet that lists the earlier versions of the shown
// day, the read-only view of one, and bringing it back.
struct HistoryStrings {
    bool isJapanese = true;

    static HistoryStrings of(const QLocale& locale = QLocale()) { return {locale.language() != QLocale::English}; }

    QString historyAction() const { return pick("この日の履歴", "History of this day"); }
    QString historyTitle() const { return pick("この日の以前のバージョン", "Earlier versions of this day"); }
    QString noVersions() const { return pick("この日の以前のバージョンはありません", "No earlier versions of this day"); }
    QString loading() const { return pick("読み込み中…", "Loading…"); }
    QString loadFailed(const QString& error) const {
        return pick("履歴を読み込めませんでした: ", "The history could not be read: ") + error;
    }
    QString versionGone() const {
        return pick("このバージョンはもうありません", "This version is no longer there");
    }

    // Why a version was put aside.
    QString reasonServer() const { return pick("サーバーのページ", "From the server"); }
    QString reasonMerge() const { return pick("他のコンピューターと統合", "Merged with another computer"); }
    QString reasonImport() const { return pick("バックアップの読み込み", "Backup import"); }
    QString reasonReset() const { return pick("リセット", "Reset"); }
    QString reasonRestore() const { return pick("復元", "Restore"); }

    // What differs from the page shown now: "2 to-dos, 1 card, notes differ".
    QString difference(int todos, int cards, bool notes) const {
        QStringList parts;
        if (isJapanese) {
            if (todos > 0) parts << QStringLiteral("ToDo %1件").arg(todos);
            if (cards > 0) parts << QStringLiteral("カード %1件").arg(cards);
            if (notes) parts << QStringLiteral("メモ");
            if (parts.isEmpty()) return QStringLiteral("現在のページと同じ内容");
            return parts.join(QStringLiteral("・")) + QStringLiteral("が異なります");
        }
        if (todos > 0) parts << (todos == 1 ? QStringLiteral("1 to-do") : QStringLiteral("%1 to-dos").arg(todos));
        if (cards > 0) parts << (cards == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(cards));
        if (notes) parts << QStringLiteral("notes");
        if (parts.isEmpty()) return QStringLiteral("Same as the current page");
        const bool one = !notes && todos + cards == 1;
        return parts.join(QStringLiteral(", ")) + (one ? QStringLiteral(" differs") : QStringLiteral(" differ"));
    }

    // The read-only view of a version.
    QString back() const { return pick("戻る", "Back"); }
    QString restoreVersion() const { return pick("このバージョンに戻す", "Restore this version"); }
    QString todosHeading() const { return pick("ToDo", "To-dos"); }
    QString cardsHeading() const { return pick("タイムライン", "Timeline"); }
    QString notesHeading() const { return pick("メモ", "Notes"); }
    QString nothingThere() const { return pick("なし", "None"); }
    QString done() const { return pick("完了", "done"); }
    QString open() const { return pick("未完了", "open"); }
    QString untitled() const { return pick("（無題）", "(Untitled)"); }
    QString noTime() const { return pick("時刻なし", "No time"); }
    // "09:05 · From the server": a version's time of day and why it was put aside.
    QString versionLine(const QString& when, const QString& reason) const { return when + QStringLiteral(" · ") + reason; }

private:
    QString pick(const char* ja, const char* en) const { return QString::fromUtf8(isJapanese ? ja : en); }
};
