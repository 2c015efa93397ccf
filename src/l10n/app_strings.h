#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Every text the user sees, in Japanese and English side by side. Made on demand, as a rule
// once per (re-)texting of a view: `AppStrings::of()` follows the language in effect.
struct AppStrings {
    bool isJapanese = true;

    // Japanese unless the locale's language is English: the application runs only in "ja"
    // or "en", so every other language ends up Japanese.
    static AppStrings of(const QLocale& locale = QLocale());

    // Shell (application entry)
    QString appTitle() const { return QStringLiteral("VARNEL"); }

    // ---- Day screen, notebook switcher, date bar ----
    // (texts of this screen go here)


    // ---- Sync indicator ----
    // (texts of this screen go here)


    // ---- Notes and counter ----
    // (texts of this screen go here)


    // ---- To-do list ----
    // (texts of this screen go here)


    // ---- Date picker sheet ----
    // (texts of this screen go here)


    // ---- Timeline canvas ----
    QString timelineHeading() const { return pick("タイムライン（時間軸・付箋）", "Timeline & Sticky Notes"); }
    QString timelineUntitled() const { return pick("(無題)", "(Untitled)"); }
    QString timelineLocked() const { return pick("🔒 別の暗号化キーで保護中", "🔒 Protected with another key"); }
    QString timelineCategory(bool business) const {
        return business ? pick("仕事", "Business") : pick("個人", "Personal");
    }
    // What a screen reader hears about the canvas's selection.
    QString timelineSelected(const QString& time, const QString& title) const {
        const QString what = time.isEmpty() ? title : time + QStringLiteral(" ") + title;
        return pick("選択中の付箋: ", "Selected sticky note: ") + what;
    }
    QString timelineNoSelection() const {
        return pick("付箋は選択されていません。矢印キーで移動、Shift+矢印キーでサイズ変更、Tabで次の付箋、Nで新しい付箋。",
                    "No sticky note selected. Arrow keys move, Shift+arrow keys resize, Tab selects the next note, N adds a note.");
    }


    // ---- Timeline card dialog and web-calendar hand-off ----
    QString cardDialogAddTitle() const { return pick("付箋メモを追加", "Add sticky note"); }
    QString cardDialogEditTitle() const { return pick("付箋メモを編集", "Edit sticky note"); }
    QString cardLockedNotice() const {
        return pick("この項目は別のデータ暗号化キーで保護されているため、現在のキーでは閲覧・編集・削除できません。",
                    "This item is protected with a different Data Encryption Key and cannot be viewed, edited, or "
                    "deleted with the current key.");
    }
    QString cardLockedText() const { return pick("🔒 別の暗号化キーで保護中", "🔒 Protected with another key"); }
    QString cardSetTime() const { return pick("時刻を設定する", "Set a time"); }
    QString cardStart() const { return pick("開始", "Start"); }
    QString cardEnd() const { return pick("終了", "End"); }
    QString cardOptional() const { return pick("任意", "optional"); }
    QString cardClearEnd() const { return pick("終了時刻をクリア", "Clear end time"); }
    QString cardTitleLabel() const { return pick("タイトル", "Title"); }
    QString cardNoteLabel() const { return pick("メモ (任意)", "Note (optional)"); }
    QString cardPersonal() const { return pick("個人", "Personal"); }
    QString cardBusiness() const { return pick("仕事", "Business"); }
    QString cardColorLabel() const { return pick("付箋カラー", "Sticky note color"); }
    QString cardColorName(int index) const;
    QString cardSendToCalendar() const { return pick("Googleカレンダーに送る", "Send to Google Calendar"); }
    QString cardDelete() const { return pick("削除", "Delete"); }
    QString cardCancel() const { return pick("キャンセル", "Cancel"); }
    QString cardSave() const { return pick("保存", "Save"); }
    QString cardClose() const { return pick("閉じる", "Close"); }
    QString cardDeleteQuestion() const { return pick("この付箋を削除しますか？", "Delete this sticky note?"); }
    QString cardPickTime() const { return pick("時刻を選択", "Select time"); }
    QString cardOk() const { return pick("OK", "OK"); }
    QString calendarSheetTitle() const { return pick("送信先カレンダーを選択", "Select Target Calendar"); }
    QString calendarDefault() const { return pick("標準カレンダー (既定)", "Default Calendar"); }


    // ---- Search ----
    QString searchTitle() const { return pick("検索", "Search"); }
    QString searchHint() const { return pick("手帳内を検索", "Search notebook"); }
    QString searchSubmit() const { return pick("検索する", "Run search"); }
    QString searchCategoryAll() const { return pick("すべて", "All"); }
    QString searchCategoryPrivate() const { return pick("個人", "Personal"); }
    QString searchCategoryBusiness() const { return pick("仕事", "Business"); }
    QString searchPeriodAll() const { return pick("全期間", "All Time"); }
    QString searchPeriodThisMonth() const { return pick("今月", "This Month"); }
    QString searchPeriodThisYear() const { return pick("今年", "This Year"); }
    QString searchPeriodLast3Months() const { return pick("直近3ヶ月", "Last 3 Months"); }
    QString searchPeriodCustom() const { return pick("期間指定…", "Custom…"); }
    QString searchClearCustomRange() const { return pick("期間指定を解除", "Clear custom range"); }
    QString searchNoResults() const { return pick("見つかりませんでした", "No entries found"); }
    QString searchPrompt() const { return pick("手帳内の記録を検索できます", "Search entries in your notebook"); }
    QString searchNoContent() const { return pick("(内容なし)", "(No content)"); }
    QString searchFailed(const QString& message) const { return pick("検索に失敗しました: ", "Search failed: ") + message; }
    QString searchBack() const { return pick("戻る", "Back"); }
    QString searchResults() const { return pick("検索結果", "Search results"); }
    QString searchRangeFrom() const { return pick("開始日", "From"); }
    QString searchRangeTo() const { return pick("終了日", "To"); }
    QString searchRangeApply() const { return pick("適用", "Apply"); }
    QString searchRangeCancel() const { return pick("キャンセル", "Cancel"); }
    QString searchRangeTitle() const { return pick("期間を選択", "Select range"); }
    // 2024年5月3日 (金) / Fri, May 3, 2024
    QString formatDate(QDate date) const;
    // 5/1〜5/31 / 5/1 - 5/31
    QString formatDateRange(QDate from, QDate to) const;


    // ---- Printing ----
    QString printDayToPaper() const { return pick("一日を紙へ", "Day to Paper"); }
    QString printMarginTitle() const { return pick("綴じ代・穴ガイドの位置", "Binding Margin & Hole Guides"); }
    QString printMarginLeft() const { return pick("左綴じ（オモテ面・右ページ）", "Left Binding (Front / Right page)"); }
    QString printMarginLeftHint() const {
        return pick("用紙の左側にパンチ穴ガイドと余白を配置", "Punch holes & margin on left side");
    }
    QString printMarginRight() const { return pick("右綴じ（ウラ面・左ページ）", "Right Binding (Back / Left page)"); }
    QString printMarginRightHint() const {
        return pick("用紙の右側にパンチ穴ガイドと余白を配置", "Punch holes & margin on right side");
    }
    QString printMarginNone() const { return pick("余白均等（綴じ代なし）", "Equal Margins (No binding)"); }
    QString printMarginNoneHint() const {
        return pick("四方均等な余白（穴ガイドなし）", "Even margins on all sides (no guides)");
    }
    QString printTimeline() const { return pick("タイムライン", "Timeline"); }
    QString printNotes() const { return pick("メモ", "Notes"); }
    QString printTodo() const { return pick("ToDo", "To-Do"); }
    QString printNoEntries() const { return pick("（記録なし）", "(No entries)"); }
    QString printNoNotes() const { return pick("（メモなし）", "(No notes)"); }
    QString printNoTodos() const { return pick("（ToDoなし）", "(No to-dos)"); }
    QString printPreviewTitle() const { return pick("印刷プレビュー", "Print Preview"); }
    QString printPageOf(int page, int count) const {
        return pick("%1 / %2 ページ", "Page %1 of %2").arg(page).arg(count);
    }
    QString printPreviousPage() const { return pick("前のページ", "Previous page"); }
    QString printNextPage() const { return pick("次のページ", "Next page"); }

    // ---- Command line ----
    QString cliUsage() const;
    QString cliUnknownOption(const QString& option) const {
        return pick("不明なオプションです: ", "Unknown option: ") + option;
    }
    QString cliMissingValue(const QString& option) const {
        return pick("値がありません: ", "Missing value for ") + option;
    }
    QString cliBadDay(const QString& day) const {
        return pick("日付は YYYY-MM-DD で指定してください: ", "Not a day (expected YYYY-MM-DD): ") + day;
    }
    QString cliBadPaper(const QString& paper) const {
        return pick("用紙は A5, A4, B5, Letter のいずれかです: ", "Paper must be A5, A4, B5 or Letter: ") + paper;
    }
    QString cliBadMargin(const QString& margin) const {
        return pick("綴じ代は left, right, none のいずれかです: ", "Margin must be left, right or none: ") + margin;
    }
    QString cliUnknownNotebook(const QString& id) const {
        return pick("その手帳はありません: ", "No notebook with the id ") + id;
    }
    QString cliPdfArguments() const {
        return pick("--pdf には日付と出力ファイルが必要です", "--pdf needs a day and an output file");
    }
    QString cliWriteFailed(const QString& path, const QString& error) const {
        return pick("書き込めませんでした: ", "Could not write ") + path + QStringLiteral(": ") + error;
    }
    QString cliReadFailed(const QString& error) const {
        return pick("手帳を読めませんでした: ", "Could not read the notebook: ") + error;
    }


    // ---- Backups (export and import) ----
    // (texts of this screen go here)


    // ---- Settings screen ----
    // (texts of this screen go here)


    // ---- Notebook dialog ----
    // (texts of this screen go here)


    // ---- Calendar presets ----
    // (texts of this screen go here)


    // ---- Problem report ----
    // (texts of this screen go here)


    // ---- Shared dialogs and message bars ----
    // (texts of this screen go here)


private:
    QString pick(const char* ja, const char* en) const;
};
