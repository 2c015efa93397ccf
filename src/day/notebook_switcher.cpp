/*
 * Lists the notebooks from the settings state as painted row buttons and passes a click on as a
 * signal, without changing the settings itself. Every state change and language change runs
 * rebuild(), which deletes all rows and makes new ones. Pointers from rows() and manageRow() are
 * therefore valid only until the next rebuild. The manage row is remade as well, so its visibility
 * is kept in manageAvailable_.
 */
#include "day/notebook_switcher.h"

#include "kit/app_icon.h"
#include "kit/scaled_font.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

// A list row: leading swatch or icon, title with marks, subtitle, trailing check.
class SwitcherRow : public QAbstractButton {
public:
    // The swatch wins when both it and the icon are set. An empty subtitle makes a lower row with
    // the title centred.
    struct Look {
        std::optional<QColor> swatch;
        std::optional<AppIcon> icon;
        QString title;
        bool locked = false;
        bool local = false;
        QString subtitle;
        bool active = false;
    };
    SwitcherRow(const Look& look, QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setLook(look);
    }
    void setLook(const Look& look) {
        look_ = look;
        setText(look.title);
        setAccessibleName(look.subtitle.isEmpty() ? look.title : look.title + QStringLiteral(", ") + look.subtitle);
        // Only the active row is checkable, and this must come before setChecked(), which has no
        // effect on a button that is not checkable.
        setCheckable(look.active);
        setChecked(look.active);
        update();
    }
    QSize sizeHint() const override {
        const qreal h = look_.subtitle.isEmpty() ? 48 : 64;
        // The height grows with the text scale but never shrinks: at 1.5 a row is 72 or 96 high,
        // at 0.8 still 48 or 64.
        return QSize(320, int(h * qMax<qreal>(1.0, AppFonts::textScale())));
    }

protected:
    // A click on a checkable button would normally toggle it. The check shows which notebook is
    // active, so only setLook() may change it.
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return click();
        QAbstractButton::keyPressEvent(e);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) update();
        if (e->type() == QEvent::ApplicationFontChange) updateGeometry();
        return QAbstractButton::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme s = AppColorScheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse() || hasFocus()) p.fillRect(rect(), withAlpha(s.onSurface, isDown() ? 0.1 : 0.05));
        const qreal cy = height() / 2.0;
        qreal x = 20;
        if (look_.swatch) {
            p.setPen(Qt::NoPen);
            p.setBrush(*look_.swatch);
            p.drawRoundedRect(QRectF(x, cy - 8.5, 13, 17), 2.5, 2.5);
        } else if (look_.icon) {
            paintAppIcon(p, *look_.icon, QRectF(x - 4, cy - 11, 22, 22), s.onSurfaceVariant);
        }
        // Text starts at 20 + 13 + 24 = 57 with a swatch, an icon or neither, which keeps the
        // titles aligned.
        x += 13 + 24;
        // The active row gives up 36 more at the right for the check and its gap: 264 instead of
        // 300 in a row 320 wide.
        const qreal right = width() - 20 - (look_.active ? 24 + 12 : 0);
        const QFont titleFont = AppFonts::font(15);
        const QFont subFont = AppFonts::font(12.5);
        const QFontMetricsF tm(titleFont), sm(subFont);
        const qreal marks = (look_.locked ? 18 : 0) + (look_.local ? 18 : 0);
        // The marks' space is taken off before eliding, so a long title cannot push them under the
        // check. With both marks in that active row, 264 - 57 - 36 = 171 is left; qMax keeps a
        // very narrow row from giving a negative width.
        const QString title = tm.elidedText(look_.title, Qt::ElideRight, qMax(0.0, right - x - marks));
        // This is the middle of the title line. With a subtitle it moves up by half the subtitle's
        // height and 1 more, so that the two lines together sit about the row's centre.
        const qreal titleY = look_.subtitle.isEmpty() ? cy : cy - sm.height() / 2 - 1;
        p.setFont(titleFont);
        p.setPen(s.onSurface);
        p.drawText(QRectF(x, titleY - tm.height() / 2, right - x, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   title);
        // Measured on the elided title, so the marks follow the text as drawn.
        qreal mx = x + tm.horizontalAdvance(title) + 4;
        if (look_.locked) {
            paintAppIcon(p, AppIcon::lock, QRectF(mx, titleY - 7, 14, 14), s.onSurfaceVariant);
            mx += 18;
        }
        if (look_.local) paintAppIcon(p, AppIcon::phone, QRectF(mx, titleY - 7, 14, 14), s.onSurfaceVariant);
        if (!look_.subtitle.isEmpty()) {
            p.setFont(subFont);
            p.setPen(s.onSurfaceVariant);
            p.drawText(QRectF(x, titleY + tm.height() / 2, right - x, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sm.elidedText(look_.subtitle, Qt::ElideRight, right - x));
        }
        if (look_.active) paintAppIcon(p, AppIcon::checkCircle, QRectF(width() - 20 - 24, cy - 12, 24, 24), s.primary);
    }

private:
    Look look_;
};

}  // namespace

NotebookSwitcher::NotebookSwitcher(SettingsNotifier& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("notebookSwitcher"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    heading_ = new QLabel(this);
    setScaledFont(heading_, 18, QFont::Bold);
    heading_->setContentsMargins(20, 0, 20, 8);
    column->addWidget(heading_);
    list_ = new QVBoxLayout;
    list_->setSpacing(0);
    column->addLayout(list_);
    auto* divider = new QFrame(this);
    divider->setProperty("role", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    // The whole settings state: rows follow any change while the sheet is open.
    connect(&settings, &SettingsNotifier::stateChanged, this, &NotebookSwitcher::rebuild);
    // Needs heading_ and list_ to exist. It also creates manage_, which setManageAvailable() uses
    // without a null check.
    rebuild();
}

void NotebookSwitcher::setManageAvailable(bool available) {
    // Remembered as well as applied, because the next rebuild() replaces the row.
    manageAvailable_ = available;
    manage_->setVisible(available);
    updateGeometry();
}

void NotebookSwitcher::rebuild() {
    const AppStrings t = AppStrings::of();
    heading_->setText(t.switchNotebook());
    // Deleting a row also takes it out of list_, so the layout needs no clearing of its own.
    qDeleteAll(rows_);
    rows_.clear();
    const SettingsState& st = settings_.state();
    const QString activeId = st.activeProfile().id;
    for (const NotebookProfile& nb : st.profiles) {
        SwitcherRow::Look look{.swatch = QColor::fromRgba(parseHexColor(nb.colorHex)),
                               .title = nb.label,
                               .locked = nb.isDeleteProtected,
                               .local = nb.isLocal,
                               .subtitle = nb.isLocal ? nb.dbName + QStringLiteral(" ・ ") + t.localNotebook() : nb.dbName,
                               .active = nb.id == activeId};
        auto* row = new SwitcherRow(look, this);
        row->setObjectName(QStringLiteral("notebook-") + nb.id);
        // The lambda holds its own copy of the id, since nb refers into the settings state, which
        // can change before the click.
        const QString id = nb.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { Q_EMIT chosen(id); });
        list_->addWidget(row);
        rows_.append(row);
    }
    // The manage row is made after the notebooks' rows, so that Tab reaches it last.
    delete manage_;
    manage_ = new SwitcherRow({.icon = AppIcon::settings, .title = t.manageNotebooks()}, this);
    manage_->setObjectName(QStringLiteral("manageNotebooks"));
    connect(manage_, &QAbstractButton::clicked, this, &NotebookSwitcher::manageRequested);
    // Goes to the outer column, below the divider, while the notebooks' rows stay in list_ above
    // it.
    static_cast<QVBoxLayout*>(layout())->addWidget(manage_);
    manage_->setVisible(manageAvailable_);
    updateGeometry();
}

void NotebookSwitcher::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}
