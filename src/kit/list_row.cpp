/*
 * A row is a button whose contents are child widgets in one horizontal layout: the leading widget,
 * the two text lines, then whatever addTrailing() appends. paintEvent() draws just the tint and
 * focus ring behind them, while restyle() pushes fonts and colours into the children. Anything
 * that alters the look (accent, enabled state, appearance, application font, a new leading widget)
 * therefore has to end in restyle(), since a repaint of the row alone would leave the children as
 * they were.
 */
#include "kit/list_row.h"

#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/appearance.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Draws the leading icon through the given painter. It has no colour of its own: restyle() writes
// the color field and then asks for a repaint.
class RowIcon : public QWidget {
public:
    RowIcon(ListRow::IconPainter painter, int size, QWidget* parent) : QWidget(parent), painter_(std::move(painter)) {
        setFixedSize(size, size);
        // Lets presses fall through to the row, which would otherwise miss clicks on its icon; the
        // two labels do the same.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (painter_) painter_(p, QRectF(rect()), color);
    }

private:
    ListRow::IconPainter painter_;
};

}  // namespace

ListRow::ListRow(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(8, 8, 8, 8);
    layout_->setSpacing(12);
    leading_ = new QWidget(this);
    // An empty placeholder holds the first slot, so setLeadingWidget() has something to replace
    // even the first time.
    leading_->setFixedSize(0, 0);
    layout_->addWidget(leading_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_ = new QLabel(this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_->hide();
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    layout_->addLayout(texts, 1);
    // restyle() uses leading_ and both labels, so they are created before it is registered here.
    ActiveAppearance::follow(this, [this] { restyle(); });
}

void ListRow::setLeadingIcon(IconPainter painter, int size) { setLeadingWidget(new RowIcon(std::move(painter), size, this)); }

void ListRow::setLeadingWidget(QWidget* widget) {
    // replaceWidget() hands back the old layout item, which the caller must delete. That does not
    // delete the widget inside it, hence the separate deleteLater().
    delete layout_->replaceWidget(leading_, widget);
    leading_->deleteLater();
    leading_ = widget;
    widget->setParent(this);
    // A fresh RowIcon starts with an invalid colour and gets its real one here.
    restyle();
}

void ListRow::setTitle(const QString& title) {
    title_->setText(title);
    setAccessibleName(title);
}

void ListRow::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
    setAccessibleDescription(subtitle);
}

QString ListRow::title() const { return title_->text(); }
QString ListRow::subtitle() const { return subtitle_->text(); }

void ListRow::setAccent(bool accent) {
    accent_ = accent;
    restyle();
}

void ListRow::addTrailing(QWidget* widget) {
    widget->setParent(this);
    layout_->addWidget(widget, 0, Qt::AlignVCenter);
}

// The layout's hint, raised to the minimum in each direction separately: 150 × 60 becomes 200 ×
// 60.
QSize ListRow::sizeHint() const { return layout_->sizeHint().expandedTo(QSize(200, 44)); }

void ListRow::restyle() {
    const AppColorScheme scheme = AppColorScheme::current();
    const bool on = isEnabled();
    QColor titleColor = accent_ ? scheme.primary : scheme.onSurface;
    QColor subColor = scheme.onSurfaceVariant;
    if (!on) {
        titleColor.setAlphaF(0.38);
        subColor.setAlphaF(0.38);
    }
    title_->setFont(AppFonts::font(14.5, accent_ ? QFont::DemiBold : QFont::Medium));
    // HexArgb keeps the alpha in the style sheet. A disabled title at 0.38 is written as
    // #61rrggbb; the default form of name() would drop the alpha and the greying with it.
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(titleColor.name(QColor::HexArgb)));
    subtitle_->setFont(AppFonts::font(12));
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(subColor.name(QColor::HexArgb)));
    // Another kind of leading widget, such as a check box, keeps its own colours. RowIcon has no
    // Q_OBJECT, so qobject_cast would not do here.
    if (auto* icon = dynamic_cast<RowIcon*>(leading_)) {
        QColor c = accent_ ? scheme.primary : scheme.onSurfaceVariant;
        if (!on) c.setAlphaF(0.38);
        icon->color = c;
        icon->update();
    }
}

void ListRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppColorScheme::current();
    if (isEnabled() && (hovered_ || isDown())) {
        QColor tint = scheme.onSurface;
        tint.setAlphaF(isDown() ? 0.10 : 0.05);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    if (hasFocus()) {
        p.setPen(QPen(scheme.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
}

void ListRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        restyle();
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // The labels carry fonts set explicitly by restyle(), so they are built again when the
    // application font changes.
    if (event->type() == QEvent::ApplicationFontChange) restyle();
    QAbstractButton::changeEvent(event);
}

void ListRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() emits clicked() before it returns, so the handlers run inside this call and no
        // member is touched after it.
        if (isEnabled()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ListRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ListRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
