/*
 * Builds the framed card that groups controls on the settings screen. The constructor stacks a
 * heading row above an empty body layout, which callers fill through body(). Colours are read from
 * the current scheme when they are applied or painted, not stored, so the card and its icon can
 * follow a change of appearance.
 */
#include "settings/settings_section.h"

#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A small painted icon that follows the scheme's primary colour.
class HeadingIcon : public QWidget {
public:
    HeadingIcon(SettingsSection::IconPainter painter, QWidget* parent) : QWidget(parent), painter_(std::move(painter)) {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An empty painter function leaves a blank square of the same size, so titles stay
        // aligned.
        if (painter_) painter_(p, QRectF(0, 0, 20, 20), AppColorScheme::current().primary);
    }

private:
    SettingsSection::IconPainter painter_;
};

}  // namespace

SettingsSection::SettingsSection(IconPainter icon, const QString& title, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("settingsSection"));
    ActiveAppearance::follow(this, [this] {
        const AppColorScheme scheme = AppColorScheme::current();
        // The id selector limits the border and background to this frame; child widgets do not
        // inherit the box.
        setStyleSheet(QStringLiteral("#settingsSection { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(scheme.panel.name(), scheme.outlineVariant.name()));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    heading_ = new QHBoxLayout;
    heading_->setSpacing(8);
    heading_->addWidget(new HeadingIcon(std::move(icon), this));
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("sectionTitle"));
    title_->setFont(AppFonts::font(15, QFont::Bold));
    // The stretch of 1 gives the title all the spare width, which pushes a trailing widget to the
    // right end.
    heading_->addWidget(title_, 1);
    layout->addLayout(heading_);

    body_ = new QVBoxLayout;
    body_->setSpacing(6);
    layout->addLayout(body_);
}

void SettingsSection::setTitle(const QString& title) { title_->setText(title); }
QString SettingsSection::title() const { return title_->text(); }

void SettingsSection::setHeadingTrailing(QWidget* widget) {
    // Deferred deletion lets the old widget be replaced from one of its own signals. Passing null
    // just removes it.
    if (trailing_) trailing_->deleteLater();
    trailing_ = widget;
    if (widget) {
        widget->setParent(this);
        heading_->addWidget(widget, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}
