#pragma once

// What lies under a page or a sheet laid over a window is out of reach until it goes: the
// keyboard cannot walk into it, its shortcuts do not fire, and the accessibility tree of the
// window holds only what is on top. An opaque overlay (a full page) also hides what it
// covers; a translucent one (a sheet over a dimmed page, a modal dialog) leaves it in view.
//
//     WindowCover::cover(page, WindowCover::Kind::opaque);   // the page is a child of the window
//     ...
//     WindowCover::uncover(page);                            // also when it is destroyed
//
// Overlays stack: the newest is on top and everything else of the window, earlier overlays
// included, lies under it. Widgets raised above the top overlay after it came (a message
// bar) stay in reach.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QShortcut;
class QWidget;

class WindowCover : public QObject {
    Q_OBJECT

public:
    enum class Kind { opaque, translucent };

    // Lays `overlay` over the rest of its parent window: a direct child of the window, or a
    // dialog window whose parent is in it.
    static void cover(QWidget* overlay, Kind kind);
    static void uncover(QWidget* overlay);
    // True when `widget` lies under an overlay of its window.
    static bool isCovered(const QWidget* widget);

private:
    struct Layer {
        QPointer<QWidget> overlay;
        Kind kind;
    };

    explicit WindowCover(QWidget* window);
    static WindowCover* of(QWidget* window, bool create);
    void apply();

    QPointer<QWidget> window_;
    QList<Layer> layers_;
    QList<QPointer<QWidget>> hidden_;       // hidden by the cover, shown again when it goes
    QList<QPointer<QShortcut>> silenced_;   // disabled by the cover
    QList<QPointer<QWidget>> marked_;       // left out of the accessibility tree
};
