#pragma once

// The home page: one day page of the active notebook. A header with the notebook chip and
// the action row, the date bar, and the page's sections in the notebook's order.
//
// The action row keeps a fixed order: the week toggle, Today, refresh, history, print,
// search, settings, sync indicator, the page menu (undo and redo). Each action is placed with setHeaderAction(slot, widget):
// the screen's own in buildHeader() (Today, refresh, the day's history sheet, the light), the
// week toggle next to it by the week mode, those that open
// something over it (print, search, settings) by whoever owns the navigation.
// Section views come from one place, makeSectionView(), keyed by notebook, date and
// section: a new key means a new view.
// From kWideLayoutWidth on, the timeline has the left column and the other sections stand in
// a column of their own on its right, in the notebook's order, each column scrolling alone.

#include "models/notebook_profile.h"
#include "models/page_edit.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DateBar;
class DayBodyPosition;
class DayNotifier;
class DayUndo;
class NotebookChip;
class ProviderScope;
class QAction;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class IconButton;
class MessageBar;
class SyncIndicator;
class WeekMode;

class DayScreen : public QWidget {
    Q_OBJECT

public:
    enum class HeaderAction { weekToggle, today, refresh, history, print, search, settings, syncIndicator, pageMenu };
    static constexpr int kHeaderActionCount = 9;
    static constexpr int kTitleRowHeight = 56;
    static constexpr int kWideLayoutWidth = 1100;

    // `openingWidth`: the width the screen is going to have when first shown, so that the page
    // is laid out for it at once instead of once more on the first resize (0: not known).
    explicit DayScreen(ProviderScope& scope, QWidget* parent = nullptr, int openingWidth = 0);
    ~DayScreen() override;

    // Places (or replaces, or with nullptr removes) the widget of an action slot.
    void setHeaderAction(HeaderAction slot, QWidget* widget);
    QWidget* headerAction(HeaderAction slot) const;

    // The section view for a section of the shown page, made inside `parent` (or owned by the
    // caller until placed).
    QWidget* makeSectionView(DaySectionType type, const QString& key, QWidget* parent = nullptr);
    // The shown section views, top to bottom, and the key of each ("<notebook>_<day>_<name>").
    QList<QWidget*> sectionViews() const { return sections_; }
    static QString sectionKey(const QString& notebookId, const QString& dayKey, DaySectionType type);

    DateBar* dateBar() const { return dateBar_; }
    NotebookChip* notebookChip() const { return chip_; }
    QScrollArea* body() const { return body_; }
    // The right column of the wide layout (hidden while the page is one column).
    QScrollArea* sideBody() const { return side_; }
    // The scrolling column that holds `w`: the side column's where it is in that, else the body.
    QScrollArea* scrollAreaOf(const QWidget* w) const;
    bool isWideLayout() const { return wide_; }
    // The line that says what to do on a page with nothing on it.
    QLabel* emptyHint() const { return emptyHint_; }
    // The week view in place of the day's page, and the toggle between them.
    WeekMode* weekMode() const { return week_; }

    // The screen's actions, as the buttons and keys run them.
    void showPreviousDay();
    void showNextDay();
    void showToday();
    // Opens the month sheet; a chosen day is shown.
    void pickDate();
    // Opens the notebook switcher; a chosen notebook becomes the active one.
    void showNotebookSwitcher();
    // Opens the history sheet of the shown day; a version restored there becomes the page.
    void showHistory();
    // How the settings screen is opened from the screen's own parts (the notebook switcher's
    // manage row, the sync error bar); without it they do not offer it.
    void setOpenSettings(std::function<void()> open);
    // Shows a card on its day's page in its notebook (switching to it first), selected, with
    // the window brought to the front: where a click on a reminder leads.
    QCoro::Task<void> openCard(QString notebookId, QString dayKey, QString cardId);
    // The sheet listing the keyboard shortcuts (F1, Ctrl+/).
    void showShortcuts();
    // Takes back the latest change of the shown page, or does again the latest one taken back
    // (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y, and the page menu).
    void undo();
    void redo();
    // The page menu of the header (its Edit entries), and its entries.
    QMenu* pageMenu() const { return pageMenu_; }
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildShortcuts();
    void buildPageMenu();
    void updatePageMenu();
    // A deletion offers its undo in a short bar.
    void offerUndo(const PageEditSummary& step, int serial);
    // The undo keys pressed in an empty line field of the page are the page's.
    bool passesUndoKeys(QObject* watched, const QKeyEvent* event) const;
    void updateHeader();
    // The bar that says why an edit could not be saved, with a retry; closed once it is saved.
    void showSaveError(const std::optional<QString>& why);
    void updateDateBar();
    // False when the shown sections already have the page's keys.
    bool rebuildSections();
    // True when a window this wide shows the page in two columns.
    bool wantsWide(const QList<DaySectionType>& order) const;
    void updateEmptyHint();
    // A field being typed in that was wholly on screen stays so while the page grows.
    QWidget* focusedField() const;
    bool whollyInView(const QWidget* w) const;
    void noteFocusedField();
    void keepFocusedFieldVisible();
    // The kind of the shown section that holds the keyboard focus, if one does.
    std::optional<DaySectionType> focusedSection() const;
    // Gives the focus to the main control of the section of that kind (the notes field with
    // the cursor at the end, the to-do add field, the timeline canvas), else of the first section.
    void focusSection(DaySectionType type);
    static QWidget* focusTarget(QWidget* sectionView);
    void retranslate();
    void moveDays(int days);
    void commitCompositions();
    bool sheetOpen() const;
    // Brings a version of a day back as the page: the one place that does.
    QCoro::Task<void> restoreVersion(QString dayKey, qint64 versionId);

    ProviderScope& scope_;
    DayNotifier& day_;
    DayUndo& undo_;
    QWidget* header_;
    NotebookChip* chip_;
    QHBoxLayout* actionsRow_;
    std::array<QPointer<QWidget>, kHeaderActionCount> actions_{};
    QPushButton* todayButton_ = nullptr;
    IconButton* refreshButton_ = nullptr;
    IconButton* historyButton_ = nullptr;
    SyncIndicator* syncIndicator_ = nullptr;
    IconButton* pageMenuButton_ = nullptr;
    QMenu* pageMenu_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QPointer<MessageBar> saveErrorBar_;
    QPointer<MessageBar> deletionBar_;
    int deletionSerial_ = 0;
    DateBar* dateBar_;
    QScrollArea* body_;
    QPointer<QWidget> column_;
    QWidget* bodyRow_ = nullptr;
    QScrollArea* side_ = nullptr;
    QPointer<QWidget> sideColumn_;
    QLabel* emptyHint_ = nullptr;
    bool wide_ = false;
    int openingWidth_ = 0;
    bool sized_ = false;
    QList<QWidget*> sections_;
    QList<DaySectionType> sectionTypes_;
    QString sectionsKey_;
    QString shownNotebookId_;
    std::unique_ptr<DayBodyPosition> position_;
    std::function<void()> openSettings_;
    bool shownOnce_ = false;
    bool firstPaintReported_ = false;
    bool focusedFieldWasInView_ = false;
    WeekMode* week_ = nullptr;
};
