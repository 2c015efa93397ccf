// The timeline section on a busy day: overlapping cards of every colour, one selected with
// its grip, and the now line; the card dialog of a repeated card, and the repeat dialog.

#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/tasks/task_wait.h"
#include "shot_registry.h"
#include "timeline/repeat_dialog.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_entry_dialog.h"
#include "timeline/timeline_entry_form.h"
#include "timeline/timeline_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QSpinBox>

namespace {

// Pictures a crowded timeline, the dialog of one of its cards and the repeat dialog. The cards
// come from busyCards() in the chosen language and are dated today, the same date the fixed clock
// of the timeline uses. The timeline is drawn on a tall page of its own and then cut down to the
// heading and the busy hours. The two dialogs have no parent window, so each is handed the palette
// of the main window. That window is asked for only after the language is set.
TimelineEntry card(const QString& id, const QString& title, const QString& note, int x, int y, int w, int h,
                   int colorIndex, CategoryType category, std::optional<QTime> start = {},
                   std::optional<QTime> end = {}) {
    const DateTime today = DateTime::nowLocal();
    const auto d = today.fields();
    TimelineEntry e;
    e.id = id;
    e.title = title;
    e.note = note;
    e.gridX = x;
    e.gridY = y;
    e.gridWidth = w;
    e.gridHeight = h;
    // The index is not checked, so callers must stay within the list of colours. The seven cards
    // below use 0 to 6 once each.
    e.color = stickyColorChoices()[colorIndex];
    e.category = category;
    // A card without a time keeps the default start or end, and its place comes from the grid
    // alone.
    if (start) e.start = DateTime::local(d.year, d.month, d.day, start->hour(), start->minute());
    if (end) e.end = DateTime::local(d.year, d.month, d.day, end->hour(), end->minute());
    return e;
}

QList<TimelineEntry> busyCards(bool japanese) {
    const auto t = [japanese](const char* ja, const char* en) { return QString::fromUtf8(japanese ? ja : en); };
    const auto B = CategoryType::business;
    const auto P = CategoryType::private_;
    // Rows are half hours from midnight: row 18 is 09:00, and a height of 4 lasts until 11:00.
    // Keep the times and the grid in step when changing a card. Columns run from 0, and no card
    // here reaches past the fourth: c4 starts at 3 and is 1 wide.
    return {
        card("c1", t("朝のジョギング", "Morning run"), t("川沿いを5km", "5 km along the river"), 0, 12, 2, 3, 2, P,
             QTime(6, 0), QTime(7, 30)),
        card("c2", t("週次定例", "Weekly sync"), t("議事録の担当: 佐藤さん。KPIの確認と来週の計画。", "Minutes: Sato. Review the KPIs and plan next week."),
             0, 18, 2, 4, 1, B, QTime(9, 0), QTime(11, 0)),
        card("c4", t("歯医者", "Dentist"), {}, 3, 19, 1, 2, 4, P, QTime(9, 30), QTime(10, 30)),
        card("c5", t("ランチ", "Lunch with Mika"), t("駅前の新しいカフェ", "The new café by the station"), 2, 24, 2, 3, 5, P,
             QTime(12, 0), QTime(13, 30)),
        card("c6", t("電話メモ", "Call notes"), t("折り返し: 14時以降", "Call back after 2 pm"), 0, 26, 1, 3, 6, B),
        card("c7", t("企画書の締め切り", "Proposal due"), t("最終版をPDFで送付する", "Send the final version as PDF"), 1, 27, 2, 4, 0, B,
             QTime(13, 30), QTime(15, 30)),
        // The selected card, on top since it was last touched.
        card("c3", t("資料レビュー", "Deck review"), t("第3章の図を差し替え", "Swap the charts in chapter 3"), 1, 20, 2, 5, 3, B,
             QTime(10, 0)),
    };
}

QImage timelineShot(AppLanguage language) {
    ShotContext c;
    DayNotifier& day = c.day();
    c.useLanguage(language);
    // Each card is waited for before the next is added, which keeps the order of the list; c3
    // comes last and so lies on top.
    for (const TimelineEntry& e : busyCards(language == AppLanguage::ja)) waitForTask(day.addTimelineEntry(e));

    // Declared after the context, so the page and the view it owns are destroyed before the scope
    // that the view works on.
    QWidget page;
    page.setAttribute(Qt::WA_StyledBackground);
    page.setPalette(c.window().palette());  // the application's theme
    page.setAutoFillBackground(true);
    page.resize(760, 1400);
    auto* view = new TimelineView(c.fixture().scope(), &page);
    view->setGeometry(0, 8, 760, view->height());
    const auto d = DateTime::nowLocal().fields();
    // The clock stands at 08:15 today, which puts the now line at the same height in every run,
    // inside the hours that are kept.
    view->canvas()->setClock([d] { return DateTime::local(d.year, d.month, d.day, 8, 15); });
    view->canvas()->setSelectedId(QStringLiteral("c3"));
    page.show();
    ShotContext::settle(400);
    // 05:00 to 16:00, with the heading.
    const QImage all = page.grab().toImage();
    const int top = view->canvas()->mapTo(&page, QPoint(0, 0)).y();
    // An hour is 56 pixels high, so the eleven hours take 616 and the picture is 676 high, with 60
    // to spare for the heading and the margins.
    QImage out(760, 40 + 11 * 56 + 20, QImage::Format_ARGB32);
    out.fill(page.palette().color(QPalette::Window));
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), all, QRect(0, 0, 760, top - 10));
    // Leaves out the first five hours. Canvas height 270 lands at top, so the 05:00 line, at 280,
    // comes 10 pixels below it. The heading stops 10 pixels above top, and that strip keeps the
    // plain background. The 16:00 line falls at top + 626, inside the picture as long as top is
    // below 50.
    p.drawImage(QPoint(0, top), all, QRect(0, top + 5 * 56 - 10, 760, out.height() - top));
    return out;
}

QImage dialogShot(AppLanguage language) {
    ShotContext c;
    DayNotifier& day = c.day();
    c.useLanguage(language);
    const QPalette palette = c.window().palette();  // the window sets the language and theme
    // Done before the dialog is built, since the dialog is given these settings.
    waitForTask(c.fixture().scope().settings().setGoogleCalendarEnabled(true));
    const auto cards = busyCards(language == AppLanguage::ja);
    // The second card, c2, is used because it has a note and both times, which fills more of the
    // form.
    auto form = TimelineEntryForm::forEdit(dayKeyToDate(day.state().currentDay.date), cards[1]);
    TimelineEntryDialog dialog(c.fixture().scope().settings(), form, false);
    dialog.setRepeatActions(true, true, false);
    dialog.setPalette(palette);
    dialog.show();
    ShotContext::settle(400);
    return dialog.grab().toImage();
}

// Weekly on Monday and Thursday for ten copies, from a fixed Monday.
QImage repeatShot(AppLanguage language) {
    ShotContext c;
    c.useLanguage(language);
    const QPalette palette = c.window().palette();
    RepeatDialog dialog(QDate(2027, 1, 4));
    // The entry is found by its stored value and not by its text or position, so this holds in
    // both languages.
    dialog.frequencyChoice()->setCurrentIndex(dialog.frequencyChoice()->findData(int(RepeatFrequency::weekly)));
    // The boxes count from Monday as 0, so 3 is Thursday. Only Thursday is ticked here; Monday has
    // to come from the start date, which is a Monday.
    dialog.weekdayBoxes()[3]->setChecked(true);
    dialog.timesField()->setValue(10);
    dialog.setPalette(palette);
    dialog.show();
    ShotContext::settle(400);
    return dialog.grab().toImage();
}

}  // namespace

REGISTER_SHOT("timeline_busy_ja", [] { return timelineShot(AppLanguage::ja); });
REGISTER_SHOT("timeline_busy_en", [] { return timelineShot(AppLanguage::en); });
REGISTER_SHOT("timeline_card_dialog_ja", [] { return dialogShot(AppLanguage::ja); });
REGISTER_SHOT("timeline_card_dialog_en", [] { return dialogShot(AppLanguage::en); });
REGISTER_SHOT("timeline_repeat_dialog_ja", [] { return repeatShot(AppLanguage::ja); });
REGISTER_SHOT("timeline_repeat_dialog_en", [] { return repeatShot(AppLanguage::en); });
