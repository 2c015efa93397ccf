#pragma once

// The sync light of a server notebook's header: a dot in the state's colour (pulsing while a
// sync runs) or a cloud-off mark on error, with the state as tooltip and accessible name.
// A click starts a sync; after an error it also explains the error in a message bar that
// stays until dismissed or until a sync succeeds (replacing any shown one), with a way to
// the settings when the window offers one (setOpenSettings). While an edit could not be
// saved (a local notebook's page too), it shows the error and a click writes it again.
//
//     auto* light = new SyncIndicator(scope.day(), scope.settings(), this);

#include "providers/day_page_state.h"

#include <QAbstractButton>
#include <QPointer>
#include <functional>

class DayNotifier;
class MessageBar;
class SettingsNotifier;
class StatusDot;

struct SyncDisplay {
    enum class Kind { dot, cloudOff };
    Kind kind = Kind::dot;
    QColor color;
    bool pulsing = false;
    QString tooltip;
    bool operator==(const SyncDisplay&) const = default;
};

// Why the latest sync failed, as far as the light tells it apart.
enum class SyncErrorKind { other, unreachable, unauthorized };
SyncErrorKind syncErrorKindOf(const DayPageState& state);

// What the indicator shows; the first matching row wins: local notebook, update required,
// then the status (an error named by its kind).
SyncDisplay syncDisplay(bool isLocal, bool isUpdateRequired, SyncStatus status,
                        SyncErrorKind error = SyncErrorKind::other);

// The message of the error bar: a refused key, a server that cannot be reached (the edits
// wait on this computer), or any other failure with its text on a second line.
QString syncErrorSnackMessage(const std::optional<QString>& errorMessage, bool isUnauthorized);

class SyncIndicator : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kPadding = 12;

    SyncIndicator(DayNotifier& day, SettingsNotifier& settings, QWidget* parent = nullptr);

    void setOpenSettings(std::function<void()> open) { openSettings_ = std::move(open); }
    const SyncDisplay& display() const { return display_; }
    StatusDot* dot() const { return dot_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void onTap();

    QPointer<DayNotifier> day_;
    SettingsNotifier& settings_;
    StatusDot* dot_;
    SyncDisplay display_;
    SyncStatus shownStatus_ = SyncStatus::synced;
    std::function<void()> openSettings_;
    QPointer<MessageBar> errorBar_;  // the error bar this indicator showed, while it is up
    bool errorBarForSave_ = false;  // that bar explains an edit that could not be saved
};
