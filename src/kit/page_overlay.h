#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Shows a full page on top of a window's content, as a navigation push: the page covers the
// whole window, follows its size, takes the focus, and goes away (deleted) when it closes.
// What it covers is out of reach meanwhile (WindowCover). Closing it gives the focus back to
// the widget that had it before.
//
//     auto* page = new SettingsScreen(scope);
//     PageOverlay::push(this, page);
//     ...
//     page->close();   // back
class PageOverlay : public QObject {
    Q_OBJECT

public:
    static void push(QWidget* anyWidgetInWindow, QWidget* page);
    // The topmost page pushed on that widget's window, if any.
    static QWidget* top(const QWidget* anyWidgetInWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageOverlay(QWidget* window, QWidget* page, QWidget* previousFocus);

    QPointer<QWidget> window_;
    QPointer<QWidget> page_;
    QPointer<QWidget> previousFocus_;
};
