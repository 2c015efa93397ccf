#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// Lays what the user opens over a window's content: a full page, as a navigation push (the
// page covers the whole window, follows its size, takes the focus, and goes away, deleted,
// when it closes), or a dialog window such as a print preview (the window stays in view
// under it). What lies under is out of reach meanwhile (WindowCover). Closing the page or
// finishing the dialog gives the focus back to the widget that had it before.
//
//     auto* page = new SettingsScreen(scope);
//     PageOverlay::push(this, page);
//     ...
//     page->close();   // back
//
//     PageOverlay::open(preview);   // a dialog whose parent is in the window; opens it
class PageOverlay : public QObject {
    Q_OBJECT

public:
    static void push(QWidget* anyWidgetInWindow, QWidget* page);
    // Opens the dialog (without waiting for it) over the window of its parent.
    static void open(QDialog* dialog);
    // The topmost page pushed on that widget's window, if any.
    static QWidget* top(const QWidget* anyWidgetInWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageOverlay(QWidget* window, QWidget* page, QWidget* previousFocus);
    // The page or dialog has gone: the window is in reach again and the focus goes back.
    void closed();

    QPointer<QWidget> window_;
    QPointer<QWidget> page_;
    QPointer<QWidget> previousFocus_;
};
