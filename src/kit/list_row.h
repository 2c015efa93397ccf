#pragma once

#include <QAbstractButton>
#include <functional>

class QHBoxLayout;
class QLabel;

// A tappable list row: a leading icon, a title and an optional second line, and room for
// widgets at its right end. Enter or Space activates it like a click; disabled rows are greyed.
class ListRow : public QAbstractButton {
    Q_OBJECT

public:
    using IconPainter = std::function<void(QPainter&, const QRectF& box, const QColor& color)>;

    explicit ListRow(QWidget* parent = nullptr);

    void setLeadingIcon(IconPainter painter, int size = 22);
    // A widget in place of the icon (a colour chip, a check box); the row owns it.
    void setLeadingWidget(QWidget* widget);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);  // empty hides the second line
    QString title() const;
    QString subtitle() const;
    // Title in the primary colour and semi-bold (an "add" row).
    void setAccent(bool accent);
    void addTrailing(QWidget* widget);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restyle();

    QHBoxLayout* layout_;
    QWidget* leading_;
    QLabel* title_;
    QLabel* subtitle_;
    bool accent_ = false;
    bool hovered_ = false;
};
