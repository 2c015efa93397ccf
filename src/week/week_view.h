#pragma once

#include <QList>
#include <QWidget>

class IconButton;
class ProviderScope;
class QLabel;
class QScrollArea;
class WeekDayHeader;
class WeekGrid;

// The week view of the active notebook: the week's range between a previous and a next
// week button, seven day heads side by side, and below them the days' cards on one hour
// scale. It shows the week controller's pages; a dragged card is moved through it. Opening
// a day or a card is left to the screen holding the view.
class WeekView : public QWidget {
    Q_OBJECT

public:
    explicit WeekView(ProviderScope& scope, QWidget* parent = nullptr);

    WeekGrid* grid() const { return grid_; }
    const QList<WeekDayHeader*>& headers() const { return headers_; }
    QLabel* rangeLabel() const { return range_; }
    IconButton* previousButton() const { return previous_; }
    IconButton* nextButton() const { return next_; }
    QScrollArea* scrollArea() const { return scroll_; }

Q_SIGNALS:
    void dayOpenRequested(const QString& dayKey);
    void cardOpenRequested(const QString& dayKey, const QString& id);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void retranslate();

    ProviderScope& scope_;
    IconButton* previous_;
    IconButton* next_;
    QLabel* range_;
    QList<WeekDayHeader*> headers_;
    QWidget* headerRow_;
    QScrollArea* scroll_;
    WeekGrid* grid_;
    bool scrolledOnce_ = false;
};
