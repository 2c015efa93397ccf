/*
 * Builds the light or dark theme as data: a Qt palette and an application style sheet, both
 * derived from one colour scheme so that they agree. The sheet is a template whose %name
 * placeholders are filled from a table of colours, so a new placeholder needs an entry there too.
 * Nothing is installed on the application here; the caller does that with the returned theme.
 */
#include "main/theme.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// An opaque colour becomes "#rrggbb". Any other is written with its alpha on the 0 to 255 scale
// that Qt's style sheets accept: black at an opacity of 0.12 has an alpha of about 31, as 0.12 ×
// 255 = 30.6.
QString css(const QColor& c) {
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Takes the colour by value, so the scheme's own stays as it is. The opacity replaces an alpha the
// colour already has and is not multiplied with it.
QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

QPalette buildPalette(const AppColorScheme& s) {
    QPalette p;
    const QColor panel = s.panel;
    // All three groups get the same colours, so a window that loses the focus does not change its
    // look.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, s.pageBackground);
        p.setColor(group, QPalette::WindowText, s.onSurface);
        p.setColor(group, QPalette::Base, panel);
        p.setColor(group, QPalette::AlternateBase, s.surfaceContainerLow);
        p.setColor(group, QPalette::Text, s.onSurface);
        p.setColor(group, QPalette::Button, s.surfaceContainerLow);
        p.setColor(group, QPalette::ButtonText, s.onSurface);
        p.setColor(group, QPalette::BrightText, s.onError);
        p.setColor(group, QPalette::Highlight, s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::Link, s.primary);
        p.setColor(group, QPalette::LinkVisited, s.secondary);
        p.setColor(group, QPalette::PlaceholderText, s.onSurfaceVariant);
        p.setColor(group, QPalette::ToolTipBase, s.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, s.onInverseSurface);
        // From here to Shadow are the roles from which a style draws bevels and frame edges.
        p.setColor(group, QPalette::Light, panel);
        p.setColor(group, QPalette::Midlight, s.surfaceContainerHigh);
        p.setColor(group, QPalette::Mid, s.outlineVariant);
        p.setColor(group, QPalette::Dark, s.outline);
        p.setColor(group, QPalette::Shadow, QColor(Qt::black));
    }
    // Has to follow the loop, which would otherwise overwrite it with the full text colour. The
    // opacity matches %disabled in the style sheet, so disabled text looks the same whether the
    // palette or the sheet colours it.
    const QColor disabledText = withAlpha(s.onSurface, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    return p;
}

QString buildStyleSheet(const AppColorScheme& s) {
    // The role and variant selectors match dynamic properties of the widgets. Qt evaluates them
    // when it polishes a widget, so one whose property changes later has to be polished again to
    // change its look.
    const QString sheet = QStringLiteral(R"(
QDialog, QMessageBox { background-color: %panel; }
QMenu { background-color: %panel; color: %onSurface; }
*[role="appBar"] { background-color: %page; color: %onSurface; border: none; }
*[role="card"] { background-color: %panel; border: none; border-radius: 12px; }
*[role="chip"] { border: 1px solid %divider; border-radius: 20px; }
QFrame[role="divider"] { background-color: %divider; border: none; min-height: 1px; max-height: 1px; }
*[role="dialogTitle"] { color: %onSurface; }
QLabel[role="hint"] { color: %onSurfaceVariant; }
QPushButton {
    background-color: transparent; color: %primary;
    border: 1px solid %outline; border-radius: 10px; padding: 6px 16px;
}
QPushButton:hover { background-color: %primaryHover; }
QPushButton:pressed { background-color: %primaryPressed; }
QPushButton:disabled { color: %disabled; border-color: %disabledBorder; }
QPushButton[variant="filled"] { background-color: %primary; color: %onPrimary; border: none; }
QPushButton[variant="filled"]:disabled { background-color: %disabledBorder; color: %disabled; }
QPushButton[variant="text"] { border: none; }
QPushButton[variant="text"]:focus { border: 1.5px solid %primary; }
QLineEdit, QPlainTextEdit, QTextEdit {
    background-color: %panel; color: %onSurface;
    border: 1px solid %divider; border-radius: 10px; padding: 4px 8px;
    selection-background-color: %primaryContainer; selection-color: %onPrimaryContainer;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1.5px solid %primary; }
QScrollArea { background: transparent; border: none; }
QToolTip { background-color: %inverseSurface; color: %onInverseSurface; border: none; padding: 4px 8px; }
)");
    // Names are looked up whole, so one may begin with another: "%primaryHover" finds
    // "primaryHover" and is never taken for "primary" followed by "Hover". The order of the
    // entries therefore does not matter.
    const QHash<QString, QColor> values = {
        {QStringLiteral("onSurface"), s.onSurface},
        {QStringLiteral("onSurfaceVariant"), s.onSurfaceVariant},
        {QStringLiteral("onPrimaryContainer"), s.onPrimaryContainer},
        {QStringLiteral("onPrimary"), s.onPrimary},
        {QStringLiteral("primaryContainer"), s.primaryContainer},
        {QStringLiteral("primaryHover"), withAlpha(s.primary, 0.08)},
        {QStringLiteral("primaryPressed"), withAlpha(s.primary, 0.12)},
        {QStringLiteral("primary"), s.primary},
        {QStringLiteral("page"), s.pageBackground},
        {QStringLiteral("panel"), s.panel},
        {QStringLiteral("divider"), s.divider},
        {QStringLiteral("outline"), s.outline},
        {QStringLiteral("disabledBorder"), withAlpha(s.onSurface, 0.12)},
        {QStringLiteral("disabled"), withAlpha(s.onSurface, 0.38)},
        {QStringLiteral("inverseSurface"), s.inverseSurface},
        {QStringLiteral("onInverseSurface"), s.onInverseSurface},
    };
    // Every %name is replaced by its colour; an unknown name is a mistake in the sheet above.
    static const QRegularExpression placeholder(QStringLiteral("%(\\w+)"));
    QString out;
    qsizetype last = 0;
    // One pass copies the text between matches and puts a colour in place of each match. In
    // "color: %primary;" the match spans 7 to 15: "color: " is copied, the colour added, `last`
    // becomes 15, and the ";" follows with the next piece. Inserted colours are not scanned again.
    for (auto it = placeholder.globalMatch(sheet); it.hasNext();) {
        const auto match = it.next();
        out += QStringView(sheet).mid(last, match.capturedStart() - last);
        const auto color = values.constFind(match.captured(1));
        Q_ASSERT(color != values.cend());
        // Where the assertion is compiled out, an unknown name stays in the sheet as written, and
        // the iterator is not dereferenced.
        out += color != values.cend() ? css(*color) : match.captured(0);
        last = match.capturedEnd();
    }
    // The rest after the last match; without it the sheet would end at its last placeholder.
    out += QStringView(sheet).mid(last);
    return out.trimmed();
}

}  // namespace

// Any appearance other than dark gives the light theme. The scheme is set first because the
// palette and the sheet are both built from it.
AppTheme buildTheme(Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    AppTheme theme;
    theme.scheme = dark ? AppColorScheme::dark() : AppColorScheme::light();
    theme.journalColors = dark ? JournalColors::dark() : JournalColors::light();
    theme.palette = buildPalette(theme.scheme);
    theme.styleSheet = buildStyleSheet(theme.scheme);
    return theme;
}
