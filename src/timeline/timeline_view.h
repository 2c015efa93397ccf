#pragma once

#include "models/category_type.h"
#include "timeline/timeline_entry_form.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class ProviderScope;
class QLabel;
class QMenu;
class QShortcut;
class RepeatDialog;
class TimeLabels;
class TimelineCanvas;
class TimelineEntryDialog;

// The timeline section of the day page: its heading, the hour labels and the canvas, 1344
// units of grid at the page's full width (16 units in from both sides). It shows the day
// controller's page, and opens the card dialog for new and tapped cards, applying what the
// dialog returns through the controller. Ctrl+N anywhere in the window opens a new card.
// A card's menu edits, duplicates, copies, deletes, repeats or recolours it; a card copied to
// the clipboard is pasted onto the shown day as a new card (card_clipboard.h says where). A
// card of a repeat series is also edited or deleted together with its later unchanged copies.
class TimelineView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSideInset = 16;
    static constexpr int kHeadingGap = 12;

    explicit TimelineView(ProviderScope& scope, QWidget* parent = nullptr);
    ~TimelineView() override;

    TimelineCanvas* canvas() const { return canvas_; }
    // The card dialog while one is open (tests look into it).
    TimelineEntryDialog* openDialog() const;

    void openNewCardDialog(int column, int row);
    // A new card over the cells a drag covered, its times set to their rows.
    void openNewRangeDialog(int column, int width, int row, int height);
    void openEditDialog(const QString& id);
    // Asks before deleting the card (not at all on a delete-protected notebook).
    void confirmDelete(const QString& id);
    // The card's menu at that point of the screen; the menu while one is open.
    void openCardMenu(const QString& id, QPoint globalPos);
    QMenu* cardMenu() const;
    // Puts the card on the clipboard; adds the clipboard's card to the shown day (nothing when
    // it holds none); adds a copy of the card beside it.
    void copyCard(const QString& id);
    void pasteCard();
    void duplicateCard(const QString& id);
    void setCardColor(const QString& id, const QString& hex);
    // Repeated cards: asks how to copy the card to later days and copies it; opens the card
    // dialog whose Save acts on the card and its later unchanged copies; asks before deleting
    // them (saying how many changed copies are skipped). The repeat dialog while one is open.
    void openRepeatDialog(const TimelineEntry& entry);
    void openEditFollowingDialog(const QString& id);
    void confirmDeleteFollowing(const QString& id);
    void confirmEditFollowing(const TimelineEntry& edited);
    RepeatDialog* repeatDialog() const;
    // Selects the first card (in the page's order) whose title or note holds the needle,
    // case-insensitively (of that category, when one is given); returns where it is drawn in
    // this view's coordinates, or an empty rectangle when no card holds it.
    QRect selectMatch(const QString& needle, std::optional<CategoryType> category);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void layoutChildren();
    void showDialog(TimelineEntryDialog* dialog);
    void showNewDialog(TimelineEntryForm form);
    const TimelineEntry* shownEntry(const QString& id) const;
    void addPasted(const TimelineEntry& entry);
    void openEdit(const QString& id, bool following);

    ProviderScope& scope_;
    QLabel* heading_;
    TimeLabels* labels_;
    TimelineCanvas* canvas_;
    QShortcut* newShortcut_;
    QPointer<TimelineEntryDialog> dialog_;
    QPointer<QMenu> menu_;
    QPointer<RepeatDialog> repeatDialog_;
};
