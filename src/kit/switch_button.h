#pragma once

// An on/off switch: a rounded track with a sliding thumb (primary when on, outlined when
// off). A checkable button: toggled(bool) reports changes; Space and Enter flip it.
//
//     auto* holidays = new SwitchButton(this);
//     holidays->setAccessibleName(strings.showHolidays());   // the label beside it
//     holidays->setChecked(state.showJapaneseHolidays);
//     connect(holidays, &SwitchButton::toggled, this, &SettingsScreen::setShowHolidays);

#include <QAbstractButton>
#include <QVariantAnimation>

class SwitchButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 52;
    static constexpr int kHeight = 32;

    explicit SwitchButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the thumb is, 0 (off) to 1 (on); moves over 150 ms after a change.
    qreal thumbPosition() const { return position_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void animateTo(bool on);

    qreal position_ = 0;
    QVariantAnimation slide_;
};
