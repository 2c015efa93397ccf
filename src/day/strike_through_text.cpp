/*
 * Draws a text in at most two lines, with a line struck through it as it becomes done, a tint
 * behind search hits and a focus frame, and describes it to screen readers. setDone() starts two
 * animations whose steps write line_ and opacity_ and ask for a repaint; paintEvent() only reads
 * them. Sizes and painting share the line breaks that linesFor() keeps for each width. These
 * depend on text and font, so forgetLayout() has to follow a change of either.
 */
#include "day/strike_through_text.h"

#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {

// Layout, measuring and painting all take the font from here, so the breaks fit what is drawn.
QFont textFont() { return AppFonts::font(StrikeThroughText::kFontSize); }

// The text laid out in at most two lines, the second cut with an ellipsis.
QStringList twoLines(const QString& text, qreal width) {
    QStringList lines;
    // Without a width there is nothing to break against, so the whole text is one line. Every way
    // out returns at least one entry, so even an empty text takes the height of a line.
    if (width <= 0) return {text};
    const QFont font = textFont();
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return {QString()};
    }
    first.setLineWidth(width);
    // The first line knows where it ends only once its width is set, so that has to happen before
    // the second is created.
    QTextLine second = layout.createLine();
    if (second.isValid()) second.setLineWidth(width);
    layout.endLayout();
    lines << text.mid(first.textStart(), first.textLength()).trimmed();
    if (second.isValid()) {
        // Takes all the remaining text, not just what fits on the second line: elidedText() adds
        // the ellipsis only when it is given something wider than the width. simplified() turns
        // line breaks in it into spaces.
        const QString rest = text.mid(second.textStart()).simplified();
        lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

// Screen readers meet the text as a label with the whole text as its name (the widget shows
// at most two lines), offering the widget's shown and enabled actions by their texts.
class StrikeThroughTextAccessible : public QAccessibleWidget {
public:
    explicit StrikeThroughTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QStringList actionNames() const override {
        QStringList names;
        for (const QAction* action : offered()) names << action->text();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        for (QAction* action : offered()) {
            // Actions are told apart by their text alone; of two with the same text the first one
            // runs.
            if (action->text() == name) return action->trigger();
        }
        QAccessibleWidget::doAction(name);
    }
    QString localizedActionName(const QString& name) const override {
        // An offered action's name is already the text the user sees, so it passes unchanged.
        return isOffered(name) ? name : QAccessibleWidget::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        return isOffered(name) ? name : QAccessibleWidget::localizedActionDescription(name);
    }

private:
    // Worked out anew on each call, so an action hidden or disabled in the meantime drops out. One
    // without text would have no name to be called by.
    QList<QAction*> offered() const {
        QList<QAction*> actions;
        for (QAction* action : widget()->actions()) {
            if (action->isVisible() && action->isEnabled() && !action->text().isEmpty()) actions << action;
        }
        return actions;
    }
    bool isOffered(const QString& name) const {
        for (const QAction* action : offered()) {
            if (action->text() == name) return true;
        }
        return false;
    }
};

QAccessibleInterface* strikeThroughTextAccessible(const QString& className, QObject* object) {
    // Qt asks a factory about objects of other classes too; null leaves those to others. The
    // widget check is what makes the cast below valid.
    if (className != QLatin1String("StrikeThroughText") || !object || !object->isWidgetType()) return nullptr;
    return new StrikeThroughTextAccessible(static_cast<QWidget*>(object));
}

}  // namespace

StrikeThroughText::StrikeThroughText(QWidget* parent) : QWidget(parent) {
    // The initialiser of a local static runs once, so the factory is installed with the first
    // widget and not again with later ones.
    [[maybe_unused]] static const bool accessible = [] {
        QAccessible::installFactory(strikeThroughTextAccessible);
        return true;
    }();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lineAnimation_.setDuration(320);
    lineAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    fadeAnimation_.setDuration(260);
    connect(&lineAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        line_ = v.toDouble();
        update();
    });
    connect(&fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
    // The last step of an animation lands a rounding error away from its end (0.92 - 0.5 is
    // not 0.42 in binary); at rest the values are exactly the ends.
    connect(&lineAnimation_, &QVariantAnimation::finished, this, [this] {
        line_ = lineAnimation_.endValue().toDouble();
        update();
    });
    connect(&fadeAnimation_, &QVariantAnimation::finished, this, [this] {
        opacity_ = fadeAnimation_.endValue().toDouble();
        update();
    });
}

void StrikeThroughText::setText(const QString& text) {
    text_ = text;
    // Dropped before updateGeometry(), so that sizes asked for from now on come from the new text.
    forgetLayout();
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StrikeThroughText::setDone(bool done) {
    // True whenever the widget rests undone and without a line, which includes a first
    // setDone(false). That call changes no state but still has to bring the opacity to 0.92, so it
    // must not return early.
    const bool first = lineAnimation_.state() == QAbstractAnimation::Stopped && line_ == 0 && !done_;
    if (done == done_ && !first) return;
    done_ = done;
    lineAnimation_.stop();
    // Starting from the value now shown avoids a jump when the state turns back halfway: undone at
    // line_ = 0.6 runs from 0.6 to 0.
    lineAnimation_.setStartValue(line_);
    lineAnimation_.setEndValue(done ? 1.0 : 0.0);
    lineAnimation_.start();
    fadeAnimation_.stop();
    fadeAnimation_.setStartValue(opacity_);
    fadeAnimation_.setEndValue(done ? 0.42 : 0.92);
    fadeAnimation_.start();
}

void StrikeThroughText::setMarked(const QString& needle) {
    // A needle of spaces alone becomes empty, which means no marks.
    marked_ = needle.trimmed();
    update();
}

void StrikeThroughText::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize StrikeThroughText::sizeHint() const {
    const QFontMetricsF fm(textFont());
    // The width the whole text would need on a single line, and the height of that one line.
    return QSize(qCeil(fm.horizontalAdvance(text_)), qCeil(fm.lineSpacing()));
}

QSize StrikeThroughText::minimumSizeHint() const { return QSize(40, qCeil(lineSpacing())); }

// Rounded up so that the last line is not cut: two lines of 19.2 make 38.4 and give 39.
int StrikeThroughText::heightForWidth(int width) const { return qCeil(linesFor(width).size() * lineSpacing()); }

QStringList StrikeThroughText::linesFor(int width) const {
    auto found = lines_.constFind(width);
    if (found == lines_.cend()) found = lines_.insert(width, twoLines(text_, width));
    return *found;
}

qreal StrikeThroughText::lineSpacing() const {
    // A negative value means not measured yet; forgetLayout() sets it back to that.
    if (lineSpacing_ < 0) lineSpacing_ = QFontMetricsF(textFont()).lineSpacing();
    return lineSpacing_;
}

void StrikeThroughText::forgetLayout() {
    lines_.clear();
    lineSpacing_ = -1;
}

QRectF StrikeThroughText::textBlock(int width) const {
    const QFontMetricsF fm(textFont());
    const QStringList lines = linesFor(width);
    qreal w = 0;
    for (const QString& line : lines) w = qMax(w, fm.horizontalAdvance(line));
    const qreal h = lines.size() * fm.lineSpacing();
    // As wide as the widest line and centred in height: two lines of 18 in a widget 40 high start
    // at 2.
    return QRectF(0, (height() - h) / 2, qMin(qreal(width), w), h);
}

void StrikeThroughText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = textFont();
    const QFontMetricsF fm(font);
    const QStringList lines = linesFor(width());
    const QRectF block = textBlock(width());
    QColor ink = color_.value_or(AppColorScheme::current().onSurface);
    ink.setAlphaF(float(opacity_));
    p.setFont(font);
    p.setPen(ink);
    qreal y = block.top();
    for (const QString& line : lines) {
        // The check for an empty needle also keeps the loop below finite: an empty needle is found
        // everywhere and would never move the search on.
        if (!marked_.isEmpty()) {
            // A search's hit: its words on the tint the search cards use.
            const AppColorScheme scheme = AppColorScheme::current();
            for (qsizetype at = line.indexOf(marked_, 0, Qt::CaseInsensitive); at >= 0;
                 at = line.indexOf(marked_, at + marked_.size(), Qt::CaseInsensitive)) {
                // Measured from the start of the line, because the text is drawn from x = 0. The
                // search goes on behind each hit, so "ana" marks "Banana" once, at 1.
                const qreal left = fm.horizontalAdvance(line.left(at));
                const qreal width = fm.horizontalAdvance(line.mid(at, marked_.size()));
                p.fillRect(QRectF(left, y, width, fm.lineSpacing()), scheme.primaryContainer);
            }
        }
        // Drawn after the tint, which would otherwise cover it. The point given is the baseline,
        // hence the ascent.
        p.drawText(QPointF(0, y + fm.ascent()), line);
        y += fm.lineSpacing();
    }
    if (line_ > 0) {
        QColor bar = color_.value_or(AppColorScheme::current().onSurface);
        bar.setAlphaF(0.55f);
        const qreal thickness = 1.3;
        // The bar grows from the left with line_: at 0.5 a block 120 wide has a bar of 60. Its
        // alpha is fixed and does not follow opacity_.
        p.fillRect(QRectF(block.left(), block.center().y() - thickness / 2, block.width() * line_, thickness), bar);
    }
    if (hasFocus()) {
        // The keyboard's place: a dotted frame round the text, like the row's other stops.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(AppColorScheme::current().primary, 1.5, Qt::DotLine));
        // Moved in by half the pen's width, so the whole stroke stays inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

bool StrikeThroughText::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationFontChange) {
        // The kept breaks and line height were measured with the old font.
        forgetLayout();
        updateGeometry();
    }
    return QWidget::event(event);
}
