/*
 * Runs a panel that slides up inside a window and closes once, with or without a result. One
 * number, offset_, says how far the panel sits below its resting place: the slide animation and
 * the drag write it and call layoutPanel(), and paintEvent() dims the backdrop by it. done() and
 * dismiss() both end in finish(), which stores the result before it emits finished() and schedules
 * the deletion. show() and exec() are two ways of calling open() and waiting for that signal.
 */
#include "kit/bottom_sheet.h"

#include "kit/window_cover.h"
#include "l10n/app_color_scheme.h"
#include "l10n/appearance.h"
#include "models/wakeup.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kDismissDrag = 80;    // a drag further down than this closes the sheet

// The panel: rounded top corners, the drag handle, and the drag itself.
class SheetPanel : public QWidget {
public:
    // onDrag gets each mouse event with its phase: 0 for press, 1 for move, 2 for release. The
    // panel keeps no drag state itself; the sheet does, in dragStartY_ and offset_.
    SheetPanel(QWidget* parent, std::function<void(QMouseEvent*, int phase)> onDrag)
        : QWidget(parent), onDrag_(std::move(onDrag)) {
        setAttribute(Qt::WA_StyledBackground, false);
    }
    QColor color;
    qreal radius = 20;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(BottomSheet::panelShape(r.size(), radius));
        QColor handle = AppColorScheme::current().onSurface;
        handle.setAlphaF(0.2f);
        p.setBrush(handle);
        p.drawRoundedRect(QRectF(r.center().x() - 18, 10, 36, 4), 2, 2);
    }
    void mousePressEvent(QMouseEvent* e) override { onDrag_(e, 0); }
    void mouseMoveEvent(QMouseEvent* e) override { onDrag_(e, 1); }
    void mouseReleaseEvent(QMouseEvent* e) override { onDrag_(e, 2); }

private:
    std::function<void(QMouseEvent*, int)> onDrag_;
};

}  // namespace

BottomSheet::BottomSheet(QWidget* anyWidgetInWindow) : QWidget(anyWidgetInWindow->window()) {
    window_ = anyWidgetInWindow->window();
    setObjectName(QStringLiteral("bottomSheet"));
    setFocusPolicy(Qt::StrongFocus);
    auto* panel = new SheetPanel(this, [this](QMouseEvent* e, int phase) {
        // Global coordinates, because the panel moves under the pointer during the drag and a
        // position local to it would shift with it.
        const int y = int(e->globalPosition().y());
        if (phase == 0) {
            dragStartY_ = y;
            // A slide still running would go on writing offset_ against the drag.
            slide_.stop();
        } else if (phase == 1 && dragStartY_) {
            offset_ = qMax(0, y - *dragStartY_);
            layoutPanel();
        } else if (phase == 2 && dragStartY_) {
            dragStartY_.reset();
            // A quarter of the height is the limit for low panels: one 200 high closes beyond 50,
            // one 400 high beyond 80. A shorter drag slides back from where it was let go.
            if (offset_ > qMin(kDismissDrag, panel_->height() / 4)) {
                dismiss();
            } else {
                slide_.setStartValue(offset_);
                // Must be 0.0, not 0: QVariantAnimation interpolates only between values of the
                // same type, and offset_ is a qreal.
                slide_.setEndValue(0.0);
                slide_.start();
            }
        }
        e->accept();
    });
    panel_ = panel;
    ActiveAppearance::follow(this, [this, panel] {
        // A colour set through setPanelColor() wins over the one of the appearance.
        panel->color = panelColor_.value_or(AppColorScheme::current().pageBackground);
        panel->update();
    });
    panelLayout_ = new QVBoxLayout(panel_);
    panelLayout_->setContentsMargins(0, kHandleArea, 0, 0);
    panelLayout_->setSpacing(0);
    // The content scrolls inside the panel when it is taller than the panel may be; the
    // panel's own colour shows through.
    scroll_ = new QScrollArea(panel_);
    scroll_->setObjectName(QStringLiteral("bottomSheetScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    panelLayout_->addWidget(scroll_);
    // A control that takes the focus (Tab, arrow keys) is scrolled into view.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (open_ && now && content_ && content_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now, 8, 8);
    });

    slide_.setDuration(kRiseMs);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        offset_ = v.toDouble();
        layoutPanel();
    });
    window_->installEventFilter(this);
    // An explicit hide keeps the sheet hidden when its window is shown later; otherwise a child
    // appears along with its parent.
    QWidget::hide();
}

BottomSheet::~BottomSheet() {
    // The focus leaves the sheet's controls as the widget underneath goes, after this part of
    // the sheet is gone.
    disconnect(focusWatch_);
    // Closed with the window: whoever waits hears that nothing was chosen.
    if (open_ && !finished_) {
        finished_ = true;
        open_ = false;
        Q_EMIT finished();
    }
}

void BottomSheet::setContent(QWidget* content) {
    // setWidget() would delete the previous content at once. Taking it out first allows a deferred
    // deletion, so content can be replaced from one of its own signals.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    content_ = content;
    scroll_->setWidget(content);
    // Content that grows or shrinks while shown (a month of six weeks after one of five)
    // gets a panel of its new height.
    content->installEventFilter(this);
    content->setAutoFillBackground(false);  // the scroll area turns it on
    layoutPanel();
}

void BottomSheet::setMaxPanelWidth(int width) {
    maxWidth_ = width;
    layoutPanel();
}

void BottomSheet::setMaxHeightFraction(qreal fraction) {
    maxHeightFraction_ = fraction;
    layoutPanel();
}

void BottomSheet::setPanelColor(const QColor& color) {
    panelColor_ = color;
    static_cast<SheetPanel*>(panel_)->color = color;
    panel_->update();
}

void BottomSheet::setPanelRadius(qreal radius) {
    radius_ = radius;
    static_cast<SheetPanel*>(panel_)->radius = radius;
    panel_->update();
}

BottomSheet* BottomSheet::openSheet(const QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow) return nullptr;
    const QWidget* window = anyWidgetInWindow->window();
    // Direct children are enough, since the constructor makes the window itself the parent of each
    // sheet.
    for (auto* sheet : window->findChildren<BottomSheet*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sheet->isOpen()) return sheet;
    }
    return nullptr;
}

QRect BottomSheet::panelGeometry() const { return panel_->geometry(); }

QRect BottomSheet::panelRect(QSize window, int maxWidth, qreal maxHeightFraction, int contentHeight, qreal offset) {
    const int width = maxWidth > 0 ? qMin(maxWidth, window.width()) : window.width();
    const int maxHeight = qMin(window.height(), int(window.height() * maxHeightFraction));
    // For a window of 1000 × 600, maxWidth 640, fraction 0.9 and content 300 high, the height is
    // 22 + 300 = 322 and the rectangle is (180, 278, 640, 322). Content 900 high stops at 540. The
    // inner qMin keeps the lower bound from passing the upper one in a tiny window, which qBound
    // does not allow.
    const int height = qBound(qMin(kHandleArea, maxHeight), kHandleArea + qMax(0, contentHeight), maxHeight);
    return QRect((window.width() - width) / 2, window.height() - height + int(offset), width, height);
}

QPainterPath BottomSheet::panelShape(QSizeF size, qreal radius) {
    // One outline, traced clockwise from the bottom left: no overlapping parts whose fill
    // rule could cut holes into the body.
    const qreal w = size.width(), h = size.height();
    // Larger radii would make the two corner arcs overlap or run past the bottom edge.
    const qreal r = qBound<qreal>(0, radius, qMin(w / 2, h));
    QPainterPath path;
    path.moveTo(0, h);
    path.lineTo(0, r);
    path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    path.lineTo(w - r, 0);
    path.arcTo(QRectF(w - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

void BottomSheet::layoutPanel() {
    if (!window_) return;
    setGeometry(window_->rect());
    const int width = maxWidth_ > 0 ? qMin(maxWidth_, this->width()) : this->width();
    int wanted = 0;
    if (content_) {
        // Measured at the same width panelRect() will choose, so wrapped text gets the height it
        // really needs. Content without height-for-width falls back to its size hint.
        const int byWidth = content_->hasHeightForWidth() ? content_->heightForWidth(width) : -1;
        wanted = byWidth > 0 ? byWidth : content_->sizeHint().height();
    }
    panel_->setGeometry(panelRect(size(), maxWidth_, maxHeightFraction_, wanted, offset_));
    update();
}

void BottomSheet::open() {
    if (open_ || finished_) return;
    open_ = true;
    // The other sheet is dismissed before the focus is read, because its finish() may hand the
    // focus back to the page, and that is the widget this sheet has to remember.
    if (BottomSheet* other = openSheet(window_); other && other != this) other->dismiss();
    if (QWidget* focused = QApplication::focusWidget(); focused && !isAncestorOf(focused)) returnFocus_ = focused;
    offset_ = 0;
    layoutPanel();
    // The first layout gives the panel its height; using that height as the offset then places it
    // just below the window's bottom edge, where the rise starts.
    offset_ = panel_->height();
    layoutPanel();
    QWidget::show();
    raise();
    // The page under the sheet stays in view, dimmed, but out of reach.
    WindowCover::cover(this, WindowCover::Kind::translucent);
    slide_.setStartValue(offset_);
    slide_.setEndValue(0.0);
    slide_.start();
    const QList<QWidget*> chain = focusChain();
    if (!chain.isEmpty()) chain.first()->setFocus(Qt::PopupFocusReason);
    else setFocus(Qt::PopupFocusReason);
}

void BottomSheet::done(const QVariant& result) { finish(result); }

void BottomSheet::dismiss() { finish(std::nullopt); }

// The one way out for a sheet that is still alive. Setting finished_ first makes later calls do
// nothing, even those from slots of finished(). An empty optional means dismissed, which differs
// from done() with a null QVariant. Deletion is deferred because the call often comes from the
// sheet's own event handlers.
void BottomSheet::finish(std::optional<QVariant> result) {
    if (finished_) return;
    finished_ = true;
    open_ = false;
    result_ = std::move(result);
    slide_.stop();
    QWidget::hide();
    WindowCover::uncover(this);
    // As a dialog does, the sheet gives the focus back to where the user was.
    if (returnFocus_ && returnFocus_->isVisible() && returnFocus_->isEnabled()) returnFocus_->setFocus(Qt::PopupFocusReason);
    if (window_) window_->removeEventFilter(this);
    Q_EMIT finished();
    deleteLater();
}

QCoro::Task<std::optional<QVariant>> BottomSheet::show() {
    if (finished_) co_return result_;
    // The waiter hears of the end through a relay of its own, so that the sheet going away
    // (even with its window) never leaves it waiting.
    auto listener = std::make_unique<QObject>();
    Wakeup relay;
    auto outcome = std::make_shared<std::optional<QVariant>>();
    connect(this, &BottomSheet::finished, listener.get(), [this, outcome, relay] {
        *outcome = result_;
        relay.wake();
    });
    // By the time destroyed() is emitted the sheet's members are gone, so this slot touches the
    // relay only and the outcome stays empty.
    connect(this, &QObject::destroyed, listener.get(), [relay] { relay.wake(); });
    open();
    QFuture<void> waiter = relay.future();
    co_await waiter;
    // Read from the shared copy, since the sheet may have been deleted before the coroutine
    // resumes.
    co_return *outcome;
}

std::optional<QVariant> BottomSheet::exec() {
    QPointer<BottomSheet> self(this);
    std::optional<QVariant> outcome;
    QEventLoop loop;
    connect(this, &BottomSheet::finished, &loop, [&] {
        outcome = result_;
        loop.quit();
    });
    open();
    // open() does nothing on a finished sheet and no further finished() would come, so the loop
    // would never quit.
    if (!finished_) loop.exec();
    return outcome;
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The backdrop fades with the panel's rise.
    const qreal shown = panel_->height() > 0 ? 1.0 - qBound(0.0, offset_ / panel_->height(), 1.0) : 1.0;
    p.fillRect(rect(), QColor(0, 0, 0, int(82 * shown)));
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
    // The panel is a direct child, so its geometry and the event position share the sheet's
    // coordinates.
    if (!panel_->geometry().contains(event->position().toPoint())) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) layoutPanel();
    if (watched == content_ && event->type() == QEvent::LayoutRequest) layoutPanel();
    // The events are only observed here; the window and the content still handle them.
    return QWidget::eventFilter(watched, event);
}

QList<QWidget*> BottomSheet::focusChain() const {
    QList<QWidget*> chain;
    // Qt's focus chain is a ring through the whole window, so the walk ends on coming back to the
    // sheet and skips widgets outside it. Visibility is asked relative to the panel, which leaves
    // out hidden controls whether or not the sheet itself is shown.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(panel_)) {
            chain.append(w);
        }
    }
    return chain;
}

bool BottomSheet::focusNextPrevChild(bool next) {
    const QList<QWidget*> chain = focusChain();
    // Returning true with nothing to focus keeps Tab from moving on to the page underneath.
    if (chain.isEmpty()) return true;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0) to = next ? 0 : chain.size() - 1;
    else to = (at + (next ? 1 : -1) + chain.size()) % chain.size();
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
