/*
 * Builds the list of keyboard shortcuts and shows it in a bottom sheet. groups() holds the content
 * as plain data, and the constructor turns it into two columns of label pairs, one row for each
 * entry. The widget knows nothing of the sheet around it: its close button only emits
 * closeRequested(), which open() connects to the sheet's dismiss().
 */
#include "kit/shortcut_sheet.h"

#include "kit/app_icon.h"
#include "kit/app_shortcuts.h"
#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/history_strings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace app_shortcuts;

// The order of the groups matters, because the constructor chooses a column by position in this
// list. Entries only describe keys and bind none. Those written as plain Qt keys are not tied to
// the code that handles them, so a change there has to be repeated here.
QList<ShortcutSheet::Group> ShortcutSheet::groups(const AppStrings& s) {
    using K = QKeySequence;
    return {
        {s.shortcutsGroupDay(),
         {{{K(kPreviousDay), K(kPreviousDayAlt)}, s.previousDay()},
          {{K(kNextDay), K(kNextDayAlt)}, s.nextDay()},
          {{K(kToday)}, s.today()},
          {{K(kChooseDate)}, s.chooseDate()},
          {{K(kHistory)}, HistoryStrings::of().historyAction()},
          {{K(kUndo)}, s.shortcutUndo()},
          {{K(kRedo), K(kRedoAlt)}, s.shortcutRedo()},
          {{K(kNewCard)}, s.shortcutNewCard()},
          {{K(kDayView)}, s.shortcutDayView()},
          {{K(kWeekView)}, s.shortcutWeekView()},
          {{K(kSearch)}, s.searchTitle()},
          {{K(kPrint)}, s.printDayToPaper()},
          {{K(kSettings)}, s.settingsTitle()},
          {{K(kShortcuts), K(kShortcutsAlt)}, s.shortcutShowList()}}},
        {s.shortcutsGroupTimeline(),
         {{{K(Qt::Key_N)}, s.shortcutNewCard()},
          {{K(Qt::Key_Left), K(Qt::Key_Right), K(Qt::Key_Up), K(Qt::Key_Down)}, s.shortcutMoveCard()},
          {{K(Qt::SHIFT | Qt::Key_Left), K(Qt::SHIFT | Qt::Key_Down)}, s.shortcutResizeCard()},
          {{K(Qt::Key_Return)}, s.shortcutOpenCard()},
          {{K(Qt::Key_Delete)}, s.shortcutDeleteCard()},
          {{K(kCopyCard)}, s.shortcutCopyCard()},
          {{K(kPasteCard)}, s.shortcutPasteCard()},
          {{K(kDuplicateCard)}, s.shortcutDuplicateCard()},
          {{K(kCardMenu), K(kCardMenuAlt)}, s.shortcutCardMenu()},
          {{K(Qt::Key_Tab)}, s.shortcutNextCard()},
          {{K(Qt::Key_Escape)}, s.shortcutDeselect()}}},
        {s.shortcutsGroupTodo(),
         {{{K(Qt::Key_Space)}, s.shortcutToggleTodo()},
          {{K(Qt::Key_Return), K(Qt::Key_F2)}, s.shortcutEditTodo()},
          {{K(Qt::Key_Delete), K(Qt::Key_Backspace)}, s.shortcutDeleteTodo()},
          {{K(kMoveTodoUp), K(kMoveTodoDown)}, s.shortcutMoveTodo()},
          {{K(Qt::Key_Menu), K(kTodoMenuAlt)}, s.shortcutTodoMenu()}}},
        {s.shortcutsGroupCalendar(),
         {{{K(Qt::Key_Left), K(Qt::Key_Right), K(Qt::Key_Up), K(Qt::Key_Down)}, s.shortcutMoveDay()},
          {{K(Qt::Key_PageUp), K(Qt::Key_PageDown)}, s.shortcutMoveMonth()},
          {{K(Qt::Key_Return)}, s.shortcutChooseDay()}}},
        {s.shortcutsGroupElsewhere(),
         {{{K(Qt::Key_Escape)}, s.shortcutCloseScreen()},
          {{K(Qt::Key_Down)}, s.shortcutToResults()},
          {{K(Qt::ALT | Qt::Key_Up), K(Qt::ALT | Qt::Key_Down)}, s.shortcutMoveSection()}}},
    };
}

// Texts, fonts and colours are read once, during construction. open() makes a new widget each
// time, so the next opening shows the current language and scheme.
ShortcutSheet::ShortcutSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shortcutSheet"));
    const AppStrings s = AppStrings::of();
    const AppColorScheme scheme = AppColorScheme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 12, 16);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(s.shortcutsTitle(), this);
    title->setFont(AppFonts::font(16, QFont::Bold));
    top->addWidget(title, 1);
    close_ = new IconButton(AppIcon::close, s.close(), this);
    close_->setObjectName(QStringLiteral("closeShortcuts"));
    connect(close_, &QAbstractButton::clicked, this, &ShortcutSheet::closeRequested);
    top->addWidget(close_);
    layout->addLayout(top);

    // Two columns of groups, each a table of keys and what they do.
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(28);
    // These layouts have no owner until they are added to the columns layout at the end of the
    // constructor.
    QVBoxLayout* column[2] = {new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout* c : column) {
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(6);
    }
    const QList<Group> all = groups(s);
    for (int g = 0; g < all.size(); ++g) {
        // Groups 0 and 3 (day, calendar) go left and 1, 2 and 4 (timeline, to-do, elsewhere) go
        // right, which balances the heights: 14 + 3 = 17 rows against 11 + 5 + 3 = 19. Adding or
        // moving a group means checking these indexes again.
        QVBoxLayout* into = column[g == 0 || g == 3 ? 0 : 1];
        auto* heading = new QLabel(all[g].title, this);
        heading->setFont(AppFonts::font(13, QFont::Bold));
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.primary.name()));
        // A column is empty only before its first heading, which gets the smaller gap of 4; later
        // headings are set off from the table above by 10.
        into->addSpacing(into->count() ? 10 : 4);
        into->addWidget(heading);
        auto* table = new QGridLayout;
        table->setContentsMargins(0, 0, 0, 0);
        table->setHorizontalSpacing(14);
        table->setVerticalSpacing(4);
        for (int i = 0; i < all[g].entries.size(); ++i) {
            const Entry& e = all[g].entries[i];
            auto* keys = new QLabel(keysText(e.keys), this);
            keys->setObjectName(QStringLiteral("shortcutKeys"));
            // The font has to be set before the minimum width is taken from the size hint, or the
            // width would be measured in another font.
            keys->setFont(AppFonts::font(12, QFont::DemiBold));
            // The keys are never cut: the wrapping description gives way instead.
            keys->setMinimumWidth(keys->sizeHint().width());
            auto* what = new QLabel(e.what, this);
            what->setFont(AppFonts::font(12));
            what->setWordWrap(true);
            // Read as one line: what it does, then the keys.
            what->setAccessibleName(e.what + QStringLiteral(": ") + keys->text());
            keys->setAccessibleName(what->accessibleName());
            table->addWidget(keys, i, 0, Qt::AlignTop);
            table->addWidget(what, i, 1, Qt::AlignTop);
        }
        // Only the description column takes up spare width, so the keys stay as narrow as their
        // text.
        table->setColumnStretch(1, 1);
        into->addLayout(table);
    }
    for (QVBoxLayout* c : column) {
        // The stretch at the end keeps the groups of the shorter column at the top instead of
        // spreading them over the height.
        c->addStretch(1);
        columns->addLayout(c, 1);
    }
    layout->addLayout(columns);
}

// Finds the labels by the object name the constructor gives them, so the two names must stay the
// same. The labels are all direct children, created group by group, so the texts follow groups()
// and not the columns on screen.
QStringList ShortcutSheet::keyTexts() const {
    QStringList out;
    for (const QLabel* l : findChildren<QLabel*>(QStringLiteral("shortcutKeys"))) out << l->text();
    return out;
}

BottomSheet* ShortcutSheet::open(QWidget* anyWidgetInWindow) {
    // Returns null when a sheet is already open, so callers must check the result before using it.
    if (BottomSheet::openSheet(anyWidgetInWindow)) return nullptr;
    auto* sheet = new BottomSheet(anyWidgetInWindow);
    auto* content = new ShortcutSheet;
    sheet->setContent(content);
    sheet->setMaxPanelWidth(900);
    connect(content, &ShortcutSheet::closeRequested, sheet, &BottomSheet::dismiss);
    sheet->open();
    // Comes after open() so that the keyboard starts on the close button, whatever opening the
    // sheet did to the focus.
    content->closeButton()->setFocus(Qt::OtherFocusReason);
    return sheet;
}
