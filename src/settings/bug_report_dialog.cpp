/*
 * Shows a modal form for a problem report and sends its text through ServerContact. The
 * constructor builds the form and wires the submit button to submit(), a coroutine that locks the
 * form, waits for the answer and closes the dialog with it. A dialog sends at most once, because
 * sent_ is not reset after a failure.
 */
#include "settings/bug_report_dialog.h"

#include "kit/app_icon.h"
#include "kit/dialog_parts.h"
#include "kit/extra_icons.h"
#include "kit/icon_button.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "providers/server_contact.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

BugReportDialog::BugReportDialog(ServerContact& server, QWidget* parent) : QDialog(parent), server_(server) {
    const AppStrings s = AppStrings::of();
    const AppColorScheme scheme = AppColorScheme::current();
    setObjectName(QStringLiteral("bugReportDialog"));
    setWindowTitle(s.reportBug());
    setModal(true);
    setMinimumWidth(440);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(10);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(extraIcon(ExtraIcon::bug, scheme.onSurface, 20).pixmap(20, 20));
    heading->addWidget(icon);
    heading->addWidget(dialogTitle(s.reportBug(), this), 1);
    v->addLayout(heading);
    auto* intro = new QLabel(s.reportIntro(), this);
    intro->setWordWrap(true);
    intro->setFont(AppFonts::font(12));
    v->addWidget(intro);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("reportText"));
    editor_->setPlaceholderText(s.reportHint());
    editor_->setAccessibleName(s.reportHint());
    // Four lines of text plus 14 pixels: a line spacing of 16 gives a height of 78.
    editor_->setFixedHeight(QFontMetrics(editor_->font()).lineSpacing() * 4 + 14);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; }").arg(scheme.outline.name()));
    v->addWidget(editor_);

    // Enter belongs to the report's text, so "Submit" is no default button.
    const DialogButtons buttons = addDialogButtons(this, v, s.submit(), QStringLiteral("submitButton"), false);
    cancel_ = buttons.cancel;
    submit_ = buttons.confirm;
    // Keeps the button from shrinking around the spinner when submit() clears its text.
    submit_->setMinimumWidth(88);
    spinner_ = addBusyMark(submit_);
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    editor_->setFocus();
}

QCoro::Task<void> BugReportDialog::submit() {
    QPointer<BugReportDialog> self(this);
    const QString text = editor_->toPlainText().trimmed();
    // Blank text leaves the form untouched and usable; sent_ stops a second call while the first
    // one waits.
    if (text.isEmpty() || sent_) co_return;
    sent_ = true;
    cancel_->setEnabled(false);
    submit_->setEnabled(false);
    submit_->setText(QString());
    spinner_->show();
    spinner_->setBusy(true);
    auto sending = server_.sendProblemReport(text);
    const bool ok = co_await std::move(sending);
    // The dialog may be destroyed during the wait, so no member is touched before this check.
    if (!self) co_return;
    succeeded_ = ok;
    // Set before done(), whose signals may run handlers that read both flags. Escape also gives
    // Rejected, so answered_ marks a send that failed.
    answered_ = true;
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}
