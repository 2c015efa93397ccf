#pragma once

// A segmented choice: two to five joined buttons of which exactly one is selected.
//
//     auto* size = new SegmentedChoice(this);
//     size->addOption(QVariant::fromValue(FontSizeScale::small), strings.fontSmall());
//     size->addOption(QVariant::fromValue(FontSizeScale::medium), strings.fontMedium());
//     size->setCurrentValue(QVariant::fromValue(state.fontSizeScale));
//     connect(size, &SegmentedChoice::valueChanged, this, [](const QVariant& v) { ... });
//
// valueChanged() reports choices of the user only (click, or arrow keys then Space);
// setCurrentValue() is silent. Segments are buttons, so screen readers see each one.

#include <QIcon>
#include <QList>
#include <QVariant>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;

class SegmentedChoice : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedChoice(QWidget* parent = nullptr);

    int addOption(const QVariant& value, const QString& label);
    void setOptionLabel(int index, const QString& label);
    // The option's icon, shown while it is not selected (the selected one shows a check mark).
    void setOptionIcon(int index, const QIcon& icon);
    int count() const { return int(values_.size()); }
    QPushButton* segment(int index) const;

    // Selects the option with that value; -1 / no selection when none has it.
    void setCurrentValue(const QVariant& value);
    QVariant currentValue() const;
    int currentIndex() const;

Q_SIGNALS:
    void valueChanged(const QVariant& value);

private:
    void restyle();

    QHBoxLayout* layout_;
    QButtonGroup* group_;
    QList<QVariant> values_;
    QList<QIcon> icons_;
};
