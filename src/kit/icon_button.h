#pragma once

// A round icon button: the icon centred in a circle, a hover and press tint, a focus ring,
// and one label that is both its tooltip and its accessible name.
//
//     auto* search = new IconButton(AppIcon::search, strings.searchTooltip(), this);
//     connect(search, &QAbstractButton::clicked, this, &DayScreen::openSearch);
//
// setIconPainter() draws a custom icon instead; setBackground() gives the circle a fill;
// setBusy(true) disables the button and shows a small spinning progress ring.

#include "kit/app_icon.h"

#include <QAbstractButton>
#include <QVariantAnimation>

#include <functional>
#include <optional>

class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    using IconPainter = std::function<void(QPainter&, const QRectF& box, const QColor& color)>;

    static constexpr int kDiameter = 40;  // compact density
    static constexpr int kIconSize = 24;

    explicit IconButton(AppIcon icon, const QString& label = {}, QWidget* parent = nullptr);

    // Sets tooltip and accessible name together.
    void setLabel(const QString& label);
    QString label() const { return toolTip(); }

    void setAppIcon(AppIcon icon);
    void setIconPainter(IconPainter painter);
    void setIconColor(const QColor& color);  // default: the theme's on-surface colour
    void setIconPixelSize(int size);
    void setBackground(const QColor& color);  // default: none
    void setDiameter(int diameter);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AppIcon icon_;
    IconPainter painter_;
    std::optional<QColor> iconColor_;  // none: the on-surface colour of the active appearance
    QColor background_;
    int diameter_ = kDiameter;
    int iconSize_ = kIconSize;
    bool hovered_ = false;
    bool busy_ = false;
    QVariantAnimation spin_;
};
