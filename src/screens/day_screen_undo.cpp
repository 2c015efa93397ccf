// The day screen's undo and redo: the page menu, the keys and the bar after a deletion.
#include "screens/day_screen.h"

#include "kit/app_shortcuts.h"
#include "kit/icon_button.h"
#include "kit/message_bar.h"
#include "l10n/app_strings.h"
#include "providers/day_notifier.h"
#include "providers/day_undo.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

namespace {

// Three dots one above the other: "more".
void paintMoreIcon(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // In a 24 by 24 box the radius is 2 and the centres stand at heights 6, 12 and 18, so the dots
    // scale with the button.
    const qreal r = box.width() / 12;
    for (int i = -1; i <= 1; ++i) painter.drawEllipse(QPointF(box.center().x(), box.center().y() + i * box.height() / 4), r, r);
    painter.restore();
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later without a phrase. Such a kind falls through to the general wording, as `other` does.
QString stepName(const AppStrings& t, const PageEditSummary& step) {
    switch (step.kind) {
    case PageEditKind::notes: return t.stepTyping();
    case PageEditKind::addTodo: return t.stepAddTodo();
    case PageEditKind::editTodo: return t.stepEditTodo();
    case PageEditKind::tickTodo: return t.stepTickTodo();
    case PageEditKind::untickTodo: return t.stepUntickTodo();
    case PageEditKind::deleteTodo: return t.stepDeleteTodo();
    case PageEditKind::reorderTodos: return t.stepReorderTodos();
    case PageEditKind::moveTodos: return t.stepMoveTodos();
    case PageEditKind::addCard: return t.stepAddCard();
    case PageEditKind::editCard: return t.stepEditCard();
    case PageEditKind::moveCard: return t.stepMoveCard();
    case PageEditKind::resizeCard: return t.stepResizeCard();
    case PageEditKind::recolourCard: return t.stepRecolourCard();
    case PageEditKind::bringCardForward: return t.stepBringCardForward();
    case PageEditKind::deleteCard: return t.stepDeleteCard();
    case PageEditKind::restoreVersion: return t.stepRestoreVersion();
    case PageEditKind::other: break;
    }
    return t.stepOther();
}

}  // namespace

// Needs header_ to exist, as the button is made inside it. The entries start without text and are
// filled by updatePageMenu(), which the button, the menu's own aboutToShow and the undo history's
// change signal all call.
void DayScreen::buildPageMenu() {
    pageMenuButton_ = new IconButton(AppIcon::sync, QString(), header_);
    pageMenuButton_->setObjectName(QStringLiteral("pageMenuButton"));
    pageMenuButton_->setIconPainter(&paintMoreIcon);
    pageMenu_ = new QMenu(this);
    pageMenu_->setObjectName(QStringLiteral("pageMenu"));
    pageMenu_->setToolTipsVisible(true);
    undoAction_ = pageMenu_->addAction(QString(), this, &DayScreen::undo);
    undoAction_->setObjectName(QStringLiteral("undoAction"));
    redoAction_ = pageMenu_->addAction(QString(), this, &DayScreen::redo);
    redoAction_->setObjectName(QStringLiteral("redoAction"));
    // pageMenu() hands the menu out, so it can be opened without the button; this keeps its
    // entries current then too.
    connect(pageMenu_, &QMenu::aboutToShow, this, &DayScreen::updatePageMenu);
    connect(pageMenuButton_, &QAbstractButton::clicked, this, [this] {
        if (sheetOpen()) return;
        updatePageMenu();
        pageMenu_->popup(pageMenuButton_->mapToGlobal(QPoint(0, pageMenuButton_->height())));
        // popup() returns at once, so the highlight can be set on the open menu. The keyboard
        // starts on undo, or on redo when there is nothing to take back.
        pageMenu_->setActiveAction(undoAction_->isEnabled() ? undoAction_ : redoAction_);
    });
    setHeaderAction(HeaderAction::pageMenu, pageMenuButton_);

    // The bar belongs to the one deletion whose serial is in deletionSerial_. If that is 7, the
    // bar stays while the latest step is 7 and goes as soon as a change leaves another serial on
    // top.
    connect(&undo_, &DayUndo::changed, this, [this] {
        updatePageMenu();
        // A deletion taken back (or another day shown): its bar has nothing left to offer.
        if (deletionBar_ && undo_.latestSerial() != deletionSerial_) deletionBar_->dismiss();
    });
    connect(&undo_, &DayUndo::recorded, this, &DayScreen::offerUndo);
}

// Does nothing until buildPageMenu() has made the menu. For each entry a single optional decides
// both the wording and the enabled state: with a step the text names it, without one the plain
// word stands on a disabled entry.
void DayScreen::updatePageMenu() {
    if (!pageMenu_) return;
    const AppStrings t = AppStrings::of();
    using namespace app_shortcuts;
    pageMenu_->setTitle(t.editMenu());
    const std::optional<PageEditSummary> undoing = undo_.undoStep();
    const std::optional<PageEditSummary> redoing = undo_.redoStep();
    const QString undoText = undoing ? t.undoStep(stepName(t, *undoing)) : t.undo();
    const QString redoText = redoing ? t.redoStep(stepName(t, *redoing)) : t.redo();
    // The keys stand at the entry's end, and in its tooltip.
    undoAction_->setText(undoText + u'\t' + keysText({kUndo}));
    // The tooltip is built from the bare text, because the tab in the entry's own text is what
    // makes a menu set the keys in a column of their own.
    undoAction_->setToolTip(t.withKeys(undoText, keysText({kUndo})));
    undoAction_->setEnabled(bool(undoing));
    redoAction_->setText(redoText + u'\t' + keysText({kRedo, kRedoAlt}));
    redoAction_->setToolTip(t.withKeys(redoText, keysText({kRedo, kRedoAlt})));
    redoAction_->setEnabled(bool(redoing));
}

// A line field would otherwise take these keys for its own typing history. With "milk" in the
// field this returns false and Ctrl+Z edits the field; once it is empty the key goes to the page.
// Other kinds of field, such as a multi-line editor, are not matched here and keep their keys.
bool DayScreen::passesUndoKeys(QObject* watched, const QKeyEvent* event) const {
    using namespace app_shortcuts;
    const QKeyCombination keys = event->keyCombination();
    if (keys != kUndo && keys != kRedo && keys != kRedoAlt) return false;
    const auto* field = qobject_cast<const QLineEdit*>(watched);
    return field && field->text().isEmpty();
}

void DayScreen::undo() {
    // Text being composed is typed first: it is the latest change.
    commitCompositions();
    undo_.undo();
}

void DayScreen::redo() {
    // As in undo(), composed text is committed before the history moves, so that it is not left
    // pending over a page that changes beneath it.
    commitCompositions();
    undo_.redo();
}

// Runs for each recorded step and lets everything but deletions pass without a bar.
void DayScreen::offerUndo(const PageEditSummary& step, int serial) {
    // A bar saying an edit could not be saved stays in place.
    if (!step.isDeletion() || day_.state().saveError) return;
    const AppStrings t = AppStrings::of();
    // Kept for the change handler in buildPageMenu(), which compares it with the latest serial to
    // close this bar.
    deletionSerial_ = serial;
    // The action carries this deletion's own serial instead of calling undo(), which would take
    // back whatever step is on top when the button is pressed. The bar is held by a QPointer, so
    // the member turns null when the bar is deleted after its six seconds.
    deletionBar_ = MessageBar::showMessage(
        this, t.deletedItem(step.title),
        {.actionLabel = t.undo(), .action = [this, serial] { undo_.undoIfLatest(serial); }, .durationMs = 6000});
}
