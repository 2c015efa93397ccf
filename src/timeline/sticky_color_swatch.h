#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

// A round colour choice, 28 units across with 3 units around it. The chosen one grows to
// 1.15 times with a ring in the primary colour, a soft shadow and a check mark that fades
// in. Clicking (or Space with focus) emits clicked().
class StickyColorSwatch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kDiameter = 28;
    static constexpr int kSpace = 3;
    static constexpr int kScaleMs = 160;
    static constexpr int kCheckMs = 140;

    StickyColorSwatch(const QString& hex, const QString& name, QWidget* parent = nullptr);

    QString hex() const { return hex_; }
    bool isChosen() const { return chosen_; }
    void setChosen(bool chosen);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString hex_;
    bool chosen_ = false;
    QVariantAnimation scale_;
    QVariantAnimation check_;
};
