#pragma once

#include <QWidget>

// The hour labels left of the timeline, 00:00 to 24:00, each level with its hour line. The
// widget reaches 6 units above the canvas and 12 below it, so that the first and last
// labels are not cut; its owner places it so.
class TimeLabels : public QWidget {
    Q_OBJECT

public:
    static constexpr int kOverhangTop = 6;
    static constexpr int kOverhangBottom = 12;

    explicit TimeLabels(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
