/*
 * Asks twice for a key, hands it to the shared rekey object and then mirrors that object's state.
 * Two stacked pages hold the key fields and the progress. Starting validates the input and
 * launches the work detached from the dialog; from then on each state change signal leads to a
 * refresh, which derives the page, buttons and texts from the current state alone. The dialog
 * keeps no progress of its own, so it can be closed and opened again in the middle of a change.
 */
#include "settings/change_key_dialog.h"

#include "kit/dialog_parts.h"
#include "kit/run_detached.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "models/notebook_draft.h"
#include "providers/notebook_rekey.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLineEdit* keyField(const QString& label, const QString& objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(NotebookDraft::kMaxKeyLength);
    edit->setMinimumHeight(36);
    return edit;
}

}  // namespace

// The rekey object is held by reference and must outlive the dialog, while the notebook is copied
// as it was at opening.
ChangeKeyDialog::ChangeKeyDialog(NotebookRekey& rekey, const NotebookProfile& notebook, QWidget* parent)
    : QDialog(parent), rekey_(rekey), notebook_(notebook) {
    const AppStrings s = AppStrings::of();
    const AppColorScheme scheme = AppColorScheme::current();
    setObjectName(QStringLiteral("changeKeyDialog"));
    setWindowTitle(s.rekeyTitle());
    setModal(true);
    setMinimumWidth(460);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(10);
    v->addWidget(dialogTitle(s.rekeyTitle() + QStringLiteral(" — ") + notebook.label, this));
    v->addWidget(hintLabel(s.rekeyIntro(), this, scheme.onSurfaceVariant, 5));

    pages_ = new QStackedWidget(this);
    auto* ask = new QWidget(pages_);
    auto* a = new QVBoxLayout(ask);
    a->setContentsMargins(0, 0, 0, 0);
    newKey_ = keyField(s.newEncryptionKey(), QStringLiteral("newKey"), ask);
    repeatKey_ = keyField(s.repeatEncryptionKey(), QStringLiteral("repeatKey"), ask);
    a->addWidget(newKey_);
    a->addWidget(repeatKey_);
    keyError_ = hintLabel(QString(), ask, scheme.error, 3);
    keyError_->setObjectName(QStringLiteral("newKeyError"));
    keyError_->hide();
    a->addWidget(keyError_);
    pages_->addWidget(ask);

    auto* follow = new QWidget(pages_);
    auto* f = new QVBoxLayout(follow);
    f->setContentsMargins(0, 0, 0, 0);
    status_ = new QLabel(follow);
    status_->setObjectName(QStringLiteral("rekeyStatus"));
    status_->setWordWrap(true);
    status_->setFont(AppFonts::font(12.5));
    f->addWidget(status_);
    progress_ = new QProgressBar(follow);
    progress_->setObjectName(QStringLiteral("rekeyProgress"));
    progress_->setAccessibleName(s.rekeyTitle());
    f->addWidget(progress_);
    pages_->addWidget(follow);
    v->addWidget(pages_);

    const DialogButtons buttons = addDialogButtons(this, v, s.startRekey(), QStringLiteral("startRekey"));
    start_ = buttons.confirm;
    connect(start_, &QPushButton::clicked, this, &ChangeKeyDialog::start);
    retry_ = new QPushButton(s.retry(), this);
    retry_->setObjectName(QStringLiteral("retryRekey"));
    retry_->setAutoDefault(false);
    buttons.row->insertWidget(1, retry_);
    // Resuming takes no key from the fields, which is why this button is offered only once the new
    // key has been saved.
    connect(retry_, &QPushButton::clicked, this, [this] { runDetached(rekey_.resume(), "resumeRekey"); });
    // While the change runs or after it, the dialog only follows it: Cancel becomes Close.
    connect(&rekey_, &NotebookRekey::stateChanged, this, &ChangeKeyDialog::refresh);
    connect(newKey_, &QLineEdit::textEdited, this, [this] { keyError_->hide(); });
    connect(repeatKey_, &QLineEdit::textEdited, this, [this] { keyError_->hide(); });
    // The first refresh matters when a change of this notebook is already under way: the dialog
    // then opens on the progress page instead of asking for keys.
    refresh();
    newKey_->setFocus();
}

// Checks run from cheap to specific: the form of the key, then the repetition, then what the rekey
// object refuses for this notebook. The first failure decides the message, and any failure returns
// before the fields are cleared or work is started.
void ChangeKeyDialog::start() {
    const AppStrings s = AppStrings::of();
    const QString key = newKey_->text().trimmed();
    QString error;
    switch (NotebookDraft::checkEncryptionKey(key)) {
        case NotebookDraft::KeyError::empty: error = s.keyRequired(); break;
        case NotebookDraft::KeyError::tooShort: error = s.keyTooShort(); break;
        case NotebookDraft::KeyError::tooLong: error = s.keyTooLong(); break;
        case NotebookDraft::KeyError::notPrintable: error = s.keyNotPrintable(); break;
        case NotebookDraft::KeyError::none: break;
    }
    // Both sides are trimmed, so a stray space around one entry is no mismatch, and the trimmed
    // form is what gets used.
    if (error.isEmpty() && key != repeatKey_->text().trimmed()) error = s.keysDoNotMatch();
    if (error.isEmpty()) {
        switch (rekey_.check(notebook_, key)) {
            case NotebookRekey::Refusal::sameAsAccessKey: error = s.keySameAsAccessKey(); break;
            case NotebookRekey::Refusal::keysUnreadable: error = s.keysUnreadable(); break;
            case NotebookRekey::Refusal::busy: error = s.rekeyBusy(); break;
            case NotebookRekey::Refusal::invalidKey: error = s.keyNotPrintable(); break;
            case NotebookRekey::Refusal::notServerNotebook: error = s.reportNeedsServer(); break;
            case NotebookRekey::Refusal::none: break;
        }
    }
    if (!error.isEmpty()) {
        keyError_->setText(error);
        keyError_->show();
        newKey_->setFocus();
        return;
    }
    // The typed keys are not left in the hidden fields while the change runs; the local copy is
    // what is passed on.
    newKey_->clear();
    repeatKey_->clear();
    runDetached(rekey_.run(notebook_.id, key), "changeEncryptionKey");
    refresh();
}

// Safe to repeat at any time, since it works from the current state and not from what was shown
// before. The rekey object may be busy with another notebook, so the state counts here only if its
// notebook id matches.
void ChangeKeyDialog::refresh() {
    const AppStrings s = AppStrings::of();
    const RekeyState& state = rekey_.state();
    using P = RekeyState::Phase;
    // A change that failed before the key was saved changed nothing: the keys may be asked again.
    const bool notChanged = state.notebookId == notebook_.id && state.phase == P::failed && !state.keySaved;
    // Decides between the two pages. A failure with the key not saved gives false: the key page
    // returns with the error and the start button. A failure with the key saved gives true: the
    // progress page stays and retry appears.
    const bool ours = state.notebookId == notebook_.id && state.phase != P::idle && !notChanged;
    if (notChanged) {
        keyError_->setText(s.rekeyNotChanged(state.error));
        keyError_->show();
    }
    pages_->setCurrentIndex(ours ? 1 : 0);
    start_->setVisible(!ours);
    retry_->setVisible(ours && state.phase == P::failed && state.keySaved);
    // The button is looked up by its object name because no member holds it.
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("cancelButton"))) {
        cancel->setText(ours ? s.close() : s.cancel());
    }
    if (!ours) return;
    const QColor error = AppColorScheme::current().error;
    // The empty sheet takes the error colour away again when a retry leaves the failed phase.
    status_->setStyleSheet(state.phase == P::failed ? QStringLiteral("color: %1;").arg(error.name()) : QString());
    switch (state.phase) {
        case P::downloading:
        case P::queueing:
            status_->setText(state.phase == P::downloading ? s.rekeyDownloading() : s.rekeyQueueing());
            // A range of 0 to 0 makes the bar a moving busy indicator, as these phases show no
            // count.
            progress_->setRange(0, 0);
            break;
        case P::uploading:
        case P::done:
        case P::failed:
            status_->setText(state.phase == P::done     ? s.rekeyDone() + u'\n' + s.rekeyUploading(state.sent, state.total)
                             : state.phase == P::failed ? s.rekeyStopped(state.error)
                                                        : s.rekeyUploading(state.sent, state.total));
            // The maximum is at least 1 because 0 to 0 would mean busy. With 5 of 12 sent the bar
            // stands at 5 of 12; with a total of 0 it is 1 of 1, which shows as full.
            progress_->setRange(0, qMax(1, state.total));
            progress_->setValue(state.total > 0 ? state.sent : 1);
            break;
        // Not reached, as an idle state already returned above; it completes the switch over the
        // phases.
        case P::idle:
            break;
    }
}
