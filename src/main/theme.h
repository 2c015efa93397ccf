#pragma once

#include "l10n/app_color_scheme.h"
#include "l10n/appearance.h"
#include "l10n/journal_colors.h"

#include <QPalette>
#include <QString>

// The application's theme in the active appearance (light or dark): a palette and a style
// sheet built from the colour scheme, and the journal colours. MyApp installs palette and
// style sheet application-wide, and again whenever the appearance changes.
//
// Views opt into the themed looks with dynamic properties set before they are shown:
//   role = "appBar"       flat bar on the page background, on-surface text
//   role = "card"         panel-coloured (white in light), corner radius 12
//   role = "chip"         pill with corner radius 20 and a divider-coloured border
//   role = "divider"      1-unit line in the divider colour (a QFrame)
//   role = "dialogTitle"  on-surface text; use AppFonts::font(18, QFont::Bold)
//   QPushButton: outlined by default; variant = "filled" or "text"; corner radius 10
// Text fields (QLineEdit, QPlainTextEdit, QTextEdit) are filled with the panel colour, with a
// rounded outline that turns primary when focused. Dialogs are panel-coloured too.
struct AppTheme {
    AppColorScheme scheme;
    JournalColors journalColors;
    QPalette palette;
    QString styleSheet;
};

AppTheme buildTheme(Appearance appearance = ActiveAppearance::get());
