#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

// A card of the settings screen: a heading line (icon, bold title, and an optional widget
// pushed to its right end) above the section's contents.
class SettingsSection : public QFrame {
    Q_OBJECT

public:
    using IconPainter = std::function<void(QPainter&, const QRectF& box, const QColor& color)>;

    SettingsSection(IconPainter icon, const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Placed at the right end of the heading line; the section owns it.
    void setHeadingTrailing(QWidget* widget);
    QVBoxLayout* body() const { return body_; }

private:
    QLabel* title_;
    QHBoxLayout* heading_;
    QVBoxLayout* body_;
    QWidget* trailing_ = nullptr;
};
