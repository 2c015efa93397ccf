#pragma once

// The keyboard shortcuts, by where they act, in a bottom sheet (F1 or Ctrl+/ on the day
// screen): the window-wide ones from app_shortcuts.h and the keys of the timeline, the to-do
// rows, the month calendar and the other screens. Esc, the close button or a click beside
// the panel closes it.
//
//     ShortcutSheet::open(this);

#include "l10n/app_strings.h"

#include <QKeySequence>
#include <QList>
#include <QWidget>

class BottomSheet;
class IconButton;

class ShortcutSheet : public QWidget {
    Q_OBJECT

public:
    struct Entry {
        QList<QKeySequence> keys;
        QString what;
    };
    struct Group {
        QString title;
        QList<Entry> entries;
    };
    static QList<Group> groups(const AppStrings& strings);

    explicit ShortcutSheet(QWidget* parent = nullptr);
    // Opens the sheet over the window, unless a sheet is open there already.
    static BottomSheet* open(QWidget* anyWidgetInWindow);

    IconButton* closeButton() const { return close_; }
    // The keys shown, as the rows write them (for tests).
    QStringList keyTexts() const;

Q_SIGNALS:
    void closeRequested();

private:
    IconButton* close_;
};
