/*
 * Joins checkable buttons into one exclusive choice. An option's index is at once its button's id
 * in the group and its position in the value and icon lists, so the three must grow together. A
 * click and setCurrentValue() both end in restyle(), which marks each button's place in the row
 * and swaps its icon; only the click also emits valueChanged(). The style sheet set in the
 * constructor picks the rounded corners from that mark.
 */
#include "kit/segmented_choice.h"

#include "kit/app_icon.h"
#include "l10n/app_color_scheme.h"
#include "l10n/appearance.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

namespace {

QString css(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

SegmentedChoice::SegmentedChoice(QWidget* parent) : QWidget(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    // idClicked comes from clicks and not from setChecked(), which keeps setCurrentValue() silent.
    // A click on the segment already selected is reported too, with the same value.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        restyle();
        Q_EMIT valueChanged(values_.value(id));
    });
    ActiveAppearance::follow(this, [this] {
        const AppColorScheme s = AppColorScheme::current();
        setStyleSheet(QStringLiteral(R"(
QPushButton[segment] { background-color: transparent; color: %1; border: 1px solid %2;
    border-radius: 0px; padding: 6px 14px; min-height: 26px; }
QPushButton[segment]:hover { background-color: %5; }
QPushButton[segment]:checked { background-color: %3; color: %4; }
QPushButton[segment]:focus { border: 2px solid %6; }
QPushButton[segment="first"] { border-top-left-radius: 20px; border-bottom-left-radius: 20px; }
QPushButton[segment="last"] { border-top-right-radius: 20px; border-bottom-right-radius: 20px; }
QPushButton[segment="only"] { border-radius: 20px; }
)")
                          .arg(css(s.onSurface), css(s.outline), css(s.secondaryContainer), css(s.onSecondaryContainer),
                               QStringLiteral("rgba(%1,%2,%3,10)").arg(s.onSurface.red()).arg(s.onSurface.green()).arg(s.onSurface.blue()), css(s.primary)));
    });
}

int SegmentedChoice::addOption(const QVariant& value, const QString& label) {
    auto* button = new QPushButton(label, this);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Taken before the append, so the first option gets 0. Passing the id explicitly matters, as
    // the group would otherwise hand out negative ones that match no list position.
    const int id = int(values_.size());
    values_.append(value);
    icons_.append(QIcon());
    group_->addButton(button, id);
    layout_->addWidget(button);
    // Runs once the button is in the group, because restyle() looks up a button for each value.
    // Earlier buttons change as well: a third option turns the second from "last" into "middle".
    restyle();
    return id;
}

void SegmentedChoice::setOptionLabel(int index, const QString& label) {
    if (QPushButton* b = segment(index)) b->setText(label);
}

void SegmentedChoice::setOptionIcon(int index, const QIcon& icon) {
    if (index < 0 || index >= icons_.size()) return;
    icons_[index] = icon;
    restyle();
}

QPushButton* SegmentedChoice::segment(int index) const { return qobject_cast<QPushButton*>(group_->button(index)); }

void SegmentedChoice::setCurrentValue(const QVariant& value) {
    const int index = int(values_.indexOf(value));
    if (index >= 0) {
        group_->button(index)->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
    restyle();
}

QVariant SegmentedChoice::currentValue() const {
    const int index = currentIndex();
    return index >= 0 ? values_.at(index) : QVariant();
}

// The group answers -1 when nothing is checked, which currentValue() turns into an invalid
// QVariant.
int SegmentedChoice::currentIndex() const { return group_->checkedId(); }

void SegmentedChoice::restyle() {
    const int n = count();
    const AppColorScheme s = AppColorScheme::current();
    for (int i = 0; i < n; ++i) {
        QPushButton* b = segment(i);
        const char* where = n == 1 ? "only" : i == 0 ? "first" : i == n - 1 ? "last" : "middle";
        b->setProperty("segment", QString::fromLatin1(where));
        // Neighbours share one border line.
        b->setContentsMargins(0, 0, 0, 0);
        if (i > 0) b->setStyleSheet(QStringLiteral("QPushButton { border-left: none; }"));
        b->setIcon(b->isChecked() ? appIcon(AppIcon::check, s.onSecondaryContainer, 16) : icons_.at(i));
        // Style sheet rules that select on a property are not evaluated again when it changes, so
        // the button is polished anew.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}
