#pragma once

// The text of a to-do: at most two lines with an ellipsis, fading to 42 % when done (over
// 260 ms), with a line drawn across it from the start edge (over 320 ms, ease-out cubic).
// A done item first shown draws its line from nothing. Screen readers read it as a label
// that offers the widget's actions (QWidget::addAction) by their texts.
//
//     auto* text = new StrikeThroughText(this);
//     text->setText(item.text);
//     text->setDone(item.done);

#include <QHash>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class StrikeThroughText : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kFontSize = 14.5;

    explicit StrikeThroughText(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setDone(bool done);
    // Draws the places where needle occurs (case-insensitively) on a tinted background;
    // an empty needle marks nothing.
    void setMarked(const QString& needle);
    QString marked() const { return marked_; }
    bool isDone() const { return done_; }
    void setColor(const QColor& color);

    // Where the animations stand: the line's share of the width and the text's opacity.
    qreal lineFraction() const { return line_; }
    qreal textOpacity() const { return opacity_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF textBlock(int width) const;
    // The text broken into its lines for a width, kept until the text or the font changes
    // (layouts ask the same widths many times).
    QStringList linesFor(int width) const;
    qreal lineSpacing() const;
    void forgetLayout();

    QString text_;
    QString marked_;
    std::optional<QColor> color_;  // none: the on-surface colour of the active appearance
    bool done_ = false;
    qreal line_ = 0;
    qreal opacity_ = 0.92;
    mutable QHash<int, QStringList> lines_;
    mutable qreal lineSpacing_ = -1;
    QVariantAnimation lineAnimation_;
    QVariantAnimation fadeAnimation_;
};
