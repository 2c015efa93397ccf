/*
 * Turns the day's sync state into one small round button and lets a click start a sync. The day
 * and settings states come through two watches into rebuild(), which picks a SyncDisplay with the
 * free functions at the top and hands it to the child dot, the tooltip and the accessible name;
 * paintEvent() adds the hover tint, the focus ring and the cloud-off mark. onTap() starts the sync
 * and, after a failure, opens a bar that explains it. Both share errorBar_ and errorBarForSave_,
 * so the state change that ends a failure also takes its bar down.
 */
#include "day/sync_indicator.h"

#include "day/status_dot.h"
#include "kit/app_icon.h"
#include "kit/message_bar.h"
#include "kit/run_detached.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "models/server_unreachable.h"
#include "providers/day_notifier.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

// The refused key is tested first, so a state that is both unauthorized and unreachable counts as
// unauthorized.
SyncErrorKind syncErrorKindOf(const DayPageState& state) {
    if (state.isUnauthorized) return SyncErrorKind::unauthorized;
    if (state.isServerUnreachable()) return SyncErrorKind::unreachable;
    return SyncErrorKind::other;
}

// The status is looked at last: a local notebook whose status is error still gets the local dot,
// not the cloud.
SyncDisplay syncDisplay(bool isLocal, bool isUpdateRequired, SyncStatus status, SyncErrorKind error) {
    const AppStrings t = AppStrings::of();
    if (isLocal) return {SyncDisplay::Kind::dot, QColor(0x8E9BAA), false, t.syncLocal()};
    if (isUpdateRequired) return {SyncDisplay::Kind::dot, QColor(0x6A1B9A), false, t.syncUpdateRequired()};
    switch (status) {
    case SyncStatus::synced: return {SyncDisplay::Kind::dot, QColor(0x4E9A5D), false, t.syncSynced()};
    case SyncStatus::syncing: return {SyncDisplay::Kind::dot, QColor(0x3E7CB1), true, t.syncSyncing()};
    case SyncStatus::hasPending: return {SyncDisplay::Kind::dot, QColor(0xD98F3B), false, t.syncPending()};
    case SyncStatus::error: break;
    }
    // Only SyncStatus::error gets here. The other cases have returned by now, so the error
    // argument has no effect on them.
    const QString tooltip = error == SyncErrorKind::unreachable    ? t.syncUnreachableTooltip()
                            : error == SyncErrorKind::unauthorized ? t.syncUnauthorizedTooltip()
                                                                   : t.syncErrorTooltip();
    return {SyncDisplay::Kind::cloudOff, QColor(0xD9534F), false, tooltip};
}

// The flag wins over the text: with isUnauthorized set, errorMessage is not looked at. Only a
// marked text goes through detailOf(); any other is shown as it came.
QString syncErrorSnackMessage(const std::optional<QString>& errorMessage, bool isUnauthorized) {
    const AppStrings t = AppStrings::of();
    if (isUnauthorized) return t.accessKeyInvalid();
    const QString text = errorMessage.value_or(QString());
    if (ServerUnreachable::isMarked(text)) return t.serverUnreachable(ServerUnreachable::detailOf(text));
    return t.syncErrorMessage(text);
}

SyncIndicator::SyncIndicator(DayNotifier& day, SettingsNotifier& settings, QWidget* parent)
    : QAbstractButton(parent), day_(&day), settings_(settings) {
    setObjectName(QStringLiteral("syncIndicator"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    dot_ = new StatusDot(this);
    dot_->move(kPadding, kPadding);
    connect(this, &QAbstractButton::clicked, this, &SyncIndicator::onTap);

    // The day fields that rebuild() works from. A further one it comes to read belongs here too,
    // or a change to that field alone would not reach the light.
    struct Watched {
        SyncStatus status;
        bool updateRequired;
        bool unauthorized;
        std::optional<QString> error;
        std::optional<QString> saveError;
        bool operator==(const Watched&) const = default;
    };
    watchSelection(&day, this,
                   [](const DayPageState& s) {
                       return Watched{s.syncStatus, s.isUpdateRequired, s.isUnauthorized, s.errorMessage, s.saveError};
                   },
                   [this](const Watched&) { rebuild(); });
    // The callback ignores the bool: whether the light counts as local also depends on the day's
    // save error, so rebuild() reads both states afresh.
    watchSelection(&settings, this, [](const SettingsState& s) { return s.activeProfile().isLocal; },
                   [this](bool) { rebuild(); });
    rebuild();
}

// Runs on a watched change, on a language change and once from the constructor. When the notifier
// is gone, the light keeps its last display.
void SyncIndicator::rebuild() {
    if (!day_) return;
    const DayPageState& s = day_->state();
    // Kept so that onTap() can judge a click by the state the user was looking at.
    shownStatus_ = s.syncStatus;
    // An error explained earlier is over once a sync succeeds.
    if (errorBar_ && s.syncStatus == SyncStatus::synced) errorBar_->dismiss();
    // So is one of an edit that could not be saved, once it is.
    if (errorBar_ && errorBarForSave_ && !s.saveError) errorBar_->dismiss();
    // A local notebook shows the state only while an edit could not be saved.
    const bool isLocal = settings_.state().activeProfile().isLocal && !s.saveError;
    // An edit that could not be saved is no failure of the server.
    const SyncErrorKind error = s.saveError ? SyncErrorKind::other : syncErrorKindOf(s);
    display_ = syncDisplay(isLocal, s.isUpdateRequired, s.syncStatus, error);
    // The dot is a child widget on the same square where paintEvent() draws the icon, so it has to
    // be hidden for cloudOff.
    dot_->setVisible(display_.kind == SyncDisplay::Kind::dot);
    dot_->setColor(display_.color);
    dot_->setPulsing(display_.pulsing);
    setToolTip(display_.tooltip);
    setAccessibleName(display_.tooltip);
    update();
}

void SyncIndicator::onTap() {
    if (!day_) return;
    // A copy, not a reference: syncNow() may replace the state before the message is built from
    // it.
    const DayPageState s = day_->state();
    const bool isLocal = settings_.state().activeProfile().isLocal;
    if (s.saveError) {
        // The sync writes the kept edits again first.
        runDetached(day_->syncNow(), "syncNow");
        MessageBar::hideCurrent(this);
        errorBar_ = MessageBar::showMessage(this, AppStrings::of().pageSaveFailed(*s.saveError), {.sticky = true});
        errorBarForSave_ = true;
        return;
    }
    if (!isLocal && s.isUpdateRequired) {
        MessageBar::showMessage(this, AppStrings::of().appUpdateRequired());
        return;
    }
    // Taken before syncNow(), which may change the state and, through rebuild(), overwrite
    // shownStatus_.
    const bool wasError = !isLocal && shownStatus_ == SyncStatus::error;
    runDetached(day_->syncNow(), "syncNow");
    if (!wasError) return;
    MessageBar::hideCurrent(this);
    MessageBarOptions options{.sticky = true};
    if (openSettings_) {
        options.actionLabel = AppStrings::of().openSettings();
        options.action = openSettings_;
    }
    errorBar_ = MessageBar::showMessage(this, syncErrorSnackMessage(s.errorMessage, s.isUnauthorized), options);
    errorBarForSave_ = false;
}

QSize SyncIndicator::sizeHint() const {
    return {StatusDot::kBox + 2 * kPadding, StatusDot::kBox + 2 * kPadding};
}

void SyncIndicator::paintEvent(QPaintEvent*) {
    const AppColorScheme s = AppColorScheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 so that the focus pen, 2 wide and centred on the outline, ends at the widget's
    // edge instead of being cut off.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isDown() || underMouse()) {
        QColor tint = s.onSurface;
        tint.setAlphaF(isDown() ? 0.12f : 0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(circle);
    }
    if (hasFocus()) {
        p.setPen(QPen(s.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }
    if (display_.kind == SyncDisplay::Kind::cloudOff) {
        paintAppIcon(p, AppIcon::cloudOff, QRectF(kPadding, kPadding, StatusDot::kBox, StatusDot::kBox),
                     display_.color);
    }
}

void SyncIndicator::keyPressEvent(QKeyEvent* event) {
    // These keys click at once and are not passed on, so no parent acts on them as well. Other
    // keys, Space among them, keep the base class's handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SyncIndicator::changeEvent(QEvent* event) {
    // The tooltip is stored as finished text, so a new language means looking it up again.
    if (event->type() == QEvent::LanguageChange) rebuild();
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}
