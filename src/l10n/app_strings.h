/*
 * Supplies the interface texts through small const methods that read one flag and return a fresh
 * QString per call. Fixed texts go through pick(); texts with values append them to a picked
 * prefix, fill %1 markers with arg(), or branch on isJapanese where the word order differs. Date
 * formatting, week labels and the long help text are defined in the .cpp file, the rest inline.
 * Strings already handed out do not follow a change of language: a view needs a new object from
 * of() and has to set its texts again.
 */
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

// Every text the user sees, in Japanese and English side by side. Made on demand, as a rule
// once per (re-)texting of a view: `AppStrings::of()` follows the language in effect.
struct AppStrings {
    // The whole state of an object. With this one public data member and no constructor the struct
    // is an aggregate, which is what lets of() write AppStrings{flag}; a constructor or a private
    // data member would end that. The default applies to an object made without a value.
    bool isJapanese = true;

    // Japanese unless the locale's language is English: the application runs only in "ja"
    // or "en", so every other language ends up Japanese.
    static AppStrings of(const QLocale& locale = QLocale());

    // Shell (application entry)
    QString appTitle() const { return QStringLiteral("VARNEL"); }

    // ---- Day screen, notebook switcher, date bar ----
    QString today() const { return pick("今日", "Today"); }
    QString emptyDayHint() const {
        return pick("時間の枠をクリックしてカードを置く、メモを書く、ToDoを足す、のどれからでも始められます",
                    "Click the grid for a card, type notes, or add a to-do");
    }
    QString refreshLatest() const { return pick("最新データに更新", "Refresh latest data"); }
    QString previousDay() const { return pick("前日", "Previous day"); }
    QString nextDay() const { return pick("翌日", "Next day"); }
    QString chooseDate() const { return pick("日付を選択", "Choose a date"); }
    QString switchNotebook() const { return pick("手帳を切り替え", "Switch notebook"); }
    QString localNotebook() const { return pick("ローカル手帳", "Local notebook"); }
    QString manageNotebooks() const { return pick("手帳の管理・追加", "Manage & add notebooks"); }
    // The trailing space belongs to the text, as a name is meant to follow directly. target(),
    // further down, joins the same words to a label by itself, so new wording concerns both
    // methods.
    QString targetPrefix() const { return pick("対象: ", "Target: "); }
    // weekDayName() puts this straight in front of the holiday's name, so the colon and the space
    // have to stay at the end in both languages.
    QString holidayPrefix() const { return pick("祝日: ", "Holiday: "); }
    // The long date of a page: 2024年5月3日 (金) / Fri, May 3, 2024.
    QString formatDate(int year, int month, int day, int isoWeekday) const;
    // The error is appended with + and not filled in with arg(), so a percent sign in it, such as
    // the "%20" of an encoded path, reaches the user unchanged. Both halves end with a colon and a
    // space, which is all that separates the message from the error.
    QString pageReadFailed(const QString& error) const {
        return pick("この日のページを読み込めませんでした: ", "This day's page could not be read: ") + error;
    }
    // Queued changes that could not be read: kept on this device, not sent.
    QString queuedChangesUnreadable(const QString& days, const QString& reason) const {
        // The result reads message, days, dash, reason. The days come as one ready string: nothing
        // here builds a list or puts separators between several days, so the caller does that, in
        // the right language.
        return pick("送信待ちの変更を読み込めませんでした（保持したまま送信していません）: ",
                    "A queued change could not be read (it is kept but not sent): ") +
               days + QStringLiteral(" — ") + reason;
    }
    // The text promises that the input is kept and that saving is tried again. Use it just for
    // failures after which both hold; a failure that drops the input needs other words.
    QString pageSaveFailed(const QString& error) const {
        return pick("ページを保存できませんでした（入力内容はこのまま保持し、再度保存を試みます）: ",
                    "The page could not be saved (what you entered is kept and will be saved again): ") +
               error;
    }
    QString retrySaving() const { return pick("再試行", "Retry"); }

    // ---- Week view ----
    QString weekViewToggle() const { return pick("週", "Week"); }
    QString dayViewToggle() const { return pick("日", "Day"); }
    // Ctrl+1 and Ctrl+2 are written into the text itself, not added through withKeys(). If these
    // shortcuts change, both languages have to be edited here by hand.
    QString weekViewToggleName() const { return pick("週表示 (Ctrl+2) / 日表示 (Ctrl+1)", "Week view (Ctrl+2) / day view (Ctrl+1)"); }
    QString previousWeek() const { return pick("前の週", "Previous week"); }
    QString nextWeek() const { return pick("次の週", "Next week"); }
    // "2027年1月4日 (月) 〜 1月10日 (日)" / "Mon, Jan 4 – Sun, Jan 10, 2027".
    QString weekRange(QDate first, QDate last) const;
    // The short head of a day column: "4 (月)" / "Mon 4".
    QString weekDayTitle(QDate date) const;
    // 1 done of 3 gives "To-dos 1/3" or "やること 1/3". The expression starts with a QString, so +
    // joins strings from there on and the slash goes in as a character. weekDayName() uses this
    // for a total above 0 and weekNoTodos() otherwise, so "0/0" is not spoken.
    QString weekTodoCount(int done, int total) const {
        return pick("やること ", "To-dos ") + QString::number(done) + u'/' + QString::number(total);
    }
    QString weekNoTodos() const { return pick("やることなし", "No to-dos"); }
    // What a screen reader says for a day's head: date, holiday, to-dos and the notes' first line.
    QString weekDayName(QDate date, const std::optional<QString>& holiday, int done, int total,
                        const QString& firstNoteLine) const;
    QString weekOpenDay() const { return pick("この日を日表示で開く", "Open this day in the day view"); }
    // What a screen reader says for a card: its time, its title and its day.
    QString weekCardName(const QString& time, const QString& title, QDate date) const;
    QString weekHours() const { return pick("週の時間軸", "Hours of the week"); }
    // One text for a failed read and a failed save, hence the "or" in both languages; the appended
    // error is what tells the two apart.
    QString weekFailed(const QString& error) const {
        return pick("週表示のページを読み込めないか保存できませんでした: ",
                    "A page of the week could not be read or saved: ") + error;
    }
    QString weekViewSection() const { return pick("週表示", "Week view"); }
    QString weekStartsOnSunday() const { return pick("週の始まりを日曜日にする", "Start weeks on Sunday"); }
    // Describes both positions of the switch, so the subtitle can stay as it is when the switch is
    // turned.
    QString weekStartsOnSundaySubtitle() const {
        return pick("週表示の左端を日曜日にします（オフのときは月曜日）", "The week view begins on Sunday (Monday when off)");
    }


    // ---- Sync indicator ----
    QString syncLocal() const { return pick("ローカル手帳（端末内保存）", "Local notebook (saved on this device)"); }
    // The sync texts come in two lengths. The short ones here name a state, while
    // accessKeyInvalid(), serverUnreachable() and syncErrorMessage() below explain one and say
    // what to do. A state can thus have two texts that need to agree when either is reworded.
    QString syncUpdateRequired() const { return pick("要アップデート", "Update required"); }
    QString syncSynced() const { return pick("同期済み", "Synced"); }
    QString syncSyncing() const { return pick("同期中", "Syncing"); }
    QString syncPending() const { return pick("未同期", "Unsynced"); }
    QString syncErrorTooltip() const { return pick("エラー", "Error"); }
    // Says that edits stay on this computer and are sent later, the same promise as in
    // serverUnreachable(). Both would become wrong together if edits made without a connection
    // were no longer kept for sending.
    QString syncUnreachableTooltip() const {
        return pick("サーバーに接続できません（変更はこの端末に保存され、後で送信されます）",
                    "Server unreachable (edits are kept on this computer and sent later)");
    }
    QString syncUnauthorizedTooltip() const {
        return pick("アクセスキーが拒否されました", "Access key refused");
    }
    QString appUpdateRequired() const {
        return pick("アプリのアップデートが必要です。ストアから最新バージョンに更新してください。",
                    "An app update is required. Please update to the latest version from the store.");
    }
    // Covers a wrong key and a missing one in one sentence, so the caller need not know which it
    // was. Each language is two adjacent literals that the compiler joins; just one comma, after
    // the second Japanese literal, separates the languages.
    QString accessKeyInvalid() const {
        return pick("サーバーがこの手帳のアクセスキーを拒否しました（正しくないか、入力されていません）。"
                    "変更はこの端末に保存されています。設定画面でキーを確認してください。",
                    "The server refused this notebook's access key (it is wrong or has not been entered). "
                    "Your edits are kept on this computer; please check the key in the settings.");
    }
    // Meant for a failure that passes by itself: the user is told to wait for the next sync and
    // not to change settings. syncErrorMessage() is the counterpart that asks for a check of the
    // settings.
    QString serverUnreachable(const QString& detail) const {
        QString text = pick("サーバーに接続できません。変更はこの端末に保存されており、次の同期で送信されます。",
                            "The server cannot be reached. Your edits are kept on this computer and will be "
                            "sent at the next sync.");
        // The detail gets a line of its own. The test keeps an empty detail from leaving a line
        // break at the end, which would show as a blank line in a label.
        if (!detail.isEmpty()) text += u'\n' + detail;
        return text;
    }
    // Same layout as serverUnreachable(), with different advice. The first line does not depend on
    // the detail, so the caller has to choose between the two methods by the kind of failure.
    QString syncErrorMessage(const QString& detail) const {
        QString text = pick("同期エラー: 設定画面でアクセスキーとサーバーアドレスを確認してください。",
                            "Sync error: please check the access key and the server address in the settings.");
        if (!detail.isEmpty()) text += u'\n' + detail;
        return text;
    }
    QString openSettings() const { return pick("設定を開く", "Open Settings"); }


    // ---- Notes and counter ----
    QString notesHeading() const { return pick("メモ", "Notes"); }
    QString notesHint() const {
        return pick("今日感じたこと、確認したいこと、覚えておきたいことを自由に。",
                    "Write freely about today — thoughts, reminders, anything.");
    }
    // timelineLocked() and cardLockedText() return this same text, and rekeyIntro() refers to the
    // wording when it tells what other devices will show. New wording has to be entered in each of
    // these to keep them alike.
    QString protectedWithAnotherKey() const { return pick("🔒 別の暗号化キーで保護中", "🔒 Protected with another key"); }
    // Takes what is left, whereas characterLimitReached() takes the limit itself. With 12 left
    // this reads "12 left" or "残り12文字"; the English leaves the unit out. The number is not
    // checked, so 0 would read "0 left", and it is for the caller to change over to the other
    // text.
    QString remainingCharacters(int n) const {
        return isJapanese ? QStringLiteral("残り%1文字").arg(n) : QStringLiteral("%1 left").arg(n);
    }
    QString characterLimitReached(int max) const {
        return isJapanese ? QStringLiteral("上限（%1文字）です").arg(max) : QStringLiteral("Limit reached (%1)").arg(max);
    }


    // ---- To-do list ----
    QString todoHeading() const { return pick("ToDo", "To-Do"); }
    QString addTodoHint() const { return pick("やることを追加", "Add a to-do"); }
    QString toggleCategory() const { return pick("ビジネス/プライベートを切り替え", "Toggle business/private"); }
    QString business() const { return pick("仕事", "Business"); }
    QString personal() const { return pick("個人", "Personal"); }
    QString deleteTodoQuestion() const { return pick("このToDoを削除しますか？", "Delete this to-do?"); }
    QString editTodoTitle() const { return pick("ToDoの編集", "Edit To-Do"); }
    QString enterTodo() const { return pick("やることを入力", "Enter to-do"); }
    QString deleteTodoAction() const { return pick("このToDoを削除", "Delete this to-do"); }


    // ---- Date picker sheet ----
    QString previousMonth() const { return pick("前月", "Previous month"); }
    QString nextMonth() const { return pick("翌月", "Next month"); }
    // 2026年 3月 / March 2026
    QString formatYearMonth(int year, int month) const;
    // Sunday first: 日 月 … 土 / Sun Mon … Sat
    QString weekdayShort(int sundayFirstIndex) const;


    // ---- Timeline canvas ----
    QString timelineHeading() const { return pick("タイムライン（時間軸・付箋）", "Timeline & Sticky Notes"); }
    QString timelineUntitled() const { return pick("(無題)", "(Untitled)"); }
    QString timelineLocked() const { return pick("🔒 別の暗号化キーで保護中", "🔒 Protected with another key"); }
    // True selects the business name, false the personal one. The words are the same pairs as in
    // business() and personal().
    QString timelineCategory(bool business) const {
        return business ? pick("仕事", "Business") : pick("個人", "Personal");
    }
    // What a screen reader hears about the canvas's selection.
    QString timelineSelected(const QString& time, const QString& title) const {
        // A card without a time is named by its title alone, without a stray space in front; with
        // one it reads "10:00 Dentist". An empty title is not replaced here: timelineUntitled()
        // has the words for that, and the caller passes them in as the title if it wants them.
        const QString what = time.isEmpty() ? title : time + QStringLiteral(" ") + title;
        return pick("選択中の付箋: ", "Selected sticky note: ") + what;
    }
    // Doubles as a short guide to the keyboard for someone who hears the canvas and does not see
    // it. The arrow keys, Shift, Tab and N are part of the sentence, so a change of the canvas's
    // keys has to be made here too, in both languages.
    QString timelineNoSelection() const {
        return pick("付箋は選択されていません。矢印キーで移動、Shift+矢印キーでサイズ変更、Tabで次の付箋、Nで新しい付箋。",
                    "No sticky note selected. Arrow keys move, Shift+arrow keys resize, Tab selects the next note, N adds a note.");
    }


    // ---- Timeline card dialog and web-calendar hand-off ----
    QString cardDialogAddTitle() const { return pick("付箋メモを追加", "Add sticky note"); }
    QString cardDialogEditTitle() const { return pick("付箋メモを編集", "Edit sticky note"); }
    // Names three things that cannot be done with the current key: viewing, editing and deleting.
    // It should change if one of them becomes possible for a locked card.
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
    // By this wording equal times are refused as well: with a start at 10:00, an end at 10:00 is
    // too early and 10:01 is accepted. The check that shows this text should compare in the same
    // strict way.
    QString cardEndNotAfterStart() const {
        return pick("終了時刻は開始時刻より後にしてください", "The end time must be after the start time");
    }
    QString cardTitleLabel() const { return pick("タイトル", "Title"); }
    QString cardNoteLabel() const { return pick("メモ (任意)", "Note (optional)"); }
    QString cardPersonal() const { return pick("個人", "Personal"); }
    QString cardBusiness() const { return pick("仕事", "Business"); }
    QString cardColorLabel() const { return pick("付箋カラー", "Sticky note color"); }
    // Names of the seven card colours, in the order they are offered.
    QString cardColorName(int index) const {
        // The index is a position in the palette, not a colour value: 3 gives ピンク or Pink.
        // Inserting or reordering colours therefore means renumbering these cases in step with the
        // list the indexes come from, or names and colours drift apart.
        switch (index) {
        case 0: return pick("黄", "Yellow");
        case 1: return pick("水色", "Light blue");
        case 2: return pick("緑", "Green");
        case 3: return pick("ピンク", "Pink");
        case 4: return pick("紫", "Purple");
        case 5: return pick("ベージュ", "Beige");
        case 6: return pick("白", "White");
        // An index outside 0 to 6, for example -1 or 7, gives an empty string, so a wrong index
        // shows no name and not a false one. colorName() for notebooks behaves differently and
        // wraps round.
        default: return {};
        }
    }
    QString cardSendToCalendar() const { return pick("Googleカレンダーに送る", "Send to Google Calendar"); }
    QString cardDelete() const { return pick("削除", "Delete"); }
    QString cardCancel() const { return pick("キャンセル", "Cancel"); }
    QString cardSave() const { return pick("保存", "Save"); }
    QString cardClose() const { return pick("閉じる", "Close"); }
    // The menu of a card (right click, the Menu key or Shift+F10 on the selected card).
    QString cardMenuName() const { return pick("付箋のメニュー", "Card menu"); }
    QString cardMenuEdit() const { return pick("編集…", "Edit…"); }
    QString cardMenuDuplicate() const { return pick("複製", "Duplicate"); }
    QString cardMenuCopy() const { return pick("コピー", "Copy"); }
    QString cardMenuColor() const { return pick("色", "Color"); }
    QString cardDeleteQuestion() const { return pick("この付箋を削除しますか？", "Delete this sticky note?"); }
    QString cardPickTime() const { return pick("時刻を選択", "Select time"); }
    QString cardOk() const { return pick("OK", "OK"); }
    QString calendarSheetTitle() const { return pick("送信先カレンダーを選択", "Select Target Calendar"); }
    QString calendarDefault() const { return pick("標準カレンダー (既定)", "Default Calendar"); }
    // States that nothing was sent, so it fits a failure to open the browser, not one that happens
    // later on the calendar's own page.
    QString noBrowserForCalendar() const {
        return pick("ブラウザを開けなかったため、カレンダーに送れませんでした。既定のブラウザが設定されているか確認してください。",
                    "No web browser could be opened, so nothing was sent to the calendar. Please check that a "
                    "default browser is set up.");
    }


    // ---- Search ----
    QString searchTitle() const { return pick("検索", "Search"); }
    QString searchHint() const { return pick("手帳内を検索", "Search notebook"); }
    QString searchSubmit() const { return pick("検索する", "Run search"); }
    QString searchCategoryAll() const { return pick("すべて", "All"); }
    // The method says private, but the label is the word the cards and to-dos use, 個人 or Personal,
    // so that the filter and the items it finds carry the same name.
    QString searchCategoryPrivate() const { return pick("個人", "Personal"); }
    QString searchCategoryBusiness() const { return pick("仕事", "Business"); }
    QString searchPeriodAll() const { return pick("全期間", "All Time"); }
    QString searchPeriodThisMonth() const { return pick("今月", "This Month"); }
    QString searchPeriodThisYear() const { return pick("今年", "This Year"); }
    QString searchPeriodLast3Months() const { return pick("直近3ヶ月", "Last 3 Months"); }
    QString searchPeriodCustom() const { return pick("期間指定…", "Custom…"); }
    QString searchClearCustomRange() const { return pick("期間指定を解除", "Clear custom range"); }
    // The text for a search without a hit. searchPrompt() is the one for the state before a
    // search; swapping them would tell the user that nothing was found when nothing had been
    // looked for.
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


    // ---- Keyboard shortcuts sheet ----
    QString shortcutsTitle() const { return pick("キーボードショートカット", "Keyboard Shortcuts"); }
    QString shortcutsGroupDay() const { return pick("日のページ", "Day page"); }
    QString shortcutsGroupTimeline() const { return pick("タイムライン（付箋を選んだとき）", "Timeline (with a card selected)"); }
    QString shortcutsGroupTodo() const { return pick("ToDo（項目の文字にフォーカスがあるとき）", "To-Do (on an item's text)"); }
    QString shortcutsGroupCalendar() const { return pick("月カレンダー", "Month calendar"); }
    QString shortcutsGroupElsewhere() const { return pick("その他", "Elsewhere"); }
    // The descriptions of shortcuts name the action and leave out the keys, so a changed key needs
    // no new text here. That differs from weekViewToggleName() and timelineNoSelection(), which
    // spell their keys out.
    QString shortcutNewCard() const { return pick("新しい付箋", "New sticky card"); }
    QString shortcutShowList() const { return pick("この一覧を表示", "Show this list"); }
    // The line between this computer's and another computer's notes where both changed the same
    // lines; `when` is the other page's local date and time.
    QString notesFromAnotherComputer(const QString& when) const {
        // The marker stands in the middle of the Japanese sentence and near the end of the English
        // one, so it is filled in after pick() has chosen. The time is inserted as given and has
        // to be formatted for the language beforehand.
        return pick("――― ここから別のコンピューターで %1 に書かれた内容 ―――", "――― Written on another computer at %1 ―――").arg(when);
    }
    QString shortcutDayView() const { return pick("日表示", "Day view"); }
    QString shortcutWeekView() const { return pick("週表示", "Week view"); }
    QString shortcutMoveCard() const { return pick("付箋を動かす", "Move the card"); }
    QString shortcutResizeCard() const { return pick("付箋の大きさを変える", "Resize the card"); }
    QString shortcutOpenCard() const { return pick("付箋を開く", "Open the card"); }
    QString shortcutDeleteCard() const { return pick("付箋を削除", "Delete the card"); }
    QString shortcutCopyCard() const { return pick("付箋をコピー", "Copy the card"); }
    QString shortcutPasteCard() const { return pick("コピーした付箋をこの日に貼り付け", "Paste the copied card on this day"); }
    QString shortcutDuplicateCard() const { return pick("付箋を複製", "Duplicate the card"); }
    QString shortcutCardMenu() const { return pick("付箋のメニューを開く", "Open the card's menu"); }
    QString shortcutNextCard() const { return pick("次の付箋へ", "Next card"); }
    QString shortcutDeselect() const { return pick("操作の取り消し・選択の解除", "Cancel a drag, or deselect"); }
    QString shortcutToggleTodo() const { return pick("完了／未完了を切り替え", "Mark done / not done"); }
    QString shortcutEditTodo() const { return pick("ToDoを編集", "Edit the to-do"); }
    QString shortcutDeleteTodo() const { return pick("ToDoを削除", "Delete the to-do"); }
    QString shortcutMoveDay() const { return pick("日を移動（前後の日・前後の週）", "Move by a day or a week"); }
    QString shortcutMoveMonth() const { return pick("前月／翌月", "Previous / next month"); }
    QString shortcutChooseDay() const { return pick("その日を開く", "Open that day"); }
    QString shortcutCloseScreen() const { return pick("画面・シートを閉じる", "Close a screen or sheet"); }
    QString shortcutToResults() const { return pick("検索欄から検索結果へ", "From the search box to the results"); }
    QString shortcutMoveSection() const {
        return pick("手帳の編集で表示項目の順番を入れ替え", "Move a section in the notebook dialog");
    }
    // A control's name with the keys that do the same, for its tooltip: "検索 (Ctrl+F)".
    QString withKeys(const QString& label, const QString& keys) const { return label + QStringLiteral(" (") + keys + u')'; }

    // ---- Printing ----
    QString printDayToPaper() const { return pick("一日を紙へ", "Day to Paper"); }
    QString printMarginTitle() const { return pick("綴じ代・穴ガイドの位置", "Binding Margin & Hole Guides"); }
    // A margin choice has a title and a hint, in separate methods, that must speak of the same
    // side: left binding goes with holes and margin on the left.
    QString printMarginLeft() const { return pick("左綴じ（オモテ面・右ページ）", "Left Binding (Front / Right page)"); }
    QString printMarginLeftHint() const {
        return pick("用紙の左側にパンチ穴ガイドと余白を配置", "Punch holes & margin on left side");
    }
    // The back of a sheet needs the opposite side: when a sheet is turned over like a page, holes
    // at the left edge of the front lie at the right edge of the back. That is why the title pairs
    // right binding with the back and the left page.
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
    // Stands in for the content of an empty section on paper, as printNoNotes() and printNoTodos()
    // do for theirs. The brackets are part of the text and set it off from something the user
    // wrote.
    QString printNoEntries() const { return pick("（記録なし）", "(No entries)"); }
    QString printNoNotes() const { return pick("（メモなし）", "(No notes)"); }
    QString printNoTodos() const { return pick("（ToDoなし）", "(No to-dos)"); }
    QString printPreviewTitle() const { return pick("印刷プレビュー", "Print Preview"); }
    QString pdfSaved(const QString& path) const { return pick("PDFファイルに保存しました: ", "Saved as a PDF file: ") + path; }
    QString printPageOf(int page, int count) const {
        // Both languages have the page first and the count second, so one chain of arg() serves
        // both: 2 and 5 give "Page 2 of 5" or "2 / 5 ページ". The numbers go in as given, so a page
        // index that starts at 0 needs 1 added by the caller.
        return pick("%1 / %2 ページ", "Page %1 of %2").arg(page).arg(count);
    }
    QString printPreviousPage() const { return pick("前のページ", "Previous page"); }
    QString printNextPage() const { return pick("次のページ", "Next page"); }

    // ---- Command line ----
    QString cliUsage() const;
    // The one-line messages for the command line have no line break at the end, unlike cliUsage(),
    // so whoever prints them has to end the line.
    QString cliUnknownOption(const QString& option) const {
        return pick("不明なオプションです: ", "Unknown option: ") + option;
    }
    // The English runs on into the option, "Missing value for --pdf", while the Japanese needs a
    // colon. The separator is therefore part of each half and is not added by the shared code.
    QString cliMissingValue(const QString& option) const {
        return pick("値がありません: ", "Missing value for ") + option;
    }
    // The rejected input comes last, so the user sees exactly what was taken for the day, for
    // example after a swapped argument. The expected form YYYY-MM-DD is the same as in the help
    // text.
    QString cliBadDay(const QString& day) const {
        return pick("日付は YYYY-MM-DD で指定してください: ", "Not a day (expected YYYY-MM-DD): ") + day;
    }
    // Repeats the list of sizes that cliUsage() gives for --paper. A new size has to be added in
    // both methods and in both languages, or the error message denies what the help offers.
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
    // Gives the path first and the cause after a second colon: "Could not write out.pdf: " and
    // then the error. Both values are appended with +, so percent signs in a file name do no harm.
    QString cliWriteFailed(const QString& path, const QString& error) const {
        return pick("書き込めませんでした: ", "Could not write ") + path + QStringLiteral(": ") + error;
    }
    QString cliReadFailed(const QString& error) const {
        return pick("手帳を読めませんでした: ", "Could not read the notebook: ") + error;
    }


    // ---- Backups (export and import) ----
    QString exportRangeTitle() const { return pick("エクスポート範囲", "Export range"); }
    QString exportAllTime() const { return pick("全期間", "All time"); }
    QString exportCustomRange() const { return pick("期間指定", "Custom range"); }
    QString exportStartDate() const { return pick("開始日", "Start date"); }
    QString exportEndDate() const { return pick("終了日", "End date"); }
    QString exportAction() const { return pick("エクスポート", "Export"); }
    // The same English words in both languages, so this goes round pick() and does not depend on
    // isJapanese. jsonImportTitle() and saveJsonDialogTitle() are built the same way; to translate
    // one, replace the literal with a pick() of two texts.
    QString jsonExportTitle() const { return QStringLiteral("JSON Export"); }
    QString jsonImportTitle() const { return QStringLiteral("JSON Import"); }
    QString copy() const { return pick("コピー", "Copy"); }
    QString copiedToClipboard() const { return pick("クリップボードにコピーしました", "Copied to clipboard"); }
    QString saveToFile() const { return pick("ファイルに保存", "Save to file"); }
    QString saveJsonDialogTitle() const { return QStringLiteral("Save JSON"); }
    QString fileSaved() const { return pick("ファイルを保存しました", "File saved successfully"); }
    QString exportFailed(const QString& error) const { return pick("エクスポートに失敗しました: ", "Export failed: ") + error; }
    QString importFromFile() const { return pick("ファイルから読み込む", "Import from file"); }
    QString importHint() const { return pick("Exportで取得したJSONを貼り付けてください", "Paste the JSON obtained from Export"); }
    QString next() const { return pick("次へ", "Next"); }
    // The import has a text for each depth at which input can fail: notUtf8File() for bytes that
    // are not text, this one for text that is not JSON, notABackup() for JSON without the list of
    // days, and noReadableDays() for a list in which no day is usable. The checks have to run in
    // that order for the user to get the message that fits.
    QString invalidJson() const { return pick("JSONの形式が正しくありません", "The JSON format is invalid"); }
    QString notABackup() const {
        // The word in escaped quotes is the key in the JSON file, so it stays as it is in both
        // languages. If the key in the format changes, the text has to follow.
        return pick("バックアップではありません（\"days\" の一覧がありません）", "This is not a backup: it has no \"days\" list");
    }
    QString noReadableDays() const {
        return pick("読み込める日がありません（どの日の形式も正しくありません）", "None of the days in it can be read");
    }
    QString notUtf8File() const { return pick("ファイルがUTF-8のテキストではありません", "The file is not UTF-8 text"); }
    QString confirmImportTitle() const { return pick("インポートの確認", "Confirm import"); }
    QString confirmImportText() const {
        return pick("現在のデータを上書きします。よろしいですか？", "This will overwrite the current data. Continue?");
    }
    QString overwriteAndImport() const { return pick("上書きしてインポート", "Overwrite and import"); }
    QString importCompleted() const { return pick("インポートが完了しました", "Import completed"); }
    QString importFailed(const QString& error) const { return pick("インポートに失敗しました: ", "Import failed: ") + error; }
    // A short form of the lines for --export in cliUsage(), with the optional parts in square
    // brackets. Options added to the export belong in both places; cliImportUsage() stands in the
    // same relation to --import.
    QString cliExportUsage() const {
        return pick("使い方: VARNEL --export 出力.json [--notebook ID] [--from 日付] [--to 日付]",
                    "Usage: VARNEL --export OUT.json [--notebook ID] [--from DAY] [--to DAY]");
    }
    QString cliImportUsage() const {
        return pick("使い方: VARNEL --import ファイル.json [--notebook ID]", "Usage: VARNEL --import FILE.json [--notebook ID]");
    }
    QString exporting() const { return pick("書き出し中…", "Exporting…"); }
    QString importing() const { return pick("読み込み中…", "Importing…"); }



    // ---- Settings screen ----
    QString settingsTitle() const { return pick("設定", "Settings"); }
    QString back() const { return pick("戻る", "Back"); }
    QString notebookManagement() const { return pick("手帳の管理", "Notebook management"); }
    QString language() const { return pick("言語", "Language"); }
    QString defaultCategoryTitle() const { return pick("新規作成時のデフォルト区分", "Default category"); }
    QString fontSize() const { return pick("文字サイズ", "Font size"); }
    QString showHolidays() const { return pick("日本の祝日を表示", "Show Japanese Holidays"); }
    QString showHolidaysSubtitle() const {
        return pick("日付バーに日本の祝日名とアクセント色を表示します",
                    "Display Japanese holiday names and accent color on the date bar");
    }
    QString remindBeforeCard() const { return pick("付箋の開始前に通知", "Remind me before a card starts"); }
    QString reminderOff() const { return pick("オフ", "Off"); }
    QString reminderAtStart() const { return pick("開始時刻", "At the start"); }
    // The English uses the abbreviation "min", so 1 and 10 need no separate singular and plural:
    // "1 min before", "10 min before". A reminder at 0 minutes has its own wording in
    // reminderAtStart(), and this method does not switch to it by itself.
    QString reminderMinutesBefore(int minutes) const {
        return isJapanese ? QStringLiteral("%1分前").arg(minutes) : QStringLiteral("%1 min before").arg(minutes);
    }
    // A reminder on the desktop: the card's title (a neutral one while it is still encrypted)
    // and its start time.
    QString reminderHiddenTitle() const { return pick("暗号化された付箋", "Encrypted card"); }
    // The time comes first in Japanese and last in English: "10:00 開始" and "Starts at 10:00". A
    // picked prefix could not express that, so the two branches join their parts separately.
    QString reminderStartsAt(const QString& time) const {
        return isJapanese ? time + QStringLiteral(" 開始") : QStringLiteral("Starts at ") + time;
    }
    QString reminderOpen() const { return pick("開く", "Open"); }
    QString calendarIntegration() const { return pick("Googleカレンダー連携", "Google Calendar Integration"); }
    QString calendarIntegrationSubtitle() const {
        return pick("付箋の内容をGoogleカレンダーに送信して通知を設定できます",
                    "Send sticky note events to Google Calendar to set reminders");
    }
    // The limit of five is plain text here and again in presetLimit(); neither takes it from a
    // constant. Raising the limit means editing both methods along with the code that enforces it.
    QString calendarPresetsCaption() const { return pick("カレンダー プリセット (最大5件)", "Calendar Presets (Max 5)"); }
    QString addPreset() const { return pick("プリセットを追加", "Add Preset"); }
    QString dataManagement() const { return pick("データ管理", "Data management"); }
    QString appInfo() const { return pick("アプリ情報", "App info"); }
    QString addNotebook() const { return pick("新しい手帳を追加", "Add notebook"); }
    QString edit() const { return pick("編集", "Edit"); }
    QString deleteAction() const { return pick("削除", "Delete"); }
    QString activeNotebook() const { return pick("使用中の手帳", "Active notebook"); }
    QString deleteProtectedTip() const { return pick("削除保護", "Delete protected"); }
    // Tells the user to enter the keys again, so it suits a read that has failed. While the read
    // is still going on, notebooksLoading() is the text to show, or the user would retype keys
    // that are about to arrive.
    QString keysUnreadable() const {
        return pick("鍵を資格情報ストアから読めません。編集から入力し直してください",
                    "The keys could not be read from the credential store. Enter them again under Edit");
    }
    QString notebooksLoading() const {
        return pick("手帳の鍵を資格情報ストアから読み込んでいます…", "Reading the notebooks' keys from the credential store…");
    }
    QString useDeviceSetting() const { return pick("端末の設定に従う", "Use device setting"); }
    // Each language is named in itself, so that it can be found whatever is shown now.
    QString japanese() const { return QStringLiteral("日本語"); }
    QString english() const { return QStringLiteral("English"); }
    QString categoryPersonal() const { return pick("個人", "Personal"); }
    QString categoryBusiness() const { return pick("仕事", "Business"); }
    QString sizeSmall() const { return pick("小", "Small"); }
    QString sizeMedium() const { return pick("中", "Medium"); }
    QString sizeLarge() const { return pick("大", "Large"); }

    // ---- Appearance ----
    QString appearance() const { return pick("外観", "Appearance"); }
    QString appearanceLight() const { return pick("ライト", "Light"); }
    QString appearanceDark() const { return pick("ダーク", "Dark"); }
    QString appearanceSystem() const { return pick("端末の設定に従う", "Use device setting"); }

    QString refetchTitle() const { return pick("端末データをサーバーから再取得", "Re-fetch from server"); }
    // Separates the two copies of the data: the one on the server stays, the one on the device is
    // cleared and fetched again. Changes not yet sent are not mentioned here; the warning about
    // them comes in resetConfirmText().
    QString refetchSubtitle() const {
        return pick("サーバー上のデータは削除されません。端末内のデータを消去し、最新データで再取得します。",
                    "The data on the server is not deleted. This clears the data on this device and re-fetches the latest.");
    }
    QString resetTitle() const { return pick("手帳データを初期化（全消去）", "Reset notebook data"); }
    QString resetSubtitle() const {
        return pick("この手帳内のすべての記録を消去して初期状態に戻します。",
                    "This erases all records in this notebook and returns it to its initial state.");
    }
    // The label stands inside the sentence with different quotation marks per language, so each
    // branch joins its own parts: 'Exports the data in "Work"' or 『Work』のデータを書き出します. Joining with
    // + also leaves a label that contains "%1" as the user typed it. importSubtitle() works the
    // same way.
    QString exportSubtitle(const QString& label) const {
        return isJapanese ? QStringLiteral("『") + label + QStringLiteral("』のデータを書き出します")
                          : QStringLiteral("Exports the data in \"") + label + u'"';
    }
    QString importSubtitle(const QString& label) const {
        return isJapanese ? QStringLiteral("『") + label + QStringLiteral("』へデータを復元します")
                          : QStringLiteral("Restores data into \"") + label + u'"';
    }
    QString target(const QString& label) const { return pick("対象: ", "Target: ") + label; }
    // The flag chooses between two different operations: true is for a synced notebook, whose
    // device copy is cleared and fetched again, false for a local one, whose records are erased
    // for good. A wrong flag would give the user a false idea of what can be got back, so it has
    // to match what the caller then does.
    QString resetConfirmText(bool server, const QString& label) const {
        const QString first = server ? pick("端末内データを消去し、サーバーの最新データで再取得します。",
                                            "This clears the data on this device and re-fetches the latest data from the server.")
                                     : pick("この手帳内のすべての記録を消去して初期状態に戻します。",
                                            "This erases all records in this notebook and returns it to its initial state.");
        const QString note1 = pick("※他の手帳のデータには影響しません。", "※ This does not affect other notebooks.");
        // The last note names the actual loss: for a synced notebook just the changes not yet
        // sent, as the rest comes back from the server; for a local one the lot, because there is
        // no second copy.
        const QString note2 = server ? pick("※未同期の変更がある場合は破棄されます。", "※ Any unsynced changes will be discarded.")
                                     : pick("※ローカル専用手帳のため、消去したデータは復元できません。",
                                            "※ Since this is a local-only notebook, erased data cannot be recovered.");
        // Joined as target line, blank line, what happens, blank line, and then the two notes on
        // consecutive lines. The label appears in the first line, so the user can see which
        // notebook is meant before confirming.
        return target(label) + QStringLiteral("\n\n") + first + QStringLiteral("\n\n") + note1 + u'\n' + note2;
    }
    // The label of the confirming button for a synced notebook; resetConfirm() is the one for a
    // local notebook. The choice should follow the flag given to resetConfirmText(), so that the
    // button and the question describe the same operation.
    QString refetchConfirm() const { return pick("再取得する", "Re-fetch"); }
    QString resetConfirm() const { return pick("消去して初期化", "Erase and reset"); }
    QString refetchDone() const { return pick("端末データを再取得しました", "Device data has been re-fetched"); }
    QString resetDone() const { return pick("手帳データを初期化しました", "Notebook data has been reset"); }
    QString aboutText() const {
        return pick("VARNEL — 一日一ページの手帳。予定・ToDo・メモを端末に保存し、サーバー同期手帳ではエンドツーエンドで暗号化して同期します。",
                    "VARNEL — a day planner with one page per day. Schedule, to-dos and notes are kept on this device; server-synced notebooks sync with end-to-end encryption.");
    }
    QString versionLine(const QString& version) const { return pick("バージョン ", "Version ") + version; }
    QString privacyPolicy() const { return pick("プライバシーポリシー", "Privacy policy"); }
    // The five is written into the text, as with the calendar presets, and has to be changed by
    // hand in both languages together with the limit in the code.
    QString notebookLimit() const { return pick("手帳は最大5冊まで登録できます", "You can register up to 5 notebooks"); }
    QString keepOneNotebook() const { return pick("最後の1冊は削除できません", "You must keep at least one notebook"); }
    QString deleteNotebookTitle() const { return pick("手帳を削除", "Delete notebook"); }
    QString switchToNotebook() const { return pick("クリックでこの手帳に切り替え", "Click to switch to this notebook"); }
    // Tells the user that the new notebook is in the list but not yet in use, and how to switch to
    // it. If adding a notebook came to activate it as well, the second half of the sentence would
    // be wrong.
    QString notebookAdded(const QString& label) const {
        return isJapanese ? QStringLiteral("「") + label + QStringLiteral("」を追加しました。一覧の行をクリックすると切り替わります")
                          : QStringLiteral("Added \"") + label + QStringLiteral("\". Click it in the list to switch to it");
    }
    // Removing a notebook from the list leaves its data alone, in contrast to the reset above,
    // which erases it. The second sentence says so and holds just as long as removal touches
    // nothing but the list.
    QString deleteNotebookConfirm(const QString& label) const {
        return isJapanese ? QStringLiteral("「") + label +
                                QStringLiteral("」を手帳リストから削除します。\nサーバー・ローカルのデータ自体は削除されません。")
                          : QStringLiteral("This removes \"") + label +
                                QStringLiteral("\" from your notebook list.\nThe data itself on the server or device is not deleted.");
    }



    // ---- Notebook dialog ----
    QString editNotebook() const { return pick("手帳を編集", "Edit notebook"); }
    QString serverNotebookKind() const { return pick("サーバー同期手帳", "Server-synced notebook"); }
    QString notebookName() const { return pick("手帳名", "Notebook name"); }
    QString symbolColor() const { return pick("手帳のシンボルカラー", "Symbol color"); }
    QString syncServerSettings() const { return pick("サーバー同期設定", "Sync Server Settings"); }
    QString syncJournalId() const { return pick("同期手帳ID", "Sync Journal ID"); }
    QString syncJournalIdHint() const { return pick("発行された手帳ID（半角英数）", "Your journal ID (alphanumeric)"); }
    QString serverUrl() const { return pick("サーバーURL", "Server URL"); }
    QString accessKey() const { return pick("アクセスキー", "Access key"); }
    QString accessKeyHint() const {
        return pick("この手帳用に発行されたキー（半角英数）", "The key issued for this notebook (letters and digits)");
    }
    QString encryptionHeading() const { return pick("手帳データの暗号化保護 (Zero-Knowledge)", "Data Encryption (Zero-Knowledge)"); }
    QString encryptionKey() const { return pick("データ暗号化キー", "Data Encryption Key"); }
    QString encryptionKeyHint() const {
        return pick("手帳内に記録される各データ（メモ・付箋・ToDo等）を暗号化・復号する共通の鍵です。同じキーを設定した端末間でのみ平文で共有されます。キーが異なる場合は各データが暗号化文字列のまま表示されますが、正しいキーを入力し直せばいつでも元通りに読めるようになります。",
                    "A shared key to encrypt and decrypt each entry (notes, sticky cards, To-Dos) in your notebook. Plain text is shared only across devices with the same key. If the key differs, entries appear as encrypted text, but can be restored at any time by entering the correct key.");
    }
    QString keyLockedTip() const {
        return pick("誤変更を防ぐためロック中（タップで変更）", "Locked to prevent accidental edits (tap to unlock)");
    }
    QString showKey() const { return pick("キーを表示", "Show key"); }
    QString hideKey() const { return pick("キーを隠す", "Hide key"); }
    QString testConnection() const { return pick("接続テスト", "Test connection"); }
    // One of the results of the connection test, with updateRequired(), accessKeyRejected() and
    // notConnected(). The check mark or cross is part of the text, so the caller should not add
    // one; updateRequired() carries no mark.
    QString connected() const { return pick("✓ サーバーに接続できています", "✓ Connected to the server"); }
    QString updateRequired() const { return pick("要アップデート", "Update required"); }
    QString accessKeyRejected() const {
        return pick("✕ アクセスキーが無効か、入力されていません", "✕ The access key is invalid or has not been entered");
    }
    QString notConnected() const { return pick("✕ サーバーに接続できません", "✕ Could not connect to the server"); }
    QString serverUrlExample() const { return pick("例: https://notes.example.org", "e.g. https://notes.example.org"); }
    QString urlNeedsScheme() const {
        return pick("✕ サーバーURLは http:// または https:// で始めてください",
                    "✕ The server URL must begin with http:// or https://");
    }
    QString deleteProtection() const { return pick("削除保護モード", "Delete protection"); }
    QString deleteProtectionSubtitle() const {
        return pick("付箋やToDoの誤削除を防ぎます（削除操作を非表示・ロック）",
                    "Prevents accidental deletion of sticky notes and to-dos (hides/locks delete actions)");
    }
    QString sectionsHeading() const { return pick("表示セクションと並び順", "Sections & Layout Order"); }
    QString sectionsHint() const {
        return pick("ドラッグで順序を変更、チェックで表示/非表示を切り替えられます（最低1つ必須）。",
                    "Drag to reorder, toggle checkboxes to show/hide (at least one required).");
    }
    QString sectionTimeline() const { return pick("タイムライン（時間軸・付箋）", "Timeline & Sticky Notes"); }
    QString sectionNotes() const { return pick("自由メモ欄（Notes）", "Notes Area"); }
    QString sectionTodo() const { return pick("ToDoリスト", "To-Do List"); }
    QString moveUp() const { return pick("上へ移動", "Move up"); }
    QString moveDown() const { return pick("下へ移動", "Move down"); }
    // Enforces in words what sectionsHint() announces, that at least one section stays visible.
    // The two should be changed together if the minimum changes.
    QString oneSectionRequired() const { return pick("最低1つのセクションを選択してください。", "At least one section must be selected."); }
    QString journalIdRequired() const { return pick("同期手帳IDを入力してください", "Please enter a Sync Journal ID"); }
    QString journalIdTaken() const {
        return pick("この同期手帳IDは既に他の手帳で使用されています", "This Sync Journal ID is already used by another notebook");
    }
    // The text for an empty key. Test for this before the length, since an empty key is also
    // shorter than four characters and would otherwise get the less helpful message of
    // keyTooShort().
    QString keyRequired() const { return pick("データ暗号化キーを入力してください", "Please enter a data encryption key"); }
    // The limits are inclusive: keys of 4 and of 64 characters are accepted, while 3 gives this
    // text and 65 gives keyTooLong(). Both numbers are fixed in the texts and have to match the
    // check.
    QString keyTooShort() const { return pick("データ暗号化キーは4文字以上で入力してください", "Data encryption key must be at least 4 characters"); }
    QString keyTooLong() const { return pick("データ暗号化キーは64文字以内で入力してください", "Data encryption key must be 64 characters or less"); }
    QString keyNotPrintable() const {
        return pick("データ暗号化キーは半角英数・記号のみ使用できます",
                    "Data encryption key can only contain alphanumeric characters and symbols");
    }
    QString changeKeyTitle() const { return pick("データ暗号化キーの変更", "Change Data Encryption Key"); }
    // Describes a change of the key alone: entries written under the old key stay as they are and
    // can no longer be opened with the new one. That is the opposite of rekeyIntro(), where the
    // days are encrypted again, so the two questions must not be exchanged.
    QString changeKeyText() const {
        return pick("キーを変更すると、過去に別のキーで暗号化したデータは開けなくなります（暗号化文字列のまま表示されます）。\n\n本当にキーを変更しますか？",
                    "Changing this key will make previously encrypted data unreadable (displayed as encrypted text).\n\nAre you sure you want to change the key?");
    }
    QString changeKey() const { return pick("変更する", "Change Key"); }
    // Changing the encryption key of a notebook the server can read.
    QString serverCanReadNotebook() const {
        return pick("⚠ サーバーがこの手帳を読めます（専用の暗号化キーがなく、サーバーが知っているアクセスキーで暗号化されています）",
                    "⚠ The server can read this notebook (it has no encryption key of its own and is encrypted with the access key, which the server knows)");
    }
    QString changeEncryptionKeyAction() const { return pick("暗号化キーを変更…", "Change encryption key…"); }
    QString rekeyTitle() const { return pick("暗号化キーの変更", "Change encryption key"); }
    // Announces both effects of encrypting again: the days are sent to the server once more, and
    // other devices show the entries as protected until the new key is entered there. The second
    // effect is expected and not an error, which is why it is explained before the start.
    QString rekeyIntro() const {
        return pick("この手帳のすべての日を新しいキーで暗号化し直し、サーバーへ送り直します。ほかの端末では、新しいキーを入力するまで各データが「別の暗号化キーで保護中」と表示されます。",
                    "Every day of this notebook is encrypted again with the new key and sent to the server again. On your other computers, entries show as protected with another key until the new key is entered there.");
    }
    QString newEncryptionKey() const { return pick("新しいデータ暗号化キー", "New data encryption key"); }
    QString repeatEncryptionKey() const { return pick("新しいキー（確認）", "New key (again)"); }
    QString keysDoNotMatch() const { return pick("2つのキーが一致しません", "The two keys do not match"); }
    // An access key is known to the server, as serverCanReadNotebook() says, so using it for
    // encryption as well would leave the notebook readable there. keysDoNotMatch() covers the
    // other check, that both entries of the new key are equal.
    QString keySameAsAccessKey() const {
        return pick("アクセスキーとは別のキーにしてください", "Choose a key other than the access key");
    }
    QString startRekey() const { return pick("暗号化し直す", "Re-encrypt"); }
    QString rekeyDownloading() const { return pick("サーバーから手帳を読み込んでいます…", "Reading the notebook from the server…"); }
    QString rekeyQueueing() const { return pick("送り直す日を準備しています…", "Preparing the days to send again…"); }
    // Counts days, not entries or bytes: 3 sent of 10 gives "Sending with the new key: 3 of 10
    // days". The order of the markers is the same in both languages, with the part sent first.
    QString rekeyUploading(int sent, int total) const {
        return isJapanese ? QStringLiteral("新しいキーで送信中: %1 / %2 日").arg(sent).arg(total)
                          : QStringLiteral("Sending with the new key: %1 of %2 days").arg(sent).arg(total);
    }
    QString rekeyDone() const { return pick("✓ すべての日を新しいキーで送りました", "✓ Every day has been sent with the new key"); }
    // For a stop after the new key has been saved: nothing is taken back, and the days still
    // waiting go out with the new key. If the failure came before that point, rekeyNotChanged() is
    // the right text. Mixing them up would leave the user unsure which key to keep.
    QString rekeyStopped(const QString& error) const {
        return isJapanese ? QStringLiteral("送信が止まりました: ") + error +
                                QStringLiteral("\n新しいキーは保存済みです。残りは再試行か次の同期で新しいキーのまま送られます。")
                          : QStringLiteral("Sending stopped: ") + error +
                                QStringLiteral("\nThe new key is saved; the rest is sent with it on retry or at the next sync.");
    }
    // For a failure before the change took effect, so the old key goes on working and there is
    // nothing to resume. The error stands in the middle, between the cause and this reassurance on
    // a new line.
    QString rekeyNotChanged(const QString& error) const {
        return isJapanese ? QStringLiteral("暗号化キーを変更できませんでした: ") + error + QStringLiteral("\n手帳は元のキーのままです。")
                          : QStringLiteral("The encryption key could not be changed: ") + error +
                                QStringLiteral("\nThe notebook keeps its old key.");
    }
    QString rekeyBusy() const { return pick("別の手帳の暗号化キーを変更中です", "Another notebook's encryption key is being changed"); }
    QString retry() const { return pick("再試行", "Retry"); }
    QString unprotectedUrlWarning() const {
        return pick("⚠ http:// の接続は暗号化されません。アクセスキーと手帳データが保護されないままネットワークを流れます。https:// を使ってください。",
                    "⚠ An http:// connection is not encrypted: the access key and the notebook's data travel unprotected over the network. Use https://.");
    }
    QString colorName(int index) const {
        // The two tables run in parallel, so position 1 is 藍 in one and Indigo in the other. A
        // colour added to one needs its partner at the same place in the other, and the divisor 8
        // below has to grow with them.
        static const char* ja[] = {"深緑", "藍", "紫", "赤", "山吹", "青緑", "茶", "灰"};
        static const char* en[] = {"Forest", "Indigo", "Purple", "Red", "Amber", "Teal", "Brown", "Slate"};
        // Indexes from 8 upwards start again from the front: 8 % 8 = 0 gives Forest, 9 % 8 = 1
        // gives Indigo. A notebook beyond the eighth colour thus still gets a name, and several
        // indexes can share one.
        return pick(ja[index % 8], en[index % 8]);
    }



    // ---- Calendar presets ----
    QString editPreset() const { return pick("プリセットを編集", "Edit Preset"); }
    QString presetName() const { return pick("プリセット名 (例: 仕事用、個人用)", "Preset Name (e.g. Work, Personal)"); }
    QString presetCalendarId() const { return pick("Googleアカウント / カレンダーID", "Google Account / Calendar ID"); }
    QString presetCalendarIdHelp() const {
        return pick("Googleアカウントのメールアドレス（Gmailや独自ドメイン）、またはカレンダーID（例: xxxx@group.calendar.google.com）",
                    "Your Google Account email (Gmail or Workspace), or Calendar ID");
    }
    QString presetLimit() const { return pick("登録できるプリセットは最大5件までです", "You can register up to 5 presets"); }
    QString deletePresetTitle() const { return pick("プリセットを削除", "Delete Preset"); }
    // The name is set in the middle of the question with the quotation marks of the language, by
    // joining and not by arg(), so it is shown exactly as the user typed it.
    QString deleteCalendarPresetConfirm(const QString& name) const {
        return isJapanese ? QStringLiteral("プリセット「") + name + QStringLiteral("」を削除しますか？")
                          : QStringLiteral("Delete preset \"") + name + QStringLiteral("\"?");
    }



    // ---- Problem report ----
    QString reportBug() const { return pick("不具合を報告する", "Report a Bug"); }
    QString reportIntro() const {
        return pick("不具合の内容を入力してください（※収集専用のため個別返信は行っておりません）",
                    "Describe the issue (For collection only, no individual replies)");
    }
    QString reportHint() const { return pick("発生した問題や再現手順を入力", "Describe what happened or steps to reproduce"); }
    QString submit() const { return pick("送信", "Submit"); }
    QString reportThanks() const {
        return pick("不具合報告を受け付けました。ご協力ありがとうございます。", "Thank you. Bug report has been submitted.");
    }
    QString reportError() const { return pick("エラー", "Error"); }
    // Says that a report needs a server-synced notebook, so it is the text for a local one. A
    // failed sending from a synced notebook is a different case and should not end here.
    QString reportNeedsServer() const {
        return pick("不具合報告はサーバー同期手帳からのみ送信できます", "Bug reports can only be sent from a server-synced notebook");
    }

    // ---- Undo and redo of the page's edits ----
    QString pageMenu() const { return pick("ページのメニュー", "Page menu"); }
    QString editMenu() const { return pick("編集", "Edit"); }
    QString undo() const { return pick("元に戻す", "Undo"); }
    QString redo() const { return pick("やり直す", "Redo"); }
    // The menu's entries with the step they take back or do again: "元に戻す: ToDoの追加".
    QString undoStep(const QString& step) const { return pick("元に戻す: ", "Undo ") + step; }
    QString redoStep(const QString& step) const { return pick("やり直す: ", "Redo ") + step; }
    QString stepTyping() const { return pick("メモの入力", "Typing"); }
    QString stepAddTodo() const { return pick("ToDoの追加", "Add To-Do"); }
    QString stepEditTodo() const { return pick("ToDoの編集", "Edit To-Do"); }
    // Marking done and marking not done are two steps with their own names, so the menu can tell
    // the user in which direction the change went.
    QString stepTickTodo() const { return pick("ToDoの完了", "Mark To-Do Done"); }
    QString stepUntickTodo() const { return pick("ToDoを未完了に", "Mark To-Do Not Done"); }
    QString stepDeleteTodo() const { return pick("ToDoの削除", "Delete To-Do"); }
    QString stepReorderTodos() const { return pick("ToDoの並べ替え", "Reorder To-Dos"); }
    QString stepMoveTodos() const { return pick("ToDoの別の日への移動", "Move To-Dos to Another Day"); }
    QString stepAddCard() const { return pick("付箋の追加", "Add Card"); }
    QString stepEditCard() const { return pick("付箋の編集", "Edit Card"); }
    QString stepMoveCard() const { return pick("付箋の移動", "Move Card"); }
    QString stepResizeCard() const { return pick("付箋の大きさの変更", "Resize Card"); }
    QString stepRecolourCard() const { return pick("付箋の色の変更", "Change Card Colour"); }
    QString stepBringCardForward() const { return pick("付箋を前面へ", "Bring Card Forward"); }
    QString stepDeleteCard() const { return pick("付箋の削除", "Delete Card"); }
    QString stepRestoreVersion() const { return pick("以前のバージョンに戻す", "Restore Version"); }
    // General words for a change that none of the steps above describes; the menu then reads "Undo
    // Change".
    QString stepOther() const { return pick("ページの変更", "Change"); }
    // The bar after a deletion, with the action that brings the item back.
    QString deletedItem(const QString& title) const {
        // Without a title the bar just says "Deleted", so no empty quotation marks appear. With
        // one, the two pick() calls supply what stands before and after it: "Deleted “Milk”" or
        // 「Milk」を削除しました. In Japanese the verb comes after the title, which is why the second part
        // holds more than the closing mark.
        return title.isEmpty() ? pick("削除しました", "Deleted")
                               : pick("「", "Deleted “") + title + pick("」を削除しました", "”");
    }
    QString shortcutUndo() const { return pick("ページの変更を元に戻す", "Undo a change of the page"); }
    QString shortcutRedo() const { return pick("元に戻した変更をやり直す", "Redo a change taken back"); }

    // ---- Moving to-dos ----
    QString moveTodoUp() const { return pick("上へ移動", "Move up"); }
    QString moveTodoDown() const { return pick("下へ移動", "Move down"); }
    QString moveTodoToDay() const { return pick("別の日へ移動…", "Move to another day…"); }
    QString moveUnfinishedToToday() const { return pick("未完了のToDoを今日へ移動", "Move unfinished to-dos to today"); }
    QString shortcutMoveTodo() const { return pick("ToDoを上下に移動", "Move the to-do up / down"); }
    QString shortcutTodoMenu() const { return pick("ToDoのメニューを開く", "Open the to-do's menu"); }
    // "3件のToDoを2027年1月4日 (月) へ移動しました" / "Moved 3 to-dos to Mon, Jan 4, 2027".
    QString movedTodos(int count, const QString& date) const;
    // "ドラッグ、または Alt+↑ / Alt+↓ で並べ替え" / "Drag, or Alt+Up / Alt+Down, to reorder".
    QString reorderTodoHint(const QString& keys) const {
        // The names of the keys arrive as finished text and are not translated here, so the caller
        // chooses between "Alt+↑" and "Alt+Up" to suit the language.
        return isJapanese ? QStringLiteral("ドラッグ、または %1 で並べ替え").arg(keys)
                          : QStringLiteral("Drag, or %1, to reorder").arg(keys);
    }

    // ---- Repeated cards ----
    QString cardRepeat() const { return pick("繰り返し…", "Repeat…"); }
    QString repeatTitle() const { return pick("付箋を繰り返す", "Repeat this card"); }
    QString repeatFrequency() const { return pick("繰り返し方", "Repeats"); }
    QString repeatDaily() const { return pick("毎日", "Every day"); }
    QString repeatWeekdays() const { return pick("平日（月〜金）", "Weekdays (Mon–Fri)"); }
    QString repeatWeekly() const { return pick("毎週（曜日を選ぶ）", "Weekly on chosen days"); }
    QString repeatEveryTwoWeeks() const { return pick("隔週（曜日を選ぶ）", "Every two weeks on chosen days"); }
    QString repeatMonthly() const { return pick("毎月同じ日", "Monthly on the same date"); }
    QString repeatOnDays() const { return pick("曜日", "On"); }
    QString repeatEnds() const { return pick("終わり", "Ends"); }
    QString repeatUntil() const { return pick("この日まで", "On a date"); }
    QString repeatUntilDate() const { return pick("最後の日", "Last day"); }
    QString repeatTimes() const { return pick("回数", "After a number of copies"); }
    QString repeatTimesField() const { return pick("コピーの数", "Number of copies"); }
    // Goes directly after the number, so the leading space is part of the text in both languages:
    // "5 times", "5 回". Trimming it would glue the word to the number.
    QString repeatTimesSuffix() const { return pick(" 回", " times"); }
    // The Japanese has one form for any number, the English a singular for exactly 1. A count of 0
    // is not caught here and would read "0 days will get a copy"; repeatNoDay() has the proper
    // words for it.
    QString repeatDayCount(int n) const {
        if (isJapanese) return QStringLiteral("%1日にコピーされます").arg(n);
        return n == 1 ? QStringLiteral("1 day will get a copy") : QStringLiteral("%1 days will get a copy").arg(n);
    }
    QString repeatNoDay() const { return pick("コピーされる日はありません", "No day will get a copy"); }
    // A monthly repeat on a day such as the 31st meets months that do not have it. Mind the order
    // of the parameters, months first and then the day: 4 and 31 give "4 months without a day 31
    // are skipped".
    QString repeatSkippedMonths(int months, int day) const {
        // The Japanese sentence names the day before the number of months, so the values go into
        // arg() in the reverse order of the English branch below.
        if (isJapanese) return QStringLiteral("%1日がない月（%2か月）は飛ばします").arg(day).arg(months);
        // In the singular the 1 is part of the text, so the single marker there takes the day and
        // not the count.
        return months == 1 ? QStringLiteral("1 month without a day %1 is skipped").arg(day)
                           : QStringLiteral("%1 months without a day %2 are skipped").arg(months).arg(day);
    }
    QString repeatCapped(const QString& lastDay) const {
        // The limit of one year is fixed in the words and just the last day is filled in. It comes
        // as finished text, so it has to be formatted in the same language as this object.
        return pick("コピーは1年先の %1 までです", "Copies go at most a year ahead, to %1").arg(lastDay);
    }
    QString repeatConfirm() const { return pick("コピーする", "Copy"); }
    QString cardMenuRepeat() const { return pick("繰り返し…", "Repeat…"); }
    QString cardMenuEditFollowing() const { return pick("これ以降を編集…", "Edit this and following…"); }
    QString cardMenuDeleteFollowing() const { return pick("これ以降を削除…", "Delete this and following…"); }
    QString cardSaveFollowing() const { return pick("これ以降に保存", "Save this and following"); }
    QString cardDeleteFollowing() const { return pick("これ以降を削除", "Delete this and following"); }
    // `later` counts the copies after this card and leaves the card itself out, which the sentence
    // names separately. `skipped` is handed on to followingSkipped(), which adds a second line or
    // nothing: 4 and 2 give "This card and 4 later copies will change." and below it "2 copies
    // changed since they were made are skipped."
    QString followingEditQuestion(int later, int skipped) const {
        // The brackets round the choice of language are needed: + binds more tightly than ?:, so
        // without them the note about skipped copies would be joined to the English text alone.
        return (isJapanese ? QStringLiteral("この付箋と以降のコピー%1枚を変更します。").arg(later)
                           : QStringLiteral("This card and %1 later copies will change.").arg(later)) +
               followingSkipped(skipped);
    }
    // Built like followingEditQuestion(), with the same meaning of both counts and the same
    // brackets, so a change in how the copies are counted affects both questions.
    QString followingDeleteQuestion(int later, int skipped) const {
        return (isJapanese ? QStringLiteral("この付箋と以降のコピー%1枚を削除します。").arg(later)
                           : QStringLiteral("This card and %1 later copies will be deleted.").arg(later)) +
               followingSkipped(skipped);
    }
    // The shared ending of the two questions above. Its texts begin with a line break, so it can
    // be joined to a finished sentence without further checks but is not meant to stand alone.
    QString followingSkipped(int skipped) const {
        // With nothing skipped the result is an empty string, so the question keeps to one line
        // and does not end in a blank one.
        if (skipped == 0) return {};
        if (isJapanese) return QStringLiteral("\n書き換えられたコピー%1枚はそのままにします。").arg(skipped);
        return skipped == 1 ? QStringLiteral("\n1 copy changed since it was made is skipped.")
                            : QStringLiteral("\n%1 copies changed since they were made are skipped.").arg(skipped);
    }

    // ---- Shared dialogs and message bars ----
    QString cancel() const { return pick("キャンセル", "Cancel"); }
    QString save() const { return pick("保存", "Save"); }
    QString close() const { return pick("閉じる", "Close"); }
    QString deleteLabel() const { return pick("削除", "Delete"); }


private:
    // The one place where a pair of texts becomes a QString; Japanese is the first argument,
    // English the second. Both are plain pointers to UTF-8 text, so swapping them still compiles
    // and shows the wrong language. The inline methods above can call it although it is declared
    // last, because their bodies are compiled with the whole struct known.
    QString pick(const char* ja, const char* en) const;
};
