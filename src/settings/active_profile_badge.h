#pragma once

#include "models/notebook_profile.h"

#include <QWidget>

// "Target: <notebook>": which notebook the data tools act on. A 10 × 13 swatch of the
// notebook's colour, the label (cut with an ellipsis) in the outline colour, and a phone mark
// for a notebook kept on this device.
class ActiveProfileBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 260;

    explicit ActiveProfileBadge(QWidget* parent = nullptr);

    void setNotebook(const NotebookProfile& notebook);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NotebookProfile notebook_;
};
