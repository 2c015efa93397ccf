#pragma once

#include "l10n/app_strings.h"
#include "models/day_page.h"
#include "timeline/timeline_geometry.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <QtGui/QColor>

class QPainter;

// How a card looks at this moment; the canvas animates the numbers.
struct CardLook {
    double raised = 0;      // 0 resting (two soft shadows) … 1 selected, dragging or resizing (one deep shadow)
    double border = 0;      // 0 … 1: the accent border of a selected or dragged card
    double lift = 0;        // 0 … 1: the lift of a long press (scale 1.03, a slight turn)
    bool showGrip = false;  // the selected card's resize grip
    bool gripActive = false;
};

// Paints sticky-note cards: body, shadows, time pill, category chip, title, note and grip.
// Line breaks of titles and notes are kept between paints, so that moving a card costs no
// text layout.
class TimelineCardPainter {
public:
    struct Palette {
        QColor primary;     // accent of private cards
        QColor accentBlue;  // accent of business cards
    };

    TimelineCardPainter(const AppStrings& strings, qreal textScale, const Palette& palette);

    void paint(QPainter& painter, const TimelineGeometry& geometry, const TimelineEntry& entry,
               const GridPlacement& placement, const CardLook& look);

    // Texts and colours of a card, as drawn.
    static bool isLocked(const TimelineEntry& entry);
    static QString timeText(const TimelineEntry& entry);  // "" without a start
    QString titleText(const TimelineEntry& entry) const;
    QColor accent(const TimelineEntry& entry) const;
    static QColor mainTextColor(const QColor& fill);
    static QColor secondaryTextColor(const QColor& fill);

    // Up to maxLines lines of the text broken to fit the width; the last one shown ends with
    // an ellipsis when text is left over.
    static QStringList wrapElided(const QString& text, const QFont& font, qreal width, int maxLines);

private:
    struct TextBlock {
        QStringList title;
        QStringList note;
        QString pill;
    };
    const TextBlock& textFor(const TimelineEntry& entry, const QRectF& content);
    static constexpr qreal kShadowReach = 24;  // how far a shadow reaches past the body
    const QPixmap& shadowPicture(QSizeF body, bool raised, qreal ratio);
    void paintShadows(QPainter& painter, const QRectF& body, const CardLook& look);
    void paintHeader(QPainter& painter, const TimelineEntry& entry, const QRectF& content, const QColor& main,
                     const QString& pill);
    void paintGrip(QPainter& painter, const QRectF& square, const QColor& accent, bool active) const;

    AppStrings strings_;
    qreal scale_;
    Palette palette_;
    QFont pillFont_;
    QFont chipFont_;
    QFont titleFont_;
    QFont noteFont_;
    QHash<QString, QPair<QString, TextBlock>> cache_;  // id -> (inputs, laid-out text)
    QHash<QString, QPixmap> shadows_;                  // size and look -> shadow picture
};
