/*
 * Lays a page over a window as its child and ties a PageOverlay to it. push() sets the page up,
 * shows it and covers the rest; the overlay's event filter then resizes the page with the window
 * and, on close, lifts the cover and restores the focus. The overlay is the page's child, so it is
 * deleted with it.
 */
#include "kit/page_overlay.h"

#include "kit/window_cover.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {
constexpr auto kPageProperty = "varnelOverlayPage";
}

PageOverlay::PageOverlay(QWidget* window, QWidget* page, QWidget* previousFocus)
    : QObject(page), window_(window), page_(page), previousFocus_(previousFocus) {
    window->installEventFilter(this);
    page->installEventFilter(this);
}

void PageOverlay::push(QWidget* anyWidgetInWindow, QWidget* page) {
    QWidget* window = anyWidgetInWindow->window();
    // Read first, because showing the page may move the focus.
    QWidget* previous = QApplication::focusWidget();
    page->setParent(window);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setAutoFillBackground(true);
    page->setProperty(kPageProperty, true);
    page->setGeometry(window->rect());
    new PageOverlay(window, page, previous);
    page->show();
    page->raise();
    // Everything under the page is out of reach (and out of sight) while it is open.
    WindowCover::cover(page, WindowCover::Kind::opaque);
    // Focus already inside the page is left where it is.
    if (QWidget* focused = QApplication::focusWidget(); !focused || !page->isAncestorOf(focused)) page->setFocus();
}

QWidget* PageOverlay::top(const QWidget* anyWidgetInWindow) {
    const QWidget* window = anyWidgetInWindow->window();
    QWidget* found = nullptr;
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // raise() moves a widget to the end of its parent's children, so the last match is the
        // topmost.
        if (w && w->property(kPageProperty).toBool() && w->isVisible()) found = w;
    }
    return found;
}

bool PageOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize && page_) {
        page_->setGeometry(window_->rect());
    }
    if (watched == page_ && event->type() == QEvent::Close) {
        WindowCover::uncover(page_);
        if (previousFocus_ && previousFocus_->isVisible()) previousFocus_->setFocus();
    }
    return QObject::eventFilter(watched, event);
}
