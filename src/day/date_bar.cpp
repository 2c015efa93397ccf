/*
 * Shows one day's date between two step buttons, with a pill for today and a badge for a holiday.
 * The constructor builds every child once and passes clicks on; the bar does not move to another
 * day by itself. setDay stores the day and adjusts visibility, height and colour, then has
 * retranslate fill in the texts from the stored day. A change of appearance runs setDay again with
 * that same day, so the title's colour follows it.
 */
#include "day/date_bar.h"

#include "drawing/holiday_flag.h"
#include "kit/app_icon.h"
#include "kit/app_shortcuts.h"
#include "kit/icon_button.h"
#include "kit/pill.h"
#include "kit/scaled_font.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "models/holiday_law.h"

#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

// The tappable middle of the bar (corner radius 10); its children only show.
class DateTapArea : public QAbstractButton {
public:
    explicit DateTapArea(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // Without a layout there is nothing to measure, so the hint is an invalid size; the bar's
    // constructor installs the layout right after creating the button.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    // QAbstractButton leaves painting to its subclasses. The wash is stronger while pressed (0.1)
    // than under the mouse (0.05), and the focus ring is drawn over it.
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme s = AppColorScheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(s.onSurface, isDown() ? 0.1 : 0.05));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        if (hasFocus()) {
            // The brush may still hold the wash from above and would fill the ring a second time.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(s.primary, 2));
            // A 2-pixel pen is centred on its path, so the path is moved in by 1; on the edge
            // itself, the outer half of the ring would be cut off.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
    }
    // QAbstractButton clicks on Space but not on Return or Enter. Returning early leaves the event
    // accepted, so it does not travel on to the parent.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            animateClick();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    bool event(QEvent* event) override {
        // The wash depends on underMouse(), and a plain widget is not repainted just because the
        // pointer comes or goes.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) update();
        return QAbstractButton::event(event);
    }
};

// A label that ignores the mouse, so that clicks reach the tap area beneath.
QLabel* passiveLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// The order of the tests decides: a holiday on a Saturday is red while holidays are shown and blue
// when they are not. No value means that the caller uses its ordinary text colour; an invalid date
// without a holiday ends there too, as its dayOfWeek() is 0.
std::optional<QColor> dateAccentColor(const QDate& date, const std::optional<QString>& holidayName,
                                      bool showHolidays, const JournalColors& colors) {
    const int weekday = date.dayOfWeek();
    if ((showHolidays && holidayName) || weekday == 7) return colors.accentRed;
    if (weekday == 6) return colors.accentBlue;
    return std::nullopt;
}

DateBar::DateBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dateBar"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);

    previous_ = new IconButton(AppIcon::chevronLeft, QString(), this);
    previous_->setObjectName(QStringLiteral("previousDay"));
    next_ = new IconButton(AppIcon::chevronRight, QString(), this);
    next_->setObjectName(QStringLiteral("nextDay"));
    ActiveAppearance::follow(this, [this] {
        const QColor navBackground = withAlpha(AppColorScheme::current().surfaceContainerHighest, 0.55);
        previous_->setBackground(navBackground);
        next_->setBackground(navBackground);
    });

    dateButton_ = new DateTapArea(this);
    dateButton_->setObjectName(QStringLiteral("pickDate"));
    auto* column = new QVBoxLayout(dateButton_);
    column->setContentsMargins(8, 2, 8, 2);
    column->setSpacing(0);
    // setDay finds the gap before the badge by its position in this column: stretch 0, title row
    // 1, gap 2, badge 3, stretch 4. An item added before the gap would shift that index. The
    // stretches at both ends keep the content centred vertically.
    column->addStretch();
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->addStretch();
    title_ = passiveLabel(dateButton_);
    title_->setObjectName(QStringLiteral("dateTitle"));
    setScaledFont(title_, 16, QFont::Bold);
    titleRow->addWidget(title_);
    todayPill_ = new Pill(QString(), dateButton_);
    todayPill_->setObjectName(QStringLiteral("todayPill"));
    todayPill_->setTextStyle(10, QFont::ExtraBold);
    todayPill_->setPadding(6, 1.5);
    todayPill_->setRadius(12);
    // These spacings are items of their own and stay when the pill is hidden, so title and
    // calendar icon are then 6 + 2 = 8 pixels apart.
    titleRow->addSpacing(6);
    titleRow->addWidget(todayPill_, 0, Qt::AlignVCenter);
    titleRow->addSpacing(2);
    auto* calendar = passiveLabel(dateButton_);
    // The icon is a pixmap with its colour baked in, so a new appearance needs a new pixmap, not
    // just a repaint.
    ActiveAppearance::follow(calendar, [this, calendar] {
        const AppColorScheme s = AppColorScheme::current();
        todayPill_->setColors(s.primary, withAlpha(s.primary, 0.12));
        calendar->setPixmap(appIcon(AppIcon::calendarMonth, withAlpha(s.onSurface, 0.5), 16).pixmap(16, 16));
    });
    titleRow->addWidget(calendar, 0, Qt::AlignVCenter);
    titleRow->addStretch();
    column->addLayout(titleRow);

    holiday_ = new Pill(QString(), dateButton_);
    holiday_->setObjectName(QStringLiteral("holidayBadge"));
    ActiveAppearance::follow(holiday_, [this] {
        const QColor red = JournalColors::current().accentRed;
        holiday_->setColors(red, withAlpha(red, 0.12));
    });
    // The bundled typefaces have no flag emoji: the badge paints its flag itself.
    holiday_->setLeadingDrawing(
        [](QPainter& p, const QRectF& box, const QColor& ink) {
            // The flag is scaled by the height of its box; the size given below takes its width
            // from the same height, so the box fits the flag's proportions.
            paintHolidayFlag(p, HolidayFlag::at(box.topLeft(), box.height()),
                             {.pole = ink, .cloth = Qt::white, .sun = ink, .outline = ink});
        },
        QSizeF(HolidayFlag::widthFor(kHolidayFlagHeight), kHolidayFlagHeight));
    holiday_->setTextStyle(10.5, QFont::Bold);
    holiday_->setPadding(8, 2);
    holiday_->setRadius(20);
    column->addSpacing(4);
    column->addWidget(holiday_, 0, Qt::AlignHCenter);
    column->addStretch();

    row->addWidget(previous_, 0, Qt::AlignVCenter);
    // Only the middle has a stretch factor, so it takes the width that the two buttons leave.
    row->addWidget(dateButton_, 1);
    row->addWidget(next_, 0, Qt::AlignVCenter);

    connect(previous_, &QAbstractButton::clicked, this, &DateBar::previousDay);
    connect(next_, &QAbstractButton::clicked, this, &DateBar::nextDay);
    connect(dateButton_, &QAbstractButton::clicked, this, &DateBar::pickDate);
    // next_ was created before dateButton_, so the default focus order would reach the date last;
    // this makes it follow the layout from left to right.
    setTabOrder(previous_, dateButton_);
    setTabOrder(dateButton_, next_);
    // Has to come after all children and the column exist, since setDay uses them; it gives the
    // bar its height and texts before a real day is set.
    setDay({});
    // Without an accent the date is in the appearance's on-surface colour.
    ActiveAppearance::watch(this, [this] { setDay(day_); });
}

// `day` may be day_ itself, as when the appearance changes. It is stored before anything else
// because retranslate reads only day_.
void DateBar::setDay(const Day& day) {
    day_ = day;
    const bool badge = day.holiday.has_value();
    // The spacing item before the badge (index 2 of the column) goes with it.
    auto* column = static_cast<QVBoxLayout*>(dateButton_->layout());
    // Without a badge the gap shrinks to 0, or it would push the title off centre. A spacer does
    // not tell its layout about a new size, hence the invalidate() at the end.
    if (auto* gap = column->itemAt(2)->spacerItem()) gap->changeSize(0, badge ? 4 : 0);
    holiday_->setVisible(badge);
    todayPill_->setVisible(day.isToday);
    setFixedHeight(badge ? kHeightWithHoliday : kHeight);
    const QColor color = day.accent.value_or(AppColorScheme::current().onSurface);
    // A style sheet is parsed and the title polished again on every change: only when needed.
    const QString style = QStringLiteral("color: %1; background: transparent;").arg(color.name());
    if (title_->styleSheet() != style) title_->setStyleSheet(style);
    // Starts from the title's current font so that its size and weight stay and only the letter
    // spacing changes.
    QFont f = title_->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    title_->setFont(f);
    retranslate();
    column->invalidate();
}

// Can run without setDay when only the language changes: the texts come from day_, and visibility
// and height stay as they are.
void DateBar::retranslate() {
    const AppStrings t = AppStrings::of();
    using namespace app_shortcuts;
    // The keys are in the tooltip and, for screen readers, in the name as well.
    previous_->setLabel(t.withKeys(t.previousDay(), keysText({kPreviousDay, kPreviousDayAlt})));
    next_->setLabel(t.withKeys(t.nextDay(), keysText({kNextDay, kNextDayAlt})));
    todayPill_->setText(t.today());
    todayPill_->updateGeometry();
    const QString text = t.formatDate(day_.date);
    title_->setText(text);
    const QString holiday = day_.holiday ? holidayNameIn(*day_.holiday, !t.isJapanese) : QString();
    // Without a holiday the badge keeps its old text, which does not show because setDay has
    // hidden it.
    if (day_.holiday) holiday_->setText(holiday);
    holiday_->updateGeometry();
    const QString chooseDate = t.withKeys(t.chooseDate(), keysText({kChooseDate}));
    // The button speaks for the labels inside it, so its name carries all they show: the prompt
    // with its keys, the date, then today in brackets and the holiday after a comma where they
    // apply.
    QString name = chooseDate + QStringLiteral(": ") + text;
    if (day_.isToday) name += QStringLiteral(" (") + t.today() + u')';
    if (day_.holiday) name += QStringLiteral(", ") + holiday;
    dateButton_->setAccessibleName(name);
    dateButton_->setToolTip(chooseDate);
}

void DateBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColorScheme::current().pageBackground);
    // The bottom pixel row is drawn after the background, which would otherwise cover it; in a bar
    // 50 high it lies at y = 49.
    p.fillRect(QRect(0, height() - 1, width(), 1), JournalColors::current().gridLine);
}
