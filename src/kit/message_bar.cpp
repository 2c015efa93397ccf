/*
 * Shows a short message as a child widget laid over the bottom of a window, without taking part in
 * that window's layout. showMessage() dismisses the bar already there, then builds, places and
 * shows a new one. The timer, the close button, the action, Escape and a following message all end
 * a bar through dismiss(), which hides it at once and deletes it later. Until then an event filter
 * on the window keeps the bar in position as the window is resized.
 */
#include "kit/message_bar.h"

#include "kit/icon_button.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
// Set by the constructor and searched for by current(); the two must agree, or old bars would not
// be found and would pile up.
constexpr auto kObjectName = "messageBar";
}

MessageBar::MessageBar(QWidget* window, const QString& text, Options options)
    : QWidget(window), window_(window), options_(std::move(options)) {
    setObjectName(QString::fromLatin1(kObjectName));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text);
    setAccessibleDescription(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    label_ = new QLabel(text, this);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The style sheet holds a fixed colour, so it is rebuilt whenever the appearance changes.
    ActiveAppearance::follow(label_, [this] {
        label_->setStyleSheet(QStringLiteral("color: %1; background: transparent; padding: 8px 0px;")
                                  .arg(AppColorScheme::current().onInverseSurface.name()));
    });
    row->addWidget(label_, 1);

    if (!options_.actionLabel.isEmpty()) {
        action_ = new QPushButton(options_.actionLabel, this);
        action_->setProperty("variant", QStringLiteral("text"));
        action_->setCursor(Qt::PointingHandCursor);
        // The inverse primary tone reads on the bar, which has the inverse surface colour.
        ActiveAppearance::follow(action_, [this] {
            const AppColorScheme scheme = AppColorScheme::current();
            const QColor hover = scheme.onInverseSurface;
            action_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                                  "font-weight: 600; padding: 6px 10px; }"
                                                  "QPushButton:hover { background-color: rgba(%2,%3,%4,24); }")
                                       .arg(ActiveAppearance::isDark() ? scheme.onPrimaryContainer.name()
                                                                       : scheme.primaryContainer.name())
                                       .arg(hover.red())
                                       .arg(hover.green())
                                       .arg(hover.blue()));
        });
        connect(action_, &QPushButton::clicked, this, [this] {
            // Copied first, because dismiss() emits closed() and schedules the bar's deletion. The
            // action runs with the bar already marked as closing, so a message it shows does not
            // meet this one.
            auto action = options_.action;
            dismiss();
            if (action) action();
        });
        row->addWidget(action_, 0, Qt::AlignVCenter);
    }
    // A sticky bar gets a close button and no timer, so it does not go away by itself.
    if (options_.sticky) {
        close_ = new IconButton(AppIcon::close, AppStrings::of().close(), this);
        ActiveAppearance::follow(close_, [this] { close_->setIconColor(AppColorScheme::current().onInverseSurface); });
        close_->setIconPixelSize(18);
        close_->setDiameter(36);
        connect(close_, &QAbstractButton::clicked, this, &MessageBar::dismiss);
        row->addWidget(close_, 0, Qt::AlignVCenter);
    } else {
        timer_.setSingleShot(true);
        // A coarse timer may be off by about five percent.
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &MessageBar::dismiss);
        timer_.start(options_.durationMs);
    }
    window->installEventFilter(this);
}

MessageBar* MessageBar::showMessage(QWidget* anyWidgetInWindow, const QString& text, Options options) {
    QWidget* window = anyWidgetInWindow->window();
    // Done before the new bar exists, so the search cannot pick the new one. The old bar's
    // closed() is emitted before this returns.
    hideCurrent(window);
    auto* bar = new MessageBar(window, text, std::move(options));
    // Placed before it is shown, so it first appears at its final position.
    bar->place();
    bar->show();
    bar->raise();
    return bar;
}

MessageBar* MessageBar::current(const QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow) return nullptr;
    for (auto* bar : anyWidgetInWindow->window()->findChildren<MessageBar*>(QString::fromLatin1(kObjectName),
                                                                             Qt::FindDirectChildrenOnly)) {
        // A dismissed bar stays a child of the window until its deferred deletion runs, so it has
        // to be passed over here.
        if (!bar->closing_) return bar;
    }
    return nullptr;
}

void MessageBar::hideCurrent(const QWidget* anyWidgetInWindow) {
    if (MessageBar* bar = current(anyWidgetInWindow)) bar->dismiss();
}

QString MessageBar::text() const { return label_->text(); }

void MessageBar::dismiss() {
    if (closing_) return;
    // Set before hide() and closed(), so a slot that calls dismiss() again returns at once and
    // closed() is emitted a single time.
    closing_ = true;
    timer_.stop();
    hide();
    if (window_) window_->removeEventFilter(this);
    Q_EMIT closed();
    // The caller may be a signal from the bar's own button or timer, which must outlive this call.
    deleteLater();
}

void MessageBar::place() {
    if (!window_) return;
    // Leaves at least 16 pixels on either side. In a 400 × 600 window, if kMaxWidth allows it, the
    // width is 368 and x is 16; a bar 48 high gets y = 600 - 48 - 16 = 536.
    const int width = qMin(kMaxWidth, window_->width() - 32);
    // The label wraps, so the height depends on the width just chosen.
    const int height = qMax(48, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                             : layout()->totalSizeHint().height());
    setGeometry((window_->width() - width) / 2, window_->height() - height - 16, width, height);
}

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColorScheme::current().inverseSurface);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

void MessageBar::keyPressEvent(QKeyEvent* event) {
    // The bar takes no focus itself; Escape arrives here when a focused child, such as the action
    // button, leaves it unhandled.
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    // Only observes the resize; the window still receives it. Moving the window needs nothing, as
    // the bar's position is relative to it.
    if (watched == window_ && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}
