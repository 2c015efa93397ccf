#pragma once

// A modal bottom sheet: a panel that rises from the bottom of the window over a dimmed
// backdrop, with a drag handle. It closes with a result (done) or with nothing: a click on
// the backdrop, Esc, or dragging the panel down. Tab stays inside the sheet while it is open.
//
//     auto* sheet = new BottomSheet(this);            // any widget of the window
//     sheet->setContent(new NotebookList(...));       // the sheet owns the content
//     connect(list, &NotebookList::chosen, sheet, [sheet](QString id) { sheet->done(id); });
//     connect(sheet, &BottomSheet::finished, this, [sheet] { if (sheet->result()) ...; });
//     sheet->open();                                  // returns at once
//
// Or wait for it: `std::optional<QVariant> r = co_await sheet->show();` in a coroutine, or
// `sheet->exec()` (a local event loop; avoid it in code that tests drive). The sheet deletes
// itself after finished(). Only one sheet is open per window; openSheet() finds it.
//
// The panel is as high as its content wants, at most a fraction of the window's height;
// content taller than that scrolls inside the panel, which always stays whole in the window.

#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QPainterPath;
class QScrollArea;
class QVBoxLayout;

class BottomSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRiseMs = 220;
    static constexpr int kDefaultMaxWidth = 640;
    static constexpr int kHandleArea = 22;  // 10 above the handle, 4 the handle, 8 below

    // The panel's place in a window of that size, for content that wants `contentHeight`:
    // centred, at most `maxWidth` wide (0: the full width), at most `maxHeightFraction` of
    // the window's height, its bottom on the window's bottom edge, moved down by `offset`
    // while it rises or is dragged.
    static QRect panelRect(QSize window, int maxWidth, qreal maxHeightFraction, int contentHeight, qreal offset = 0);
    // The panel's outline for its size: rounded top corners, square bottom corners.
    static QPainterPath panelShape(QSizeF size, qreal radius);

    explicit BottomSheet(QWidget* anyWidgetInWindow);
    ~BottomSheet() override;

    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    void setMaxPanelWidth(int width);               // 0: the full window width
    void setMaxHeightFraction(qreal fraction);      // of the window height; default 0.9
    void setPanelColor(const QColor& color);        // default: the page background
    void setPanelRadius(qreal radius);              // top corners; default 20

    void open();
    void done(const QVariant& result);
    void dismiss();
    QCoro::Task<std::optional<QVariant>> show();
    std::optional<QVariant> exec();

    bool isOpen() const { return open_; }
    // The panel is still sliding in (or back after a drag).
    bool isSliding() const { return slide_.state() == QAbstractAnimation::Running; }
    std::optional<QVariant> result() const { return result_; }
    // The panel's place in the window (for tests and for the drag).
    QRect panelGeometry() const;
    QWidget* panel() const { return panel_; }
    // What holds the content: it scrolls when the content is taller than the panel.
    QScrollArea* scrollArea() const { return scroll_; }

    // The sheet open in the window of that widget, if any.
    static BottomSheet* openSheet(const QWidget* anyWidgetInWindow);

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layoutPanel();
    void finish(std::optional<QVariant> result);
    QList<QWidget*> focusChain() const;

    QPointer<QWidget> window_;
    QPointer<QWidget> returnFocus_;  // where the focus was before the sheet took it
    QWidget* panel_;
    QVBoxLayout* panelLayout_;
    QScrollArea* scroll_;
    QMetaObject::Connection focusWatch_;
    QWidget* content_ = nullptr;
    int maxWidth_ = kDefaultMaxWidth;
    qreal maxHeightFraction_ = 0.9;
    std::optional<QColor> panelColor_;  // none: the page background of the active appearance
    qreal radius_ = 20;
    qreal offset_ = 0;  // how far the panel sits below its place (rise and drag)
    bool open_ = false;
    bool finished_ = false;
    std::optional<QVariant> result_;
    std::optional<int> dragStartY_;
    QVariantAnimation slide_;
};
