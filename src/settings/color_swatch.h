#pragma once

#include <QAbstractButton>
#include <QColor>

// An upright rounded colour chip. As a notebook's chip it only shows its colour; as a palette
// swatch it is checkable and shows a border in the on-surface colour and a white check mark
// when chosen.
class ColorSwatch : public QAbstractButton {
    Q_OBJECT

public:
    ColorSwatch(const QColor& color, QSize size, qreal radius, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    QSize size_;
    qreal radius_;
};
