#pragma once

// A message bar at the bottom of the window: one short text, an optional action, and either
// closing by itself after a few seconds or staying until dismissed (its close button, or Esc
// while it has focus). A window shows one at a time: a new message replaces the shown one.
//
//     MessageBar::showMessage(this, strings.exportFailed(error));
//     MessageBar::showMessage(this, text, {.sticky = true, .actionLabel = strings.openSettings(),
//                                          .action = [this] { openSettings(); }});
//
// The action closes the bar, then runs.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class IconButton;

struct MessageBarOptions {
    bool sticky = false;
    QString actionLabel;
    std::function<void()> action;
    int durationMs = 4000;  // until it closes by itself (not sticky)
};

class MessageBar : public QWidget {
    Q_OBJECT

public:
    using Options = MessageBarOptions;
    static constexpr int kMaxWidth = 600;

    static MessageBar* showMessage(QWidget* anyWidgetInWindow, const QString& text, Options options = {});
    // The bar shown in that widget's window, if any.
    static MessageBar* current(const QWidget* anyWidgetInWindow);
    static void hideCurrent(const QWidget* anyWidgetInWindow);

    QString text() const;
    bool isSticky() const { return options_.sticky; }
    QPushButton* actionButton() const { return action_; }
    IconButton* closeButton() const { return close_; }

    // Closes the bar now (without running the action).
    void dismiss();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageBar(QWidget* window, const QString& text, Options options);
    void place();

    QPointer<QWidget> window_;
    Options options_;
    QLabel* label_;
    QPushButton* action_ = nullptr;
    IconButton* close_ = nullptr;
    QTimer timer_;
    bool closing_ = false;
};
