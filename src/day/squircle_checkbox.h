#pragma once

// A rounded-square check box (22 × 22, corner radius 7): filled with its colour and a white
// check mark when done, an outline at 40 % when not. Fill and border change over 180 ms, the
// mark fades over 140 ms. A checkable button; without an action (setInteractive(false)) it
// shows but does not react. A screen reader's toggle action asks like a click.
//
//     auto* box = new SquircleCheckbox(primary, this);
//     box->setChecked(item.done);
//     connect(box, &QAbstractButton::clicked, this, [this] { toggle(); });

#include <QAbstractButton>
#include <QVariantAnimation>

class SquircleCheckbox : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSize = 22;

    explicit SquircleCheckbox(const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setInteractive(bool interactive);
    // Shows the state (animated when it changes); a click alone changes nothing, the owner
    // decides what it does and shows the result.
    void showDone(bool done);
    // The first state, without animation.
    void setDoneNow(bool done);
    bool isDone() const { return done_; }
    qreal fillProgress() const { return fill_; }

    QSize sizeHint() const override { return {kSize + 4, kSize + 4}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    QColor color_;
    bool done_ = false;
    bool interactive_ = true;
    qreal fill_ = 0;   // 0 (outline) .. 1 (filled)
    qreal mark_ = 0;   // opacity of the check mark
    QVariantAnimation fillAnimation_;
    QVariantAnimation markAnimation_;
};
