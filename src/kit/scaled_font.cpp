/*
 * Attaches one keeper object to a widget, which sets the widget's font and sets it again on each
 * application font change.
 */
#include "kit/scaled_font.h"

#include "l10n/app_fonts.h"

#include <QEvent>
#include <QWidget>

namespace {

// Lives as a child of the widget it watches, so it goes with it.
class ScaledFontKeeper : public QObject {
public:
    ScaledFontKeeper(QWidget* widget, qreal size, QFont::Weight weight)
        : QObject(widget), widget_(widget), size_(size), weight_(weight) {
        setObjectName(QStringLiteral("scaledFontKeeper"));
        widget->installEventFilter(this);
    }
    void set(qreal size, QFont::Weight weight) {
        size_ = size;
        weight_ = weight;
        // The constructor does not apply the font, so a new keeper takes effect through this call.
        apply();
    }
    void apply() { widget_->setFont(AppFonts::font(size_, weight_)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::ApplicationFontChange) apply();
        // The event is only observed; the widget must still receive it.
        return false;
    }

private:
    QWidget* widget_;
    qreal size_;
    QFont::Weight weight_;
};

}  // namespace

void setScaledFont(QWidget* widget, qreal logicalSize, QFont::Weight weight) {
    // The name identifies the keeper, so no other direct child may use it. Searching direct
    // children only avoids picking up the keeper of a nested widget.
    auto* keeper = static_cast<ScaledFontKeeper*>(
        widget->findChild<QObject*>(QStringLiteral("scaledFontKeeper"), Qt::FindDirectChildrenOnly));
    if (!keeper) keeper = new ScaledFontKeeper(widget, logicalSize, weight);
    keeper->set(logicalSize, weight);
}
