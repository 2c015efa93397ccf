/*
 * Paints the day's timeline and holds its page, selection and now line. setPage() replaces the
 * entries and settles what depends on them: a running gesture, the now line and the visible
 * selection. Painting is also where animation moves on: paintEvent() compares each card's wanted
 * look with its running tweens, starts new ones where they differ, and asks for another frame
 * while one still runs. During a drag or resize the gesture's working cells stand in for the
 * stored ones, and page_ is not touched.
 */
#include "timeline/timeline_canvas.h"

#include "kit/run_detached.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "l10n/journal_colors.h"
#include "providers/day_notifier.h"
#include "timeline/tabular_text.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

namespace {

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

}  // namespace

// At or past the end it returns the exact target, and a zero duration ends here too, before the
// division. From 0 to 1 over 200 ms, 50 ms in gives t = 0.25: 0.25 when linear, about 0.58 with
// the cubic ease-out.
double TimelineCanvas::Tween::valueAt(qint64 nowMs) const {
    if (durationMs <= 0 || nowMs >= startMs + durationMs) return to;
    const double t = double(nowMs - startMs) / durationMs;
    const double eased = easeOut ? QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t) : t;
    return from + (to - from) * eased;
}

TimelineCanvas::TimelineCanvas(DayNotifier& day, QWidget* parent)
    : QWidget(parent), day_(day), clock_([] { return DateTime::nowLocal(); }) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMinimumHeight(int(TimelineGeometry::kCanvasHeight));
    setMaximumHeight(int(TimelineGeometry::kCanvasHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tween times are read from this clock, so it has to run before the first paint.
    clockMs_.start();

    longPressTimer_.setSingleShot(true);
    longPressTimer_.setTimerType(Qt::PreciseTimer);
    connect(&longPressTimer_, &QTimer::timeout, this, &TimelineCanvas::onLongPressStart);
    liftTimer_.setSingleShot(true);
    liftTimer_.setTimerType(Qt::PreciseTimer);
    // Clearing the id only changes the target; the next paint sees it in lookFor() and lets the
    // card settle back over kLookMs.
    connect(&liftTimer_, &QTimer::timeout, this, [this] {
        liftedId_.clear();
        update();
    });
    nowTimer_.setInterval(kNowRefreshMs);
    connect(&nowTimer_, &QTimer::timeout, this, &TimelineCanvas::refreshNow);
    // Single-shot: each paint starts it again while a card is still moving, so the repaints stop
    // by themselves once the cards are at rest.
    animationTimer_.setSingleShot(true);
    animationTimer_.setInterval(16);
    connect(&animationTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));

    // paintEvent() uses grid_ and cards_ without a null test, so both have to exist before the
    // widget can be shown.
    rebuildPainters();
    // The grid, the cards and their accents are drawn in the colours of the appearance.
    ActiveAppearance::watch(this, [this] {
        rebuildPainters();
        update();
    });
    updateAccessibleText();
}

TimelineCanvas::~TimelineCanvas() = default;

QSize TimelineCanvas::sizeHint() const { return QSize(480, int(TimelineGeometry::kCanvasHeight)); }

// The painters get their colours, strings and text scale when they are made. A change of
// appearance, font or language therefore reaches them only through this method.
void TimelineCanvas::rebuildPainters() {
    const JournalColors journal = JournalColors::current();
    const AppColorScheme scheme = AppColorScheme::current();
    grid_ = std::make_unique<TimelineGridPainter>(journal.gridLine, journal.halfHourLine, scheme.panel);
    cards_ = std::make_unique<TimelineCardPainter>(AppStrings::of(QLocale()), AppFonts::textScale(),
                                                   TimelineCardPainter::Palette{scheme.primary, journal.accentBlue});
}

// ---- Page and selection ------------------------------------------------------------------

void TimelineCanvas::setPage(const DayPage& page) {
    // The visible selection is taken before the page changes, since selectedId() looks the card up
    // in page_. selectedId_ itself is kept, so a card that is missing from one page and back in
    // the next is selected again.
    const QString before = selectedId();
    page_ = page;
    // A gesture ends when its card is gone from the new page. One without a card id, such as a
    // drag over empty canvas, goes on.
    if (active_.kind != Gesture::none && !entryById(active_.id) && !active_.id.isEmpty()) cancelGesture();
    // Whether today's now line is shown is decided whenever the page is set.
    bool today = false;
    // A page date that can't be turned into a day throws; the page is then shown without a now
    // line.
    try {
        const auto shown = dayKeyToDate(page_.date).fields();
        now_ = clock_();
        const auto current = now_.toLocal().fields();
        today = shown.year == current.year && shown.month == current.month && shown.day == current.day;
    } catch (const std::exception&) {
        today = false;
    }
    showNow_ = today;
    if (showNow_ && !nowTimer_.isActive()) nowTimer_.start();
    if (!showNow_) nowTimer_.stop();
    if (selectedId() != before) Q_EMIT selectionChanged(selectedId());
    updateAccessibleText();
    update();
}

// The pointer leads into page_, so it must not be kept across setPage(). An empty id finds
// nothing.
const TimelineEntry* TimelineCanvas::entryById(const QString& id) const {
    if (id.isEmpty()) return nullptr;
    for (const auto& e : page_.timelineEntries) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

// Gives an id only while the page holds that card, so callers never get a selection that can't be
// seen.
QString TimelineCanvas::selectedId() const { return entryById(selectedId_) ? selectedId_ : QString(); }

void TimelineCanvas::setSelectedId(const QString& id) { select(id); }

void TimelineCanvas::select(const QString& id) {
    const QString before = selectedId();
    selectedId_ = id;
    // What counts is the visible selection: going from no card to an id the page does not hold
    // emits nothing.
    if (selectedId() != before) {
        Q_EMIT selectionChanged(selectedId());
        updateAccessibleText();
    }
    update();
}

GridPlacement TimelineCanvas::placementOfEntry(const TimelineEntry& e) {
    return GridPlacement{e.gridX, e.gridY, e.gridWidth, e.gridHeight};
}

GridPlacement TimelineCanvas::placementOf(const QString& id) const {
    // A card being dragged or resized counts where the gesture has it now. As stack() asks here as
    // well, searches for free cells see the same place as the painting.
    if (!id.isEmpty() && active_.id == id && (active_.dragging || active_.resizing)) return active_.working;
    const TimelineEntry* e = entryById(id);
    return e ? placementOfEntry(*e) : GridPlacement{};
}

QList<GridPlacement> TimelineCanvas::stack() const {
    QList<GridPlacement> out;
    out.reserve(page_.timelineEntries.size());
    for (const auto& e : page_.timelineEntries) out << placementOf(e.id);
    return out;
}

// ---- Now line ----------------------------------------------------------------------------

void TimelineCanvas::setClock(std::function<DateTime()> clock) {
    clock_ = std::move(clock);
    // Setting the page again makes the new clock decide whether the page is today's.
    setPage(page_);
}

void TimelineCanvas::refreshNow() {
    now_ = clock_();
    update();
}

std::optional<qreal> TimelineCanvas::nowLineTop() const {
    if (!showNow_) return std::nullopt;
    const auto f = now_.toLocal().fields();
    return TimelineGeometry::nowLineTop(f.hour, f.minute);
}

// Finds room for a block two columns wide and two half-hour rows high, trying left before right in
// each row and then going down. Rows above the start are not searched; if nothing is free, the
// result is the left cell of row 16, 08:00, even when it is taken.
QPoint TimelineCanvas::nextFreeCell() const {
    int from = 16;
    if (showNow_) {
        const auto f = clock_().toLocal().fields();
        // The row of the current half hour: 14:40 gives 14 * 2 + 1 = 29. Late in the evening it is
        // held at the last row where a block of two still fits. The clock is read directly because
        // now_ may be as old as the last refresh.
        from = std::min(f.hour * 2 + (f.minute >= 30 ? 1 : 0), TimelineGeometry::kRows - 2);
    }
    const TimelineGeometry g(4);  // one unit per column is enough to compare cells
    const auto cards = stack();
    for (int row = from; row <= TimelineGeometry::kRows - 2; ++row) {
        for (int column : {0, 2}) {
            const QRectF block = g.cardRect(GridPlacement{column, row, 2, 2});
            const bool taken = std::any_of(cards.begin(), cards.end(), [&](const GridPlacement& c) {
                return g.cardRect(c).intersects(block);
            });
            if (!taken) return QPoint(column, row);
        }
    }
    return QPoint(0, 16);
}

// ---- Painting ----------------------------------------------------------------------------

void TimelineCanvas::retarget(Tween& tween, double target, int durationMs, bool easeOut, qint64 nowMs) {
    // Without this test each paint would restart the tween and it would never arrive. A new target
    // starts from the value reached so far, so a look reversed midway does not jump.
    if (tween.to == target) return;
    tween = Tween{tween.valueAt(nowMs), target, nowMs, durationMs, easeOut};
}

// Works out a card's look for this frame and, as a side effect, starts the tweens that lead to it.
// `animating` is only ever turned on here, so one moving card is enough to ask for the next frame.
CardLook TimelineCanvas::lookFor(const TimelineEntry& entry, const QString& selected, qint64 nowMs,
                                 bool& animating) {
    const bool isSelected = entry.id == selected;
    const bool mine = active_.id == entry.id;
    const bool dragging = mine && active_.dragging;
    const bool resizing = mine && active_.resizing;
    const double raisedTarget = (isSelected || dragging || resizing) ? 1 : 0;
    // Resizing raises a card but gives it no border of its own; that comes from being selected or
    // dragged.
    const double borderTarget = (isSelected || dragging) ? 1 : 0;
    const double liftTarget = liftedId_ == entry.id ? 1 : 0;

    auto it = animations_.find(entry.id);
    if (it == animations_.end()) {
        // A card appears in its look at once; only later changes animate.
        CardAnimation a;
        a.raised = Tween{raisedTarget, raisedTarget, 0, 0, false};
        a.border = Tween{borderTarget, borderTarget, 0, 0, false};
        a.lift = Tween{liftTarget, liftTarget, 0, 0, true};
        it = animations_.insert(entry.id, a);
    }
    CardAnimation& a = *it;
    retarget(a.raised, raisedTarget, kLookMs, false, nowMs);
    retarget(a.border, borderTarget, kLookMs, false, nowMs);
    retarget(a.lift, liftTarget, kLookMs, true, nowMs);
    animating = animating || a.raised.runningAt(nowMs) || a.border.runningAt(nowMs) || a.lift.runningAt(nowMs);

    CardLook look;
    look.raised = a.raised.valueAt(nowMs);
    look.border = a.border.valueAt(nowMs);
    look.lift = a.lift.valueAt(nowMs);
    look.showGrip = isSelected;
    look.gripActive = mine && (active_.gripPressed || active_.resizing);
    return look;
}

void TimelineCanvas::paintNowLine(QPainter& p) {
    const auto top = nowLineTop();
    if (!top) return;
    const JournalColors journal = JournalColors::current();
    const qreal scale = AppFonts::textScale();
    QFont font = AppFonts::font(9, QFont::Bold);
    const auto f = now_.toLocal().fields();
    const QString text =
        QStringLiteral("%1:%2").arg(f.hour, 2, 10, QLatin1Char('0')).arg(f.minute, 2, 10, QLatin1Char('0'));
    // The cards are drawn next with the same painter, so pen, brush and font are put back at the
    // end.
    p.save();
    p.setFont(font);
    const qreal textWidth = tabularTextWidth(p, text);
    const qreal height = 9 * 1.2 * scale + 4;
    // The width is the sum of what lies inside: 6 before the dot, 4 for the dot, 4 between dot and
    // text, the text, and 7 after it. The text therefore starts at 6 + 4 + 4 = 14.
    const QRectF pill(2, *top, 6 + 4 + 4 + textWidth + 7, height);

    p.setPen(Qt::NoPen);
    // Two layers at 0.2 each make the glow: about 0.36 close to the pill, where both lie, and 0.2
    // further out.
    for (int i = 1; i <= 2; ++i) {
        p.setBrush(withAlpha(journal.accentRed, 0.4 / 2));
        p.drawRoundedRect(pill.adjusted(-i, -i + 1, i, i + 1), height / 2 + i, height / 2 + i);
    }
    p.setBrush(journal.accentRed);
    p.drawRoundedRect(pill, std::min(20.0, height / 2), std::min(20.0, height / 2));
    // White on the red of the light page; the dark page's light red takes the page colour.
    const QColor ink = ActiveAppearance::isDark() ? AppColorScheme::current().pageBackground : QColor(Qt::white);
    p.setBrush(ink);
    p.drawEllipse(QRectF(pill.left() + 6, pill.center().y() - 2, 4, 4));
    p.setPen(ink);
    p.setFont(font);
    drawTabularText(p, QRectF(pill.left() + 14, pill.top(), textWidth + 2, height), Qt::AlignLeft | Qt::AlignVCenter,
                    text);
    p.setPen(Qt::NoPen);
    p.setBrush(journal.accentRed);
    p.drawRect(QRectF(pill.right(), pill.center().y() - 0.6, width() - pill.right(), 1.2));
    p.restore();
}

QRect TimelineCanvas::paintedArea(const GridPlacement& placement) const {
    // The card with its deepest shadow and its lift.
    return geometry().cardRect(placement).adjusted(-22, -22, 22, 32).toAlignedRect();
}

// The order makes the layers: grid, now line, cards over that line, the range being dragged, then
// the corner mask, which has to follow whatever may reach into the corners, and last the focus
// ring.
void TimelineCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    const QRect dirty = event->rect();
    grid_->paint(p, bounds.size(), devicePixelRatioF(), dirty);
    if (showNow_) paintNowLine(p);

    const TimelineGeometry g = geometry();
    const QString selected = selectedId();
    const qint64 nowMs = clockMs_.elapsed();
    bool animating = false;
    for (const auto& entry : page_.timelineEntries) {
        // The look is worked out even for cards outside the repainted part, so that their tweens
        // start on time and are counted in `animating`.
        const CardLook look = lookFor(entry, selected, nowMs, animating);
        const GridPlacement placement = placementOf(entry.id);
        // Cards away from the part being repainted are left alone.
        if (paintedArea(placement).intersects(dirty)) cards_->paint(p, g, entry, placement, look);
    }
    if (active_.kind == Gesture::emptyRange) paintRange(p);
    // Rounded corners: what lies outside them is covered with the page's own background
    // (cheaper than clipping every layer to a rounded path).
    if (cornersSize_ != bounds.size()) {
        QPainterPath whole;
        whole.addRect(bounds);
        QPainterPath inside;
        inside.addRoundedRect(bounds, TimelineGeometry::kCanvasRadius, TimelineGeometry::kCanvasRadius);
        corners_ = whole.subtracted(inside);
        cornersSize_ = bounds.size();
    }
    p.fillPath(corners_, palette().color(QPalette::Window));
    // The ring shows only when focus came by keyboard; it is inset by 1, half its pen, so that it
    // is not cut at the widget's edge.
    if (hasFocus() && keyboardFocus_) {
        p.setPen(QPen(AppColorScheme::current().primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), TimelineGeometry::kCanvasRadius - 1,
                          TimelineGeometry::kCanvasRadius - 1);
    }
    if (animating && !animationTimer_.isActive()) animationTimer_.start();
}

// The cells a drag over empty canvas covers: a tinted block with the primary colour's edge.
void TimelineCanvas::paintRange(QPainter& p) {
    const QRectF body = geometry().bodyRect(active_.working);
    QColor edge = AppColorScheme::current().primary;
    QColor fill = edge;
    fill.setAlphaF(0.16f);
    edge.setAlphaF(0.7f);
    p.setPen(QPen(edge, 1.5, Qt::DashLine));
    p.setBrush(fill);
    p.drawRoundedRect(body, TimelineGeometry::kCardRadius, TimelineGeometry::kCardRadius);
}

// ---- Events ------------------------------------------------------------------------------

bool TimelineCanvas::event(QEvent* e) {
    // Tab is caught here because QWidget::event() uses it to move the focus before keyPressEvent()
    // would see it. Shift is not among the modifiers ruled out, as going backwards needs it.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Tab walks the cards; past the last one the focus moves on as usual.
            if (selectNeighbour(key->key() == Qt::Key_Tab)) return true;
        }
    }
    if (e->type() == QEvent::ApplicationFontChange) {
        rebuildPainters();
        update();
    }
    return QWidget::event(e);
}

void TimelineCanvas::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange || e->type() == QEvent::LocaleChange) {
        rebuildPainters();
        updateAccessibleText();
        update();
    }
    QWidget::changeEvent(e);
}

void TimelineCanvas::focusInEvent(QFocusEvent* e) {
    // A click gives another reason and so no ring. The flag is set before the base class runs and
    // the repaint is asked for.
    keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                     e->reason() == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(e);
    update();
}

void TimelineCanvas::focusOutEvent(QFocusEvent* e) {
    keyboardFocus_ = false;
    QWidget::focusOutEvent(e);
    update();
}
