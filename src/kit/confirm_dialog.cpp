/*
 * Builds a modal yes/no question from a set of options and reduces the user's answer to a bool.
 * The constructor lays out the heading, text and buttons once and ties the buttons to accept and
 * reject; ask() then runs the dialog in a nested event loop and compares its exit code. The
 * options are read only during construction.
 */
#include "kit/confirm_dialog.h"

#include "kit/extra_icons.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget* parent, const Options& options) : QDialog(parent) {
    const AppColorScheme scheme = AppColorScheme::current();
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(options.title);
    setModal(true);
    // Less the 24-pixel side margins, the text has between 312 and 472 pixels before it wraps.
    setMinimumWidth(360);
    setMaximumWidth(520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    if (options.warningIcon) {
        auto* icon = new QLabel(this);
        icon->setPixmap(extraIcon(ExtraIcon::warning, scheme.error, 24).pixmap(24, 24));
        heading->addWidget(icon);
    }
    auto* title = new QLabel(options.title, this);
    title->setFont(AppFonts::font(18, QFont::Bold));
    title->setWordWrap(true);
    heading->addWidget(title, 1);
    layout->addLayout(heading);

    auto* text = new QLabel(options.text, this);
    text->setObjectName(QStringLiteral("confirmText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(options.cancelLabel, this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // Enter therefore declines. With auto-default off, the confirming button doesn't take over the
    // default role when it gets the focus.
    cancel_->setAutoDefault(true);
    cancel_->setDefault(true);
    confirm_ = new QPushButton(options.confirmLabel, this);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setAutoDefault(false);
    // Destructive and filled gives onError text on the error colour; neither gives plain text in
    // the primary colour. name() yields #rrggbb, so alpha in a scheme colour is dropped.
    const QColor accent = options.destructive ? scheme.error : scheme.primary;
    if (options.filled) {
        confirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
                                               "padding: 8px 18px; font-weight: 600; }")
                                    .arg(accent.name(), (options.destructive ? scheme.onError : scheme.onPrimary).name()));
    } else {
        confirm_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(accent.name()));
    }
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
}

bool ConfirmDialog::ask(QWidget* parent, const Options& options) {
    // Esc or closing the window also ends exec() with the rejected code, which counts as no.
    ConfirmDialog dialog(parent, options);
    return dialog.exec() == QDialog::Accepted;
}
