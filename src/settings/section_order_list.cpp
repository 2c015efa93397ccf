/*
 * Shows the day sections as rows with a check box, two arrow buttons and a drag handle. User
 * actions do not change the order or the checks held here: they are emitted as toggled() or
 * moveRequested(), and the owner answers with setSections(), which rebuilds the rows. Dragging and
 * the Alt+arrow keys are handled in eventFilter(), which recognises its widgets by the properties
 * that rebuild() puts on them.
 */
#include "settings/section_order_list.h"

#include "kit/extra_icons.h"
#include "kit/icon_button.h"
#include "kit/layout_rows.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QString sectionTitle(DaySectionType section) {
    const AppStrings s = AppStrings::of();
    switch (section) {
        case DaySectionType::timeline: return s.sectionTimeline();
        case DaySectionType::notes: return s.sectionNotes();
        case DaySectionType::todo: return s.sectionTodo();
    }
    // Reached only for a value outside the enumerators, which gives an empty title.
    return {};
}

// Draws the grip and sets the cursor, nothing more. The drag itself is followed by the list's
// event filter.
class Handle : public QWidget {
public:
    explicit Handle(QWidget* parent) : QWidget(parent) {
        setFixedSize(28, 28);
        setCursor(Qt::OpenHandCursor);
        setToolTip(AppStrings::of().sectionsHint());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintExtraIcon(p, ExtraIcon::dragHandle, QRectF(2, 2, 24, 24), AppColorScheme::current().onSurfaceVariant);
    }
};

// The chevron passed to the constructor is replaced by the painter, which draws the wanted arrow.
IconButton* arrowButton(ExtraIcon icon, const QString& label, QWidget* parent) {
    auto* b = new IconButton(AppIcon::chevronLeft, label, parent);
    b->setIconPainter([icon](QPainter& p, const QRectF& box, const QColor& c) { paintExtraIcon(p, icon, box, c); });
    b->setDiameter(30);
    b->setIconPixelSize(18);
    return b;
}

}  // namespace

SectionOrderList::SectionOrderList(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

// Turns a height within the list into a row index. With three rows, a drop at 2.5 row heights
// gives 2, one at 7 is clamped to 2, and one above the list gives 0. The early return matters
// because std::clamp needs a lower bound that is not above the upper one.
int SectionOrderList::dropIndex(qreal y, int count) {
    if (count <= 0) return 0;
    const int index = int(y / kRowHeight);
    return std::clamp(index, 0, count - 1);
}

// Takes the full order and the subset that is checked. It emits nothing, so an owner may call it
// in answer to this list's signals without causing a loop.
void SectionOrderList::setSections(const QList<DaySectionType>& order, const QList<DaySectionType>& shown) {
    order_ = order;
    shown_ = shown;
    rebuild();
}

void SectionOrderList::rebuild() {
    // Keep keyboard focus on the same section across the rebuild.
    DaySectionType focused = DaySectionType::timeline;
    bool hadFocus = false;
    // Has to run before the rows are removed, as the focus is lost with them. The section is
    // remembered and not the row index, because a move changes the index.
    for (auto* box : findChildren<QCheckBox*>()) {
        if (box->hasFocus()) {
            focused = DaySectionType(box->property("section").toInt());
            hadFocus = true;
        }
    }
    removeRows(layout_);
    const AppStrings s = AppStrings::of();
    for (int i = 0; i < order_.size(); ++i) {
        const DaySectionType section = order_[i];
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("sectionRow_") + DaySectionTypes::name(section));
        row->setFixedHeight(kRowHeight);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 0, 4, 0);
        // "&" would mark a keyboard mnemonic in a check box's text.
        auto* box = new QCheckBox(QString(sectionTitle(section)).replace(u'&', QStringLiteral("&&")), row);
        box->setObjectName(QStringLiteral("sectionCheck_") + DaySectionTypes::name(section));
        // Lets the focus search above and the Alt+arrow handling find the section that belongs to
        // a box.
        box->setProperty("section", int(section));
        box->setChecked(shown_.contains(section));
        box->installEventFilter(this);
        // clicked, unlike the toggled signal of a check box, is not emitted by setChecked(), so
        // filling the list reports no change.
        connect(box, &QCheckBox::clicked, this, [this, section](bool checked) { Q_EMIT toggled(section, checked); });
        h->addWidget(box, 1);
        auto* up = arrowButton(ExtraIcon::arrowUp, s.moveUp() + QStringLiteral(" (Alt+↑)"), row);
        up->setObjectName(QStringLiteral("sectionUp_") + DaySectionTypes::name(section));
        up->setEnabled(i > 0);
        // The index is fixed when the row is built. It stays right because a new order arrives
        // through setSections(), which builds new rows.
        connect(up, &QAbstractButton::clicked, this, [this, i] { Q_EMIT moveRequested(i, i - 1); });
        auto* down = arrowButton(ExtraIcon::arrowDown, s.moveDown() + QStringLiteral(" (Alt+↓)"), row);
        down->setObjectName(QStringLiteral("sectionDown_") + DaySectionTypes::name(section));
        // The last row cannot move down: with three rows, i = 2 gives 3 < 3, which is false.
        down->setEnabled(i + 1 < order_.size());
        connect(down, &QAbstractButton::clicked, this, [this, i] { Q_EMIT moveRequested(i, i + 1); });
        h->addWidget(up);
        h->addWidget(down);
        auto* handle = new Handle(row);
        handle->setProperty("index", i);
        handle->installEventFilter(this);
        h->addWidget(handle);
        layout_->addWidget(row);
        // A child added to a parent that is already visible does not appear at once, so the row is
        // shown before its box may take the focus.
        row->show();
        if (hadFocus && section == focused) box->setFocus();
    }
}

bool SectionOrderList::eventFilter(QObject* watched, QEvent* event) {
    if (auto* box = qobject_cast<QCheckBox*>(watched); box && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The key press is consumed even at the ends of the list. On the last of three rows,
        // Alt+Down gives from 2 and to 3, so nothing is emitted.
        if (key->modifiers() & Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            const int from = order_.indexOf(DaySectionType(box->property("section").toInt()));
            const int to = key->key() == Qt::Key_Up ? from - 1 : from + 1;
            if (from >= 0 && to >= 0 && to < order_.size()) Q_EMIT moveRequested(from, to);
            return true;
        }
    }
    auto* handle = qobject_cast<QWidget*>(watched);
    // Only the handles carry "index"; the check boxes carry "section" and fall through to the base
    // class.
    if (handle && handle->property("index").isValid()) {
        if (event->type() == QEvent::MouseButtonPress) {
            dragFrom_ = handle->property("index").toInt();
            handle->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && dragFrom_ >= 0) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Qt delivers the release to the handle that was pressed, wherever the pointer is by
            // then. The position is therefore converted to the list's coordinates before the row
            // is looked up.
            const QPointF local = mapFromGlobal(mouse->globalPosition());
            const int to = dropIndex(local.y(), int(order_.size()));
            const int from = dragFrom_;
            // The drag is ended before the signal, because the owner's answer rebuilds the rows
            // and with them this handle. A drop on the starting row emits nothing.
            dragFrom_ = -1;
            handle->setCursor(Qt::OpenHandCursor);
            if (to != from) Q_EMIT moveRequested(from, to);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
