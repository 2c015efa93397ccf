#pragma once

#include "models/notebook_profile.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

// The day page's sections in their order, each with a check box (shown or not), its title, a
// drag handle and move buttons. Dragging a row by its handle, the buttons, or Alt+Up / Alt+Down
// on a focused row ask for a move; the owner decides and calls setSections() again.
class SectionOrderList : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 44;

    explicit SectionOrderList(QWidget* parent = nullptr);

    void setSections(const QList<DaySectionType>& order, const QList<DaySectionType>& shown);
    QList<DaySectionType> order() const { return order_; }

    // The index a row dragged to local y lands on, for `count` rows of kRowHeight.
    static int dropIndex(qreal y, int count);

Q_SIGNALS:
    void toggled(DaySectionType section, bool shown);
    void moveRequested(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    QVBoxLayout* layout_;
    QList<DaySectionType> order_;
    QList<DaySectionType> shown_;
    int dragFrom_ = -1;
};
