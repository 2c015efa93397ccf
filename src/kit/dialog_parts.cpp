/*
 * Small factories for widgets that dialogs share; each gives its widgets a Qt parent that owns
 * them, so callers may keep the returned pointers but need not delete them.
 */
#include "kit/dialog_parts.h"

#include "kit/app_icon.h"
#include "kit/icon_button.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"

#include <QColor>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QLabel* dialogTitle(const QString& text, QWidget* parent, qreal pointSize) {
    auto* title = new QLabel(text, parent);
    title->setFont(AppFonts::font(pointSize, QFont::Bold));
    return title;
}

QLabel* hintLabel(const QString& text, QWidget* parent, const QColor& color, int maxLines) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(AppFonts::font(12));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    // Measured after setFont(), so the cap follows the label's own font: 4 lines at a spacing of
    // 16 give 68 pixels. Zero or less leaves the height free.
    if (maxLines > 0) label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * maxLines + 4);
    return label;
}

IconButton* addBusyMark(QPushButton* button) {
    // The button must not have a layout yet, since a widget takes only one. The mark copies the
    // button's text as its label now and doesn't follow later changes.
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* mark = new IconButton(AppIcon::sync, button->text(), button);
    mark->setDiameter(16);
    mark->setIconPixelSize(16);
    mark->hide();
    layout->addWidget(mark, 0, Qt::AlignCenter);
    return mark;
}

DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* into, const QString& confirmText,
                               const QString& confirmName, bool confirmIsDefault) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(AppStrings::of().cancel(), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, and the focused one would
    // then take Enter from the confirm button.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(confirmText, dialog);
    confirm->setObjectName(confirmName);
    confirm->setAutoDefault(false);
    confirm->setDefault(confirmIsDefault);
    row->addWidget(cancel);
    row->addWidget(confirm);
    into->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {row, cancel, confirm};
}
