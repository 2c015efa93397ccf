#include "timeline/timeline_view.h"

#include "kit/app_shortcuts.h"
#include "kit/confirm_dialog.h"
#include "kit/run_detached.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "timeline/time_labels.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_card_painter.h"
#include "timeline/timeline_entry_dialog.h"
#include "timeline/timeline_geometry.h"

#include <QEvent>
#include <QLabel>
#include <QShortcut>

TimelineView::TimelineView(ProviderScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    heading_ = new QLabel(this);
    labels_ = new TimeLabels(this);
    canvas_ = new TimelineCanvas(scope.day(), this);
    heading_->setBuddy(canvas_);

    DayNotifier& day = scope.day();
    canvas_->setPage(day.state().currentDay);
    watchSelection(&day, this, [](const DayPageState& s) { return s.currentDay; },
                   [this](const DayPage& page) { canvas_->setPage(page); });

    connect(canvas_, &TimelineCanvas::newCardRequested, this, &TimelineView::openNewCardDialog);
    connect(canvas_, &TimelineCanvas::newRangeRequested, this, &TimelineView::openNewRangeDialog);
    connect(canvas_, &TimelineCanvas::cardOpenRequested, this, &TimelineView::openEditDialog);
    connect(canvas_, &TimelineCanvas::deleteRequested, this, &TimelineView::confirmDelete);

    newShortcut_ = new QShortcut(QKeySequence(app_shortcuts::kNewCard), this);
    newShortcut_->setContext(Qt::WindowShortcut);
    connect(newShortcut_, &QShortcut::activated, this, [this] {
        const QPoint cell = canvas_->nextFreeCell();
        openNewCardDialog(cell.x(), cell.y());
    });

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retranslate();
}

TimelineView::~TimelineView() {
    if (dialog_) dialog_->deleteLater();
}

TimelineEntryDialog* TimelineView::openDialog() const { return dialog_; }

void TimelineView::retranslate() {
    const AppStrings s = AppStrings::of(QLocale());
    // The heading names the canvas for the keyboard (its buddy): a literal "&" is doubled.
    heading_->setText(QString(s.timelineHeading()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    heading_->setFont(AppFonts::font(14, QFont::Bold));
    layoutChildren();
}

void TimelineView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) retranslate();
    QWidget::changeEvent(event);
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void TimelineView::layoutChildren() {
    heading_->setFont(AppFonts::font(14, QFont::Bold));
    const int headingHeight = heading_->sizeHint().height();
    heading_->setGeometry(kSideInset, 0, qMax(0, width() - 2 * kSideInset), headingHeight);
    const int top = headingHeight + kHeadingGap;
    const int labelWidth = int(TimelineGeometry::kLabelColumnWidth);
    labels_->move(kSideInset, top - TimeLabels::kOverhangTop);
    canvas_->setGeometry(kSideInset + labelWidth, top, qMax(0, width() - 2 * kSideInset - labelWidth),
                         int(TimelineGeometry::kCanvasHeight));
    const int height = top + int(TimelineGeometry::kCanvasHeight) + TimeLabels::kOverhangBottom;
    if (minimumHeight() != height) setFixedHeight(height);
}

void TimelineView::showDialog(TimelineEntryDialog* dialog) {
    if (dialog_) dialog_->deleteLater();
    dialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A closed dialog no longer counts as open, even before it is deleted.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (dialog_ == dialog) dialog_ = nullptr;
    });
    DayNotifier& day = scope_.day();
    connect(dialog, &TimelineEntryDialog::saved, this, [this, &day](const TimelineEntry& entry, bool isNew) {
        runDetached(isNew ? day.addTimelineEntry(entry) : day.updateTimelineEntry(entry),
                      isNew ? "addTimelineEntry" : "updateTimelineEntry");
        canvas_->setFocus(Qt::OtherFocusReason);
    });
    connect(dialog, &TimelineEntryDialog::deleted, this, [this, &day](const QString& id) {
        runDetached(day.deleteTimelineEntry(id), "deleteTimelineEntry");
        canvas_->setFocus(Qt::OtherFocusReason);
    });
    dialog->open();
}

void TimelineView::openNewCardDialog(int column, int row) {
    if (dialog_) return;
    const DayPage& page = scope_.day().state().currentDay;
    DateTime pageDate;
    try {
        pageDate = dayKeyToDate(page.date);
    } catch (const std::exception&) {
        return;
    }
    showNewDialog(TimelineEntryForm::forNew(pageDate, column, row, scope_.settings().state().defaultCategory));
}

void TimelineView::openNewRangeDialog(int column, int width, int row, int height) {
    if (dialog_) return;
    const DayPage& page = scope_.day().state().currentDay;
    DateTime pageDate;
    try {
        pageDate = dayKeyToDate(page.date);
    } catch (const std::exception&) {
        return;
    }
    showNewDialog(TimelineEntryForm::forRange(pageDate, column, width, row, height,
                                              scope_.settings().state().defaultCategory));
}

void TimelineView::showNewDialog(TimelineEntryForm form) {
    // Times count from the page's own key: a day that the zone begins late has no midnight.
    form.pageKey = scope_.day().state().currentDay.date;
    showDialog(new TimelineEntryDialog(scope_.settings(), std::move(form), false, this));
}

void TimelineView::openEditDialog(const QString& id) {
    if (dialog_) return;
    const DayPage& page = scope_.day().state().currentDay;
    const auto it = std::find_if(page.timelineEntries.begin(), page.timelineEntries.end(),
                                 [&](const TimelineEntry& e) { return e.id == id; });
    if (it == page.timelineEntries.end()) return;
    DateTime pageDate;
    try {
        pageDate = dayKeyToDate(page.date);
    } catch (const std::exception&) {
        return;
    }
    const bool deleteHidden = scope_.settings().state().activeProfile().isDeleteProtected;
    TimelineEntryForm form = TimelineEntryForm::forEdit(pageDate, *it);
    form.pageKey = page.date;
    showDialog(new TimelineEntryDialog(scope_.settings(), std::move(form), deleteHidden, this));
}

QRect TimelineView::selectMatch(const QString& needle, std::optional<CategoryType> category) {
    const QString n = needle.trimmed();
    if (n.isEmpty()) return {};
    for (const TimelineEntry& e : canvas_->page().timelineEntries) {
        if (category && e.category != *category) continue;
        if (isEncrypted(e.title)) continue;
        if (!e.title.contains(n, Qt::CaseInsensitive) && !(e.note && e.note->contains(n, Qt::CaseInsensitive))) continue;
        canvas_->setSelectedId(e.id);
        const QRectF card = canvas_->geometry().cardRect(canvas_->placementOf(e.id));
        return card.toAlignedRect().translated(canvas_->mapTo(this, QPoint()));
    }
    return {};
}

void TimelineView::confirmDelete(const QString& id) {
    if (dialog_ || scope_.settings().state().activeProfile().isDeleteProtected) return;
    // A card still encrypted under another key cannot be deleted here either.
    const auto& entries = scope_.day().state().currentDay.timelineEntries;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const TimelineEntry& e) { return e.id == id; });
    if (it == entries.end() || TimelineCardPainter::isLocked(*it)) return;
    const AppStrings s = AppStrings::of(QLocale());
    QPointer<TimelineView> self(this);
    auto* confirm = new ConfirmDialog(this, {.title = s.cardDelete(), .text = s.cardDeleteQuestion(),
                                             .confirmLabel = s.cardDelete(), .cancelLabel = s.cardCancel()});
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->open();
    connect(confirm, &QDialog::finished, this, [self, id](int result) {
                           if (result != QDialog::Accepted || !self) return;
                           runDetached(self->scope_.day().deleteTimelineEntry(id), "deleteTimelineEntry");
                           self->canvas_->setFocus(Qt::OtherFocusReason);
                       });
}
