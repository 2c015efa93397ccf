#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "l10n/journal_colors.h"
#include "l10n/sticky_color.h"
#include "timeline/timeline_card_painter.h"
#include "timeline/timeline_entry_form.h"
#include "timeline/timeline_geometry.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

// WCAG 2 relative luminance of an opaque sRGB colour.
double relativeLuminance(const QColor& c) {
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A translucent colour as it shows over an opaque one.
QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    const auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

constexpr double kAA = 4.5;

}  // namespace

// Card text reads on every card colour in both appearances (WCAG AA, 4.5:1), with the fill the
// card painter really paints; the page's main and secondary text read on the page.
class TestCardContrast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ActiveAppearance::set(Appearance::light); }

    void cardText_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<Appearance>("appearance");
        for (const QString& hex : stickyColorChoices()) {
            QTest::addRow("%s light", qPrintable(hex)) << hex << Appearance::light;
            QTest::addRow("%s dark", qPrintable(hex)) << hex << Appearance::dark;
        }
        // Colours a card may carry from elsewhere (a file, another computer), in dark: a mid
        // grey, a deep blue that is dark already, a strong red.
        for (const char* hex : {"#9E9E9E", "#1E3A5F", "#E53935"}) {
            QTest::addRow("%s dark", hex) << QString::fromLatin1(hex) << Appearance::dark;
        }
    }
    void cardText() {
        QFETCH(QString, hex);
        QFETCH(Appearance, appearance);
        ActiveAppearance::set(appearance);
        const AppColorScheme scheme = AppColorScheme::current();
        const JournalColors journal = JournalColors::current();

        // The fill as painted: a free corner of a real card on the page.
        TimelineEntry entry;
        entry.id = QStringLiteral("c");
        entry.title = QStringLiteral("Title");
        entry.gridY = 0;
        entry.gridHeight = 4;
        entry.color = hex;
        const TimelineGeometry geometry(400);
        const GridPlacement placement{0, 0, 4, 4};
        QImage image(400, 200, QImage::Format_ARGB32);
        image.fill(scheme.pageBackground);
        {
            QPainter p(&image);
            TimelineCardPainter painter(AppStrings::of(QLocale(QLocale::English)), 1.0,
                                        {scheme.primary, journal.accentBlue});
            painter.paint(p, geometry, entry, placement, CardLook{});
        }
        const QRectF body = geometry.bodyRect(placement);
        const QColor fill = image.pixelColor((body.bottomRight() - QPointF(6, 6)).toPoint());
        QCOMPARE(fill, stickyCardFill(hex, appearance));
        if (appearance == Appearance::light) QCOMPARE(fill, resolveStickyColor(hex));  // light shows the colour itself
        // In dark the card is a dark one on the dark page, not a pale patch glaring from it.
        if (appearance == Appearance::dark) {
            QVERIFY2(contrastRatio(fill, scheme.pageBackground) < 2, qPrintable(fill.name()));
        }

        const QColor main = over(TimelineCardPainter::mainTextColor(fill), fill);
        const QColor secondary = over(TimelineCardPainter::secondaryTextColor(fill), fill);
        QVERIFY2(contrastRatio(main, fill) >= kAA, qPrintable(QString::number(contrastRatio(main, fill))));
        QVERIFY2(contrastRatio(secondary, fill) >= kAA, qPrintable(QString::number(contrastRatio(secondary, fill))));
        // The time pill's text on its tint, the category chip's label on its tint.
        QColor pillTint = TimelineCardPainter::mainTextColor(fill);
        pillTint.setAlphaF(pillTint.alphaF() * 0.10f);
        const QColor pill = over(pillTint, fill);
        QVERIFY2(contrastRatio(over(TimelineCardPainter::mainTextColor(fill), pill), pill) >= kAA, "time pill");
        // In dark, the category chip's label on its tint too (9-point bold); its light colours
        // are those of the light theme, unchanged.
        if (appearance == Appearance::dark && stickyColorChoices().contains(hex)) {
            for (const QColor& accent : {scheme.primary, journal.accentBlue}) {
                QColor tint = accent;
                tint.setAlphaF(0.16f);
                const QColor chip = over(tint, fill);
                QVERIFY2(contrastRatio(accent, chip) >= kAA,
                         qPrintable(accent.name() + QStringLiteral(" on ") + chip.name() + QStringLiteral(": ") +
                                    QString::number(contrastRatio(accent, chip))));
            }
        }
    }

    void pageText_data() {
        QTest::addColumn<Appearance>("appearance");
        QTest::newRow("light") << Appearance::light;
        QTest::newRow("dark") << Appearance::dark;
    }
    void pageText() {
        QFETCH(Appearance, appearance);
        const AppColorScheme s = appearance == Appearance::dark ? AppColorScheme::dark() : AppColorScheme::light();
        for (const QColor& ground : {s.pageBackground, s.panel, s.surface}) {
            QVERIFY2(contrastRatio(s.onSurface, ground) >= 7, qPrintable(ground.name()));
            QVERIFY2(contrastRatio(s.onSurfaceVariant, ground) >= kAA, qPrintable(ground.name()));
            QVERIFY2(contrastRatio(s.primary, ground) >= kAA, qPrintable(ground.name()));
        }
        // The hour labels and hints, and the dates of weekends and holidays.
        QVERIFY(contrastRatio(s.outline, s.pageBackground) >= 3);
        const JournalColors j = appearance == Appearance::dark ? JournalColors::dark() : JournalColors::light();
        QVERIFY(contrastRatio(j.accentRed, s.pageBackground) >= 3);
        QVERIFY(contrastRatio(j.accentBlue, s.pageBackground) >= kAA);
        // The grid's lines stand out from the panel they are drawn on, the hour lines more.
        QVERIFY(contrastRatio(j.gridLine, s.panel) > contrastRatio(j.halfHourLine, s.panel));
        // The message bars: inverse text on the inverse surface.
        QVERIFY(contrastRatio(s.onInverseSurface, s.inverseSurface) >= 7);
    }

    // Dark cards keep their colour's hue at one tone, so that the choices stay told apart.
    void darkCardsKeepTheirHue() {
        const QColor yellow = darkCardTone(QColor(0xFF, 0xF9, 0xC4));
        const QColor blue = darkCardTone(QColor(0xE1, 0xF5, 0xFE));
        const QColor pink = darkCardTone(QColor(0xFC, 0xE4, 0xEC));
        const QColor white = darkCardTone(QColor(Qt::white));
        QCOMPARE(white.red(), white.green());
        QCOMPARE(white.green(), white.blue());
        QVERIFY(yellow.red() > yellow.blue() && yellow.green() > yellow.blue());
        QVERIFY(blue.blue() > blue.red());
        QVERIFY(pink.red() > pink.green());
        for (const QColor& c : {yellow, blue, pink, white}) {
            QVERIFY2(std::abs(relativeLuminance(c) - relativeLuminance(white)) < 0.01, qPrintable(c.name()));
        }
        // A colour already that dark stays as it is.
        QCOMPARE(darkCardTone(QColor(0x1E, 0x3A, 0x5F)), QColor(0x1E, 0x3A, 0x5F));
    }
};

QTEST_MAIN(TestCardContrast)
#include "test_card_contrast.moc"
