/*
 * Builds the list from which the user picks a target calendar. The constructor makes one button
 * per choice with row() and links each click to chosen(), with the calendar id as the only thing
 * passed on. The rows are made once from the given list, so later changes to the presets do not
 * show here.
 */
#include "timeline/calendar_preset_picker.h"

#include "kit/app_icon.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One row: icon, a bold first line and an optional second line, clickable as a whole.
QPushButton* row(AppIcon icon, const QString& title, const QString& detail, QWidget* parent) {
    const AppColorScheme scheme = AppColorScheme::current();
    auto* button = new QPushButton(parent);
    button->setProperty("variant", QStringLiteral("text"));
    // The button has no text of its own, only child labels, so screen readers need the name set
    // here, for example "Work, " followed by the calendar id.
    button->setAccessibleName(detail.isEmpty() ? title : title + QStringLiteral(", ") + detail);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(16);
    auto* iconLabel = new QLabel(button);
    iconLabel->setPixmap(appIcon(icon, scheme.primary, 24).pixmap(24, 24));
    layout->addWidget(iconLabel);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* first = new QLabel(title, button);
    first->setFont(AppFonts::font(14, QFont::DemiBold));
    texts->addWidget(first);
    if (!detail.isEmpty()) {
        auto* second = new QLabel(detail, button);
        second->setFont(AppFonts::font(12));
        QPalette p = second->palette();
        p.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
        second->setPalette(p);
        texts->addWidget(second);
    }
    layout->addLayout(texts, 1);
    // Lets clicks on the labels fall through to the button, so the whole row reacts.
    for (QLabel* l : button->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // QPushButton works out its size from its own text and icon and ignores a layout inside it.
    // Without this minimum the row could cut off its labels.
    button->setMinimumHeight(layout->sizeHint().height());
    return button;
}

}  // namespace

CalendarPresetPicker::CalendarPresetPicker(const QList<GoogleCalendarPreset>& presets, QWidget* parent)
    : QWidget(parent) {
    const AppStrings s = AppStrings::of(QLocale());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 16);
    layout->setSpacing(4);
    auto* heading = new QLabel(s.calendarSheetTitle(), this);
    heading->setFont(AppFonts::font(16, QFont::Bold));
    layout->addWidget(heading);
    QPushButton* standard = row(AppIcon::calendarToday, s.calendarDefault(), {}, this);
    connect(standard, &QPushButton::clicked, this, [this] { Q_EMIT chosen(QString()); });
    layout->addWidget(standard);
    for (const GoogleCalendarPreset& preset : presets) {
        QPushButton* button = row(AppIcon::calendarMonth, preset.name, preset.calendarId, this);
        // The id is copied into the lambda because the click comes long after the loop, when the
        // caller's list may be gone.
        connect(button, &QPushButton::clicked, this, [this, id = preset.calendarId] { Q_EMIT chosen(id); });
        layout->addWidget(button);
    }
}
