/*
 * Draws a small badge for one stored notebook profile: setNotebook replaces the profile and
 * requests layout and repaint, and sizeHint and paintEvent must then use the same horizontal
 * offsets.
 */
#include "settings/active_profile_badge.h"

#include "kit/app_icon.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"

#include <QPainter>

ActiveProfileBadge::ActiveProfileBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("activeProfileBadge"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ActiveProfileBadge::setNotebook(const NotebookProfile& notebook) {
    notebook_ = notebook;
    setAccessibleName(text());
    setToolTip(text());
    updateGeometry();
    update();
}

QString ActiveProfileBadge::text() const { return AppStrings::of().target(notebook_.label); }

QSize ActiveProfileBadge::sizeHint() const {
    const QFontMetrics fm(AppFonts::font(12));
    // Swatch 10, gap 6, text, then for a local notebook gap 4 and icon 12, plus 2 spare. A label
    // 100 pixels wide gives 118, or 134 when local.
    const int width = 10 + 6 + fm.horizontalAdvance(text()) + (notebook_.isLocal ? 4 + 12 : 0) + 2;
    return {std::min(width, kMaxWidth), std::max(18, fm.height())};
}

void ActiveProfileBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppColorScheme::current();
    const QColor ink = scheme.outline.isValid() ? scheme.outline : scheme.onSurface;
    const qreal midY = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(parseHexColor(notebook_.colorHex)));
    p.drawRoundedRect(QRectF(0, midY - 6.5, 10, 13), 2, 2);
    const QFont font = AppFonts::font(12);
    p.setFont(font);
    p.setPen(ink);
    const int phone = notebook_.isLocal ? 4 + 12 : 0;
    // At the 260 cap this leaves 244 for the text, or 228 with the phone mark. A very narrow
    // widget makes it negative, hence the clamp to 0 below.
    const int textWidth = width() - 16 - phone;
    const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, std::max(0, textWidth));
    const QRectF textBox(16, 0, textWidth, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (notebook_.isLocal) {
        // Measured from the elided text, so the mark follows the visible label.
        const qreal x = 16 + QFontMetrics(font).horizontalAdvance(shown) + 4;
        paintAppIcon(p, AppIcon::phone, QRectF(x, midY - 6, 12, 12), ink);
    }
}
