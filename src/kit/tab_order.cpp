/*
 * Walks the widget tree depth first, layouts before remaining children, and collects the widgets
 * that accept Tab. The finished list is then chained pair by pair.
 */
#include "kit/tab_order.h"

#include <QLayout>
#include <QSet>
#include <QWidget>

namespace {

struct Walk {
    QList<QWidget*> order;
    QSet<const QWidget*> seen;

    void widget(QWidget* w) {
        // A widget reached through a layout turns up again among its parent's children; the set
        // keeps its first place. Windows are left out, having a Tab chain of their own.
        if (!w || w->isWindow() || seen.contains(w)) return;
        seen.insert(w);
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) order.append(w);
        if (w->layout()) layout(w->layout());
        for (QObject* child : w->children()) {
            if (child->isWidgetType()) widget(static_cast<QWidget*>(child));
        }
    }

    void layout(QLayout* l) {
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem* item = l->itemAt(i);
            if (QWidget* w = item->widget()) widget(w);
            else if (QLayout* inner = item->layout()) layout(inner);
        }
    }
};

}  // namespace

void orderTabsAsLaidOut(QWidget* root) {
    Walk walk;
    walk.seen.insert(root);
    if (root->layout()) walk.layout(root->layout());
    for (QObject* child : root->children()) {
        if (child->isWidgetType()) walk.widget(static_cast<QWidget*>(child));
    }
    // A, B, C gives the pairs (A, B) and (B, C); with fewer than two widgets nothing is set.
    for (int i = 1; i < walk.order.size(); ++i) QWidget::setTabOrder(walk.order[i - 1], walk.order[i]);
}
