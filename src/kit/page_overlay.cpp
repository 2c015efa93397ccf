/*
 * Puts a page or a dialog over a window and undoes that when it ends. push() and open() both note
 * the focused widget, create an overlay object owned by the page or dialog, and cover what lies
 * under it. A page then reports its end through the event filter, a dialog through its finished
 * signal. Both ways lead to closed(), which uncovers the window before it returns the focus.
 */
#include "kit/page_overlay.h"

#include "kit/window_cover.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace {
constexpr auto kPageProperty = "varnelOverlayPage";
}

PageOverlay::PageOverlay(QWidget* window, QWidget* page, QWidget* previousFocus)
    : QObject(page), window_(window), page_(page), previousFocus_(previousFocus) {
    // A page follows the window's size and ends when it closes; a dialog ends when it finishes.
    if (page->isWindow()) return;
    window->installEventFilter(this);
    page->installEventFilter(this);
}

void PageOverlay::push(QWidget* anyWidgetInWindow, QWidget* page) {
    QWidget* window = anyWidgetInWindow->window();
    // Read before the page is shown and covers the window, since both steps can move the focus.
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
    if (QWidget* focused = QApplication::focusWidget(); !focused || !page->isAncestorOf(focused)) page->setFocus();
}

void PageOverlay::open(QDialog* dialog) {
    QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    auto* overlay = new PageOverlay(window, dialog, QApplication::focusWidget());
    connect(dialog, &QDialog::finished, overlay, &PageOverlay::closed);
    dialog->open();
    // The window under the dialog is out of reach, for assistive technology too.
    WindowCover::cover(dialog, WindowCover::Kind::translucent);
}

QWidget* PageOverlay::top(const QWidget* anyWidgetInWindow) {
    const QWidget* window = anyWidgetInWindow->window();
    QWidget* found = nullptr;
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Qt keeps child widgets in stacking order and raise() moves one to the end, so the last
        // match is the topmost page.
        if (w && w->property(kPageProperty).toBool() && w->isVisible()) found = w;
    }
    return found;
}

bool PageOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize && page_) {
        page_->setGeometry(window_->rect());
    }
    if (watched == page_ && event->type() == QEvent::Close) closed();
    return QObject::eventFilter(watched, event);
}

void PageOverlay::closed() {
    if (!page_) return;
    // Uncovering comes first, because the test below refuses a widget that is hidden or covered.
    // If another overlay still lies over the old widget, the focus is not moved here.
    WindowCover::uncover(page_);
    if (previousFocus_ && previousFocus_->isVisible() && !WindowCover::isCovered(previousFocus_)) {
        previousFocus_->setFocus();
    }
}
