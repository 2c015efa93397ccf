/*
 * Builds the list row of one notebook: its colour, name and journal id, marks for its state, and
 * the edit and delete buttons. The row changes no notebook itself; the buttons emit signals with
 * the notebook's id and leave the work to the receiver. Mark and warning colours are set in
 * ActiveAppearance callbacks so that they can follow the appearance.
 */
#include "settings/notebook_row.h"

#include "kit/app_icon.h"
#include "kit/icon_button.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "settings/color_swatch.h"

#include <QLabel>

namespace {

QString titleWithMarks(const NotebookProfile& notebook) { return notebook.label; }

// A pixmap has its colour drawn in, so the icon is made anew in the callback instead of once.
// Having no text, it carries its meaning as tooltip and accessible name.
class MarkIcon : public QLabel {
public:
    MarkIcon(AppIcon icon, const QString& name, QWidget* parent) : QLabel(parent) {
        ActiveAppearance::follow(this, [this, icon] {
            QColor c = AppColorScheme::current().onSurface;
            c.setAlphaF(0.6);
            setPixmap(appIcon(icon, c, 14).pixmap(14, 14));
        });
        setAccessibleName(name);
        setToolTip(name);
    }
};

}  // namespace

NotebookRow::NotebookRow(const NotebookProfile& notebook, bool active, bool deletable, QWidget* parent)
    : ListRow(parent), notebook_(notebook), active_(active) {
    const AppStrings s = AppStrings::of();
    setObjectName(QStringLiteral("notebookRow"));
    setLeadingWidget(new ColorSwatch(QColor::fromRgba(parseHexColor(notebook.colorHex)), QSize(13, 17), 2.5, this));
    setTitle(titleWithMarks(notebook));
    // A QLabel would otherwise detect markup in a name and render it; this way the name appears as
    // typed.
    titleLabel()->setTextFormat(Qt::PlainText);
    titleLabel()->setMinimumWidth(40);
    // The title's own width is ignored, so a long name cannot widen the row, while the minimum
    // keeps 40 pixels for it.
    titleLabel()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setSubtitle(notebook.isLocal ? notebook.dbName + QStringLiteral(" ・ ") + s.localNotebook() : notebook.dbName);

    if (notebook.serverCanRead()) setProblem(s.serverCanReadNotebook());
    if (notebook.isDeleteProtected) addTrailing(new MarkIcon(AppIcon::lock, s.deleteProtectedTip(), this));
    if (notebook.isLocal) addTrailing(new MarkIcon(AppIcon::phone, s.localNotebook(), this));
    if (active) {
        auto* check = new QLabel(this);
        check->setObjectName(QStringLiteral("activeMark"));
        ActiveAppearance::follow(check, [check] {
            check->setPixmap(appIcon(AppIcon::checkCircle, AppColorScheme::current().primary, 22).pixmap(22, 22));
        });
        check->setAccessibleName(s.activeNotebook());
        check->setToolTip(s.activeNotebook());
        addTrailing(check);
    }
    edit_ = new IconButton(AppIcon::editNote, s.edit(), this);
    edit_->setObjectName(QStringLiteral("editNotebook"));
    delete_ = new IconButton(AppIcon::delete_, s.deleteAction(), this);
    delete_->setObjectName(QStringLiteral("deleteNotebook"));
    delete_->setEnabled(deletable);
    addTrailing(edit_);
    addTrailing(delete_);
    connect(edit_, &QAbstractButton::clicked, this, [this] { Q_EMIT editRequested(notebook_.id); });
    connect(delete_, &QAbstractButton::clicked, this, [this] { Q_EMIT deleteRequested(notebook_.id); });
    setAccessibleName(notebook.label);
    // A click on the row makes it the active notebook; say so where it is not yet.
    if (!active) {
        setToolTip(s.switchToNotebook());
        setAccessibleDescription(s.switchToNotebook());
    }
}

// Adds a line to the subtitle instead of replacing it, so the subtitle must be set first and a
// second call adds another line. The error colour then applies to the whole subtitle, the journal
// id included. An empty text changes nothing.
void NotebookRow::setProblem(const QString& text) {
    if (text.isEmpty()) return;
    setSubtitle(subtitle() + u'\n' + text);
    ActiveAppearance::follow(subtitleLabel(), [this] {
        subtitleLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(AppColorScheme::current().error.name()));
    });
}
