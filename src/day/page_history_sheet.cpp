/*
 * Shows the kept versions of one day's page on two pages, a list and a read-only view of one
 * version, only one of them visible at a time. The constructor builds both and starts load(),
 * after which fillList() makes a row for each version. A click on a row runs showVersion(), which
 * reads that version by its id into shown_ and has fillVersion() write it out; showList() empties
 * shown_ and goes back. Both reads are coroutines that can outlive the widget, so they check for
 * it after waiting.
 */
#include "day/page_history_sheet.h"

#include "kit/bottom_sheet.h"
#include "kit/list_row.h"
#include "kit/run_detached.h"
#include "kit/scaled_font.h"
#include "l10n/app_strings.h"
#include "l10n/history_strings.h"
#include "models/clock_text.h"
#include "models/page_difference.h"
#include "providers/notebook_data.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString reasonText(VersionReason reason) {
    const HistoryStrings t = HistoryStrings::of();
    switch (reason) {
    case VersionReason::server: return t.reasonServer();
    case VersionReason::merge: return t.reasonMerge();
    case VersionReason::import: return t.reasonImport();
    case VersionReason::reset: return t.reasonReset();
    case VersionReason::restore: return t.reasonRestore();
    }
    // Reached only by a value outside the cases above, which then reads like a version from the
    // server.
    return t.reasonServer();
}

QString differenceText(const DayPage& version, const DayPage& current) {
    const PageDifference d = pageDifference(version, current);
    return HistoryStrings::of().difference(d.todos, d.cards, d.notes);
}

// Local time, 24-hour: 2026-12-16 09:05.
QString localTimeText(const DateTime& time) {
    const DateTime::Fields f = time.toLocal().fields();
    // Month and day are padded to two digits, so month 9 becomes 09; the year goes in as it is.
    return QStringLiteral("%1-%2-%3 %4")
        .arg(f.year)
        .arg(f.month, 2, 10, QLatin1Char('0'))
        .arg(f.day, 2, 10, QLatin1Char('0'))
        .arg(clockText(time.toLocal()));
}

// The label starts empty: retranslate() sets the fixed headings, fillVersion() the one that names
// the version.
QLabel* heading(QWidget* parent, int size) {
    auto* label = new QLabel(parent);
    setScaledFont(label, size, QFont::Bold);
    label->setWordWrap(true);
    return label;
}

// A read-only list as high as its rows, which the keyboard and screen readers can walk.
QListWidget* readOnlyList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With both scroll bars off, the list has to be as high as its content, so each fill ends with
    // fitToRows().
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameShape(QFrame::NoFrame);
    list->setWordWrap(true);
    list->setFocusPolicy(Qt::StrongFocus);
    return list;
}

// Adds the frame at top and bottom to the height hint of each row: three rows of 20 without a
// frame give 60. It has to run after the items are in place, because the fixed height does not
// follow later changes. The height never goes below 4.
void fitToRows(QListWidget* list) {
    int height = 2 * list->frameWidth();
    for (int i = 0; i < list->count(); ++i) height += list->sizeHintForRow(i);
    list->setFixedHeight(qMax(height, 4));
}

}  // namespace

void paintHistoryIcon(QPainter& painter, const QRectF& box, const QColor& color) {
    // The icon is drawn on a grid of 24 by 24 units and u is the size of one: a box 48 wide gives
    // u = 2 and a pen 4 wide. Only the width of the box sets the scale; its height is not looked
    // at.
    const qreal u = box.width() / 24.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    auto pt = [u](qreal x, qreal y) { return QPointF(x * u, y * u); };
    // Most of a circle, open at the upper left where the arrow turns back.
    const QRectF circle(pt(3.5, 3.5), pt(20.5, 20.5));
    // Qt counts these angles in sixteenths of a degree from three o'clock, positive
    // counterclockwise. The arc starts at 150 degrees and runs 300 degrees clockwise over the top
    // and the right to 210, which leaves 60 degrees open.
    painter.drawArc(circle, 150 * 16, -300 * 16);
    QPainterPath head;
    head.moveTo(pt(2.2, 5.6));
    head.lineTo(pt(4.6, 9.4));
    head.lineTo(pt(8.4, 7.6));
    painter.drawPath(head);
    // The hands.
    painter.drawLine(pt(12, 7.5), pt(12, 12));
    painter.drawLine(pt(12, 12), pt(15.2, 14));
    painter.restore();
}

// Keeps data as a reference, so it has to outlive the view. current is the view's own copy,
// against which each version is compared.
PageHistoryView::PageHistoryView(NotebookData& data, DayPage current, QWidget* parent)
    : QWidget(parent), data_(data), current_(std::move(current)) {
    setObjectName(QStringLiteral("pageHistory"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    auto* listPage = new QWidget(this);
    auto* list = new QVBoxLayout(listPage);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    listHeading_ = heading(listPage, 18);
    listHeading_->setContentsMargins(20, 0, 20, 8);
    list->addWidget(listHeading_);
    listStatus_ = new QLabel(listPage);
    listStatus_->setObjectName(QStringLiteral("historyStatus"));
    listStatus_->setWordWrap(true);
    listStatus_->setContentsMargins(20, 8, 20, 16);
    list->addWidget(listStatus_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(0);
    list->addLayout(rowsLayout_);
    list->addStretch(1);
    outer->addWidget(listPage);
    pages_[0] = listPage;

    auto* versionPage = new QWidget(this);
    auto* column = new QVBoxLayout(versionPage);
    column->setContentsMargins(20, 0, 20, 0);
    column->setSpacing(6);
    versionHeading_ = heading(versionPage, 18);
    column->addWidget(versionHeading_);
    versionSummary_ = new QLabel(versionPage);
    versionSummary_->setWordWrap(true);
    column->addWidget(versionSummary_);
    todosHeading_ = heading(versionPage, 14);
    column->addWidget(todosHeading_);
    todos_ = readOnlyList(versionPage);
    todos_->setObjectName(QStringLiteral("versionTodos"));
    column->addWidget(todos_);
    cardsHeading_ = heading(versionPage, 14);
    column->addWidget(cardsHeading_);
    cards_ = readOnlyList(versionPage);
    cards_->setObjectName(QStringLiteral("versionCards"));
    column->addWidget(cards_);
    notesHeading_ = heading(versionPage, 14);
    column->addWidget(notesHeading_);
    notes_ = new QPlainTextEdit(versionPage);
    notes_->setObjectName(QStringLiteral("versionNotes"));
    notes_->setReadOnly(true);
    notes_->setTabChangesFocus(true);
    // Set after setReadOnly(), which chooses interaction flags of its own and would overwrite
    // these. Selecting by keyboard is what lets the notes be read and copied without a mouse.
    notes_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    notes_->setMinimumHeight(96);
    column->addWidget(notes_);
    auto* buttons = new QHBoxLayout;
    back_ = new QPushButton(versionPage);
    back_->setObjectName(QStringLiteral("historyBack"));
    back_->setProperty("variant", QStringLiteral("text"));
    restore_ = new QPushButton(versionPage);
    restore_->setObjectName(QStringLiteral("restoreVersion"));
    restore_->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(back_);
    buttons->addStretch(1);
    buttons->addWidget(restore_);
    column->addSpacing(6);
    column->addLayout(buttons);
    outer->addWidget(versionPage);
    pages_[1] = versionPage;

    connect(back_, &QPushButton::clicked, this, &PageHistoryView::showList);
    connect(restore_, &QPushButton::clicked, this, [this] {
        // shown_ is empty while the list is up, and then there is nothing to restore. The signal
        // passes a reference to shown_, which showList() empties, so a receiver that needs the
        // version later has to copy it.
        if (shown_) Q_EMIT restoreRequested(*shown_);
    });
    // A QPushButton answers Enter only when it is a default or auto-default button, and outside a
    // dialog auto-default is off; without this only Space would press it.
    for (QPushButton* button : {back_, restore_}) button->setAutoDefault(true);

    // These calls need the widgets made above and both entries of pages_. fillList() shows the
    // loading text here, as loaded_ is still false. load() comes last because a QCoro task starts
    // running at once and may touch the widgets before it returns to this line.
    retranslate();
    fillList();
    showPage(0);
    runDetached(load(), "page history");
}

// Returns the sheet and not the view; the view carries the object name pageHistory, by which it
// can be looked up to connect its signals.
BottomSheet* PageHistoryView::open(QWidget* anyWidgetInWindow, NotebookData& data, DayPage current) {
    auto* sheet = new BottomSheet(anyWidgetInWindow);
    sheet->setObjectName(QStringLiteral("pageHistorySheet"));
    sheet->setContent(new PageHistoryView(data, std::move(current)));
    sheet->open();
    return sheet;
}

QString PageHistoryView::versionTitle(const PageVersion& version) {
    return HistoryStrings::of().versionLine(localTimeText(version.savedAt), reasonText(version.reason));
}

// Ends with either versions_ or loadError_ set. loaded_ becomes true in both cases, so fillList()
// stops showing the loading text, and loaded() is emitted after a failure too.
QCoro::Task<void> PageHistoryView::load() {
    QPointer<PageHistoryView> self(this);
    try {
        auto reading = data_.versionsOf(current_.date);
        QList<PageVersion> versions = co_await reading;
        // The view may have been deleted during the wait, and then no member may be touched. The
        // catch branch repeats the check, since a failed read can also come back after a wait.
        if (!self) co_return;
        versions_ = std::move(versions);
    } catch (const std::exception& e) {
        if (!self) co_return;
        loadError_ = QString::fromUtf8(e.what());
    }
    loaded_ = true;
    fillList();
    // The keyboard starts on the newest version.
    if (!rows_.isEmpty() && isVisible()) rows_.first()->setFocus(Qt::OtherFocusReason);
    Q_EMIT loaded();
}

// Reads the version by its id rather than taking the copy in versions_. A failed read and an empty
// result end alike: shown_ is empty, the list page stays and its status label gives the message.
// versionShown() is emitted either way, unless the view is gone.
QCoro::Task<void> PageHistoryView::showVersion(qint64 id) {
    QPointer<PageHistoryView> self(this);
    std::optional<PageVersion> version;
    try {
        auto reading = data_.pageVersion(id);
        version = co_await reading;
    } catch (const std::exception& e) {
        qDebug().noquote() << "A version of the page could not be read:" << e.what();
    }
    // Stands after the catch so that success and failure both pass it; the log line above uses no
    // member.
    if (!self) co_return;
    shown_ = version;
    if (!version) {
        listStatus_->setText(HistoryStrings::of().versionGone());
        listStatus_->show();
        Q_EMIT versionShown();
        co_return;
    }
    fillVersion();
    showPage(1);
    // The row that was chosen is on the page just hidden, so the keyboard gets a new place.
    back_->setFocus(Qt::OtherFocusReason);
    Q_EMIT versionShown();
}

// Rebuilds every row from versions_, so it can run before the load, after it and on a language
// change. Row i always belongs to version i, which showList() relies on.
void PageHistoryView::fillList() {
    const HistoryStrings t = HistoryStrings::of();
    // A deleted widget leaves its layout by itself, so only the list of pointers has to be
    // cleared.
    qDeleteAll(rows_);
    rows_.clear();
    if (!loaded_) {
        listStatus_->setText(t.loading());
    } else if (loadError_) {
        listStatus_->setText(t.loadFailed(*loadError_));
    } else if (versions_.isEmpty()) {
        listStatus_->setText(t.noVersions());
    }
    listStatus_->setVisible(!loaded_ || loadError_ || versions_.isEmpty());
    for (const PageVersion& version : versions_) {
        auto* row = new ListRow(this);
        row->setObjectName(QStringLiteral("historyRow"));
        row->setTitle(versionTitle(version));
        row->setSubtitle(differenceText(version.page, current_));
        // The click comes long after this loop has ended, so the lambda keeps a copy of the id and
        // no reference to the version.
        const qint64 id = version.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { runDetached(showVersion(id), "page version"); });
        rowsLayout_->addWidget(row);
        rows_.append(row);
    }
    // Links neighbours so that Tab walks the rows from top to bottom: three rows give 0 to 1 and 1
    // to 2. With fewer than two rows there is nothing to link.
    for (int i = 1; i < rows_.size(); ++i) setTabOrder(rows_.at(i - 1), rows_.at(i));
}

void PageHistoryView::fillVersion() {
    if (!shown_) return;
    const HistoryStrings t = HistoryStrings::of();
    const AppStrings app = AppStrings::of();
    const DayPage& page = shown_->page;
    versionHeading_->setText(versionTitle(*shown_));
    versionSummary_->setText(differenceText(page, current_));

    todos_->clear();
    for (const TodoItem& todo : page.todos) {
        const QString text = isEncrypted(todo.text) ? app.protectedWithAnotherKey() : todo.text;
        // An item created with the list as its parent is added to that list and owned by it.
        auto* item = new QListWidgetItem((todo.done ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + text, todos_);
        // Screen readers get the state as a word after the text instead of the box sign.
        item->setData(Qt::AccessibleTextRole, text + QStringLiteral(", ") + (todo.done ? t.done() : t.open()));
    }
    if (page.todos.isEmpty()) new QListWidgetItem(t.nothingThere(), todos_);
    fitToRows(todos_);

    cards_->clear();
    // Sorting works on a copy, so the order inside shown_, which a restore hands on, stays as
    // stored.
    QList<TimelineEntry> entries = page.timelineEntries;
    // In the order of the day; cards without a time last.
    std::stable_sort(entries.begin(), entries.end(), [](const TimelineEntry& a, const TimelineEntry& b) {
        // If only one card has a start, it goes first. If neither has, the next line yields false
        // both ways round, so they count as equal and the stable sort keeps their order: 14:00,
        // none, 09:00 becomes 09:00, 14:00, none.
        if (a.start.has_value() != b.start.has_value()) return a.start.has_value();
        return a.start && a.start->isBefore(*b.start);
    });
    for (const TimelineEntry& entry : entries) {
        // One encrypted field is enough: a card whose title is readable but whose note is not
        // still shows the lock text.
        const bool locked = isEncrypted(entry.title) || isEncrypted(entry.note);
        QString title = locked ? app.cardLockedText() : entry.title;
        if (title.isEmpty()) title = t.untitled();
        const QString when = entry.start ? clockSpanText(*entry.start, entry.end) : t.noTime();
        new QListWidgetItem(when + QStringLiteral("  ") + title, cards_);
    }
    if (entries.isEmpty()) new QListWidgetItem(t.nothingThere(), cards_);
    fitToRows(cards_);

    const bool notesLocked = isEncrypted(page.notes);
    notes_->setPlainText(notesLocked ? app.protectedWithAnotherKey() : page.notes);
    // A placeholder is drawn only while the field is empty, so it may stay set when a later
    // version has notes.
    if (!notesLocked && page.notes.isEmpty()) notes_->setPlaceholderText(t.nothingThere());
}

void PageHistoryView::showList() {
    // Taken before the reset, which discards the id. 0 means that no version was shown, and then
    // no row gets the focus.
    const qint64 was = shown_ ? shown_->id : 0;  // ids start at 1
    shown_.reset();
    showPage(0);
    // Back to the row of the version that was shown.
    for (int i = 0; i < rows_.size(); ++i) {
        if (was != 0 && versions_.value(i).id == was) rows_.at(i)->setFocus(Qt::OtherFocusReason);
    }
}

// index must be 0 or 1, as 1 - index names the other page: 1 hides the list and shows the version.
void PageHistoryView::showPage(int index) {
    // One page at a time; the sheet is as high as the one shown (a hidden widget takes no room).
    pages_[1 - index]->hide();
    pages_[index]->show();
}

// Sets only the texts that do not depend on a version. The constructor calls it for the first
// texts, so they are written in one place.
void PageHistoryView::retranslate() {
    const HistoryStrings t = HistoryStrings::of();
    listHeading_->setText(t.historyTitle());
    todosHeading_->setText(t.todosHeading());
    cardsHeading_->setText(t.cardsHeading());
    notesHeading_->setText(t.notesHeading());
    todos_->setAccessibleName(t.todosHeading());
    cards_->setAccessibleName(t.cardsHeading());
    notes_->setAccessibleName(t.notesHeading());
    back_->setText(t.back());
    back_->setAccessibleName(t.back());
    restore_->setText(t.restoreVersion());
    restore_->setAccessibleName(t.restoreVersion());
}

void PageHistoryView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Rows and version texts are put together when they are filled, so a new language reaches
        // them only by filling again.
        fillList();
        if (shown_) fillVersion();
    }
    QWidget::changeEvent(event);
}
