/*
 * Keeps the parts of a window that lie under an overlay out of reach. Each window has at most one
 * cover object made through of(), holding a stack of overlays. cover() and uncover() edit that
 * stack, then apply() works out the whole state anew and undoes or adds only the differences.
 * Covered children carry a property, which isCovered() and the accessible view of the window read;
 * their shortcuts are disabled, and those beneath an opaque overlay are hidden.
 */
#include "kit/window_cover.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

namespace {

constexpr auto kCoverName = "varnelWindowCover";
constexpr auto kCoveredProperty = "varnelCovered";

// A window as assistive technology sees it: its children without those lying under an
// overlay.
class CoveredWindowAccessible : public QAccessibleWidget {
public:
    explicit CoveredWindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return int(reachable().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> children = reachable();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(reachable().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    // Count, child and index all come from this list, so they stay consistent. It is rebuilt on
    // each call and follows the property without being told.
    QList<QAccessibleInterface*> reachable() const {
        QList<QAccessibleInterface*> out;
        for (QObject* object : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(object);
            if (!w || w->isWindow() || w->property(kCoveredProperty).toBool()) continue;
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w)) out.append(iface);
        }
        return out;
    }
};

// Windows of the application (the main window and plain widget windows; dialogs keep Qt's
// own view of themselves).
QAccessibleInterface* coveredWindowFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow() || qobject_cast<QDialog*>(widget)) return nullptr;
    // Main windows match with their subclasses, while a plain widget must report exactly QWidget's
    // meta-object. Other window classes are left to other factories.
    if (!qobject_cast<QMainWindow*>(widget) && widget->metaObject() != &QWidget::staticMetaObject) return nullptr;
    return new CoveredWindowAccessible(widget);
}

void installFactory() { QAccessible::installFactory(coveredWindowFactory); }

}  // namespace

// Before any window's accessible interface is made.
Q_COREAPP_STARTUP_FUNCTION(installFactory)

WindowCover::WindowCover(QWidget* window) : QObject(window), window_(window) { setObjectName(kCoverName); }

// The cover is a direct child of its window, so it is found by name and destroyed with the window.
// Without create, null means that nothing was ever covered there.
WindowCover* WindowCover::of(QWidget* window, bool create) {
    if (!window) return nullptr;
    auto* cover = window->findChild<WindowCover*>(QString::fromLatin1(kCoverName), Qt::FindDirectChildrenOnly);
    if (!cover && create) cover = new WindowCover(window);
    return cover;
}

void WindowCover::cover(QWidget* overlay, Kind kind) {
    QWidget* parent = overlay->parentWidget();
    WindowCover* cover = of(parent ? parent->window() : nullptr, true);
    if (!cover) return;
    // Covering with the same overlay again moves it to the top of the stack with its new kind,
    // instead of listing it twice.
    cover->layers_.removeIf([&](const Layer& l) { return !l.overlay || l.overlay == overlay; });
    cover->layers_.append({overlay, kind});
    // An overlay destroyed without being taken away (with its window, say): the rest follows
    // once the destruction is over; the window's own end takes the cover with it.
    connect(overlay, &QObject::destroyed, cover, [cover] {
        QMetaObject::invokeMethod(cover, &WindowCover::apply, Qt::QueuedConnection);
    });
    cover->apply();
}

// Call this while the overlay still has its parent, since the window and its cover are found
// through it.
void WindowCover::uncover(QWidget* overlay) {
    QWidget* parent = overlay->parentWidget();
    WindowCover* cover = of(parent ? parent->window() : nullptr, false);
    if (!cover) return;
    cover->layers_.removeIf([&](const Layer& l) { return !l.overlay || l.overlay == overlay; });
    disconnect(overlay, &QObject::destroyed, cover, nullptr);
    cover->apply();
}

// Only direct children of a window are marked, so the walk up the parents answers for widgets
// nested deeper. The window itself and null count as not covered.
bool WindowCover::isCovered(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->property(kCoveredProperty).toBool()) return true;
    }
    return false;
}

void WindowCover::apply() {
    if (!window_) return;
    layers_.removeIf([](const Layer& l) { return !l.overlay; });
    QWidget* top = layers_.isEmpty() ? nullptr : layers_.last().overlay.data();
    const QObjectList children = window_->children();
    // The order of children() is the stacking order, later ones lying above. An overlay that is a
    // window of its own lies above all children, hence the full size as index.
    const qsizetype topIndex = top && !top->isWindow() ? children.indexOf(top) : children.size();

    QSet<QWidget*> covered;
    QSet<QWidget*> hide;
    for (qsizetype i = 0; top && i < children.size(); ++i) {
        auto* w = qobject_cast<QWidget*>(children.at(i));
        if (!w || w == top || w->isWindow()) continue;
        // Lower overlays count as covered wherever they stand in the child order, because only the
        // last layer may be reached.
        const bool isLayer = std::any_of(layers_.cbegin(), layers_.cend(), [&](const Layer& l) { return l.overlay == w; });
        if (i > topIndex && !isLayer) continue;  // raised above the top overlay since
        covered.insert(w);
        // Hidden when an opaque overlay lies above it.
        for (const Layer& l : layers_) {
            // With children page, A, B and layers A (opaque) and B (not opaque), page and A are
            // both covered, but only page is hidden.
            if (l.kind != Kind::opaque || l.overlay == w || l.overlay->isWindow()) continue;
            if (children.indexOf(l.overlay.data()) > i) hide.insert(w);
        }
    }

    // What is no longer covered comes back first.
    for (const auto& w : std::as_const(hidden_)) {
        // Only widgets hidden by this object are in the list, so one that was hidden for other
        // reasons is not shown.
        if (w && !hide.contains(w.data())) w->show();
    }
    hidden_.removeIf([&](const QPointer<QWidget>& w) { return !w || !hide.contains(w.data()); });
    for (const auto& s : std::as_const(silenced_)) {
        if (!s) continue;
        const QWidget* owner = qobject_cast<QWidget*>(s->parent());
        bool still = false;
        // A shortcut stays silenced while its parent widget is a covered child or sits inside one.
        for (QWidget* c : covered) still = still || (owner && (owner == c || c->isAncestorOf(owner)));
        if (!still) s->setEnabled(true);
    }
    // Being enabled is the sign that an entry is done with, so this has to run after the loop
    // above and before shortcuts are silenced below.
    silenced_.removeIf([](const QPointer<QShortcut>& s) { return !s || s->isEnabled(); });
    for (const auto& w : std::as_const(marked_)) {
        if (w && !covered.contains(w.data())) w->setProperty(kCoveredProperty, false);
    }
    marked_.removeIf([&](const QPointer<QWidget>& w) { return !w || !covered.contains(w.data()); });

    for (QWidget* w : covered) {
        if (!w->property(kCoveredProperty).toBool()) {
            w->setProperty(kCoveredProperty, true);
            marked_.append(w);
        }
        QList<QShortcut*> shortcuts = w->findChildren<QShortcut*>();
        for (QShortcut* s : shortcuts) {
            // Shortcuts already disabled are not recorded, so uncovering does not switch on what
            // other code had switched off.
            if (!s->isEnabled()) continue;
            s->setEnabled(false);
            silenced_.append(s);
        }
        // The visibility check keeps widgets that were hidden before out of hidden_, and prevents
        // a second entry when apply() runs again.
        if (hide.contains(w) && w->isVisible()) {
            w->hide();
            hidden_.append(w);
        }
    }
    // Assistive technology hears that the window's children changed.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(window_.data(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}
