#pragma once

// The "day to paper" icon: a sheet with three text lines and a pen beside it, drawn on a
// 24-unit grid scaled to the painted size.
//
//     printButton->setIconPainter(&paintPaperPen);      // on an IconButton
//     auto* icon = new PaperPenIcon(22, this);          // or on its own

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

void paintPaperPen(QPainter& painter, const QRectF& box, const QColor& color);

class PaperPenIcon : public QWidget {
    Q_OBJECT

public:
    explicit PaperPenIcon(int size = 22, QWidget* parent = nullptr);
    // Default: the theme's on-surface colour. Repaints only when the colour changes.
    void setColor(const QColor& color);
    QColor color() const;
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    std::optional<QColor> color_;  // none: the on-surface colour of the active appearance
};
