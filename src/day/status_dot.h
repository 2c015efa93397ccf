#pragma once

// The sync state's dot: a 9-unit circle in its colour with a soft glow of the same colour.
// While pulsing it breathes between 0.85 and 1.2 times its size, 900 ms each way; when it
// stops it returns to full size at once.
//
//     auto* dot = new StatusDot(this);
//     dot->setColor(QColor(0x3E7CB1));
//     dot->setPulsing(true);

#include <QVariantAnimation>
#include <QWidget>

class StatusDot : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBox = 18;
    static constexpr int kPulseMs = 900;
    static constexpr qreal kDiameter = 9;

    explicit StatusDot(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setPulsing(bool pulsing);
    bool isPulsing() const { return pulsing_; }
    bool isAnimating() const { return pulse_.state() == QAbstractAnimation::Running; }

    // The drawing scale at animation value t (0..1).
    static qreal scaleAt(qreal t, bool pulsing) { return pulsing ? 0.85 + 0.35 * t : 1.0; }
    qreal currentScale() const { return scaleAt(t_, pulsing_); }

    QSize sizeHint() const override { return {kBox, kBox}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    bool pulsing_ = false;
    qreal t_ = 0;
    QVariantAnimation pulse_;
};
