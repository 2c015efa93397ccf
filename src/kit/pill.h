#pragma once

// A pill: rounded label with an optional leading icon or a leading drawing of its own (such
// as the holiday flag), in a tinted background. Static by default; setClickable(true) makes
// it a button (focus, Space/Enter, clicked()). Screen readers read a static pill as a label
// and a clickable one as a button.
//
//     auto* today = new Pill(strings.todayPill(), this);
//     today->setColors(primary, withAlpha(primary, 0.12));
//     today->setTextStyle(10, QFont::ExtraBold);
//     today->setPadding(6, 1.5);
//     today->setRadius(12);
//
// Text sizes are logical pixels at text scale 1; they follow the text-size setting.

#include "kit/app_icon.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

class Pill : public QAbstractButton {
    Q_OBJECT

public:
    explicit Pill(const QString& text = {}, QWidget* parent = nullptr);

    void setColors(const QColor& foreground, const QColor& background);
    void setTextStyle(qreal logicalSize, QFont::Weight weight);
    // Paints `logicalSize` (scaled with the text) before the text, in the pill's foreground.
    using LeadingDrawing = std::function<void(QPainter&, const QRectF& box, const QColor& foreground)>;
    void setLeadingDrawing(LeadingDrawing drawing, QSizeF logicalSize);
    // Where the leading drawing or icon sits, in the pill's coordinates (empty without one).
    QRectF leadingRect() const;
    void setLeadingIcon(std::optional<AppIcon> icon, int size = 12);
    void setPadding(qreal horizontal, qreal vertical);
    void setRadius(qreal radius);
    void setGap(qreal gap);
    void setClickable(bool clickable);
    bool isClickable() const { return clickable_; }

    QColor foreground() const { return foreground_; }
    QColor background() const { return background_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QFont textFont() const;
    QSizeF leadingSize() const;

    QColor foreground_;
    QColor background_;
    qreal textSize_ = 12;
    QFont::Weight weight_ = QFont::Normal;
    LeadingDrawing leadingDrawing_;
    QSizeF leadingLogicalSize_;
    std::optional<AppIcon> icon_;
    int iconSize_ = 12;
    qreal padH_ = 8;
    qreal padV_ = 2;
    qreal radius_ = 20;
    qreal gap_ = 4;
    bool clickable_ = false;
};
