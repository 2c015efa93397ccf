#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <utility>

class QPainter;

// Where the parts of a search result card go, for a card width and fonts; the card paints
// from it and tests measure it. The excerpt takes at most two lines, the second cut with
// "…" when the text goes on; the height always has room for two lines.
struct SearchResultCardGeometry {
    static constexpr qreal kPadding = 14;
    static constexpr qreal kBarWidth = 4;
    static constexpr qreal kBarHeight = 38;
    static constexpr qreal kBarRadius = 3;
    static constexpr qreal kCornerRadius = 12;
    static constexpr qreal kGap = 12;
    static constexpr qreal kChevron = 20;
    static constexpr qreal kLineHeight = 1.4;

    QRectF bar;
    QRectF date;
    QRectF chevron;
    struct Line {
        QString text;
        int start = 0;  // index of the line's first character in the excerpt
        QRectF rect;
    };
    QList<Line> excerptLines;
    qreal height = 0;

    static SearchResultCardGeometry compute(qreal width, const QString& date, const QString& excerpt,
                                            const QFont& dateFont, const QFont& excerptFont);
};

// Paints one search result card into box: the bar in the primary colour, the date in bold,
// the excerpt with the matched words on a tinted background, and a chevron.
struct SearchResultCardLook {
    QString date;
    QString excerpt;
    QList<std::pair<int, int>> highlights;
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
};
void paintSearchResultCard(QPainter& painter, const QRectF& box, const SearchResultCardLook& look,
                           const QFont& dateFont, const QFont& excerptFont);
