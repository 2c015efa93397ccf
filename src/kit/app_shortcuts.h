#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>

// The keys of the window-wide shortcuts. The screens register them from here, the tooltips
// name them from here and the shortcuts sheet lists them from here.
namespace app_shortcuts {

inline constexpr QKeyCombination kPreviousDay = Qt::ALT | Qt::Key_Left;
inline constexpr QKeyCombination kPreviousDayAlt = Qt::CTRL | Qt::Key_PageUp;
inline constexpr QKeyCombination kNextDay = Qt::ALT | Qt::Key_Right;
inline constexpr QKeyCombination kNextDayAlt = Qt::CTRL | Qt::Key_PageDown;
inline constexpr QKeyCombination kToday = Qt::CTRL | Qt::Key_T;
inline constexpr QKeyCombination kChooseDate = Qt::CTRL | Qt::Key_G;
inline constexpr QKeyCombination kSettings = Qt::CTRL | Qt::Key_Comma;
inline constexpr QKeyCombination kSearch = Qt::CTRL | Qt::Key_F;
inline constexpr QKeyCombination kPrint = Qt::CTRL | Qt::Key_P;
inline constexpr QKeyCombination kNewCard = Qt::CTRL | Qt::Key_N;
inline constexpr QKeyCombination kHistory = Qt::CTRL | Qt::Key_H;
// Undo and redo of the page's edits, also inside the notes field.
inline constexpr QKeyCombination kUndo = Qt::CTRL | Qt::Key_Z;
inline constexpr QKeyCombination kRedo = Qt::CTRL | Qt::SHIFT | Qt::Key_Z;
inline constexpr QKeyCombination kRedoAlt = Qt::CTRL | Qt::Key_Y;
inline constexpr QKeyCombination kDayView = Qt::CTRL | Qt::Key_1;
inline constexpr QKeyCombination kWeekView = Qt::CTRL | Qt::Key_2;
// Keys of the timeline canvas for its selected card (paste needs no selection).
inline constexpr QKeyCombination kCopyCard = Qt::CTRL | Qt::Key_C;
inline constexpr QKeyCombination kPasteCard = Qt::CTRL | Qt::Key_V;
inline constexpr QKeyCombination kDuplicateCard = Qt::CTRL | Qt::Key_D;
inline constexpr QKeyCombination kCardMenu = Qt::Key_Menu;
inline constexpr QKeyCombination kCardMenuAlt = Qt::SHIFT | Qt::Key_F10;
// Keys on a to-do's text: one place up or down, and its context menu.
inline constexpr QKeyCombination kMoveTodoUp = Qt::ALT | Qt::Key_Up;
inline constexpr QKeyCombination kMoveTodoDown = Qt::ALT | Qt::Key_Down;
inline constexpr QKeyCombination kTodoMenuAlt = Qt::SHIFT | Qt::Key_F10;
inline constexpr QKeyCombination kShortcuts = Qt::Key_F1;
inline constexpr QKeyCombination kShortcutsAlt = Qt::CTRL | Qt::Key_Slash;

// The keys as the platform writes them, several joined by " / ": "Alt+Left / Ctrl+PgUp".
inline QString keysText(const QList<QKeySequence>& keys) {
    QStringList texts;
    for (const QKeySequence& k : keys) texts << k.toString(QKeySequence::NativeText);
    return texts.join(QStringLiteral(" / "));
}

}  // namespace app_shortcuts
