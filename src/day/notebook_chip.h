#pragma once

// The notebook chip of the day screen's header: the notebook's colour swatch, its label, a
// phone mark for a notebook kept on this device, and a drop-down arrow. A button: a click,
// Space or Enter opens the notebook switcher.
//
//     auto* chip = new NotebookChip(this);
//     chip->setNotebook(settings.state().activeProfile());
//     connect(chip, &QAbstractButton::clicked, this, &DayScreen::showNotebookSwitcher);

#include "models/notebook_profile.h"

#include <QAbstractButton>

class NotebookChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kMaxLabelWidth = 360;

    explicit NotebookChip(QWidget* parent = nullptr);

    void setNotebook(const NotebookProfile& notebook);
    // The accessible name says what a click does; set it again when the language changes.
    void setActionLabel(const QString& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString elidedLabel() const;
    void updateAccessibleName();

    NotebookProfile notebook_;
    QString actionLabel_;
};
