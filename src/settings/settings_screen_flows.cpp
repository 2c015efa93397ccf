// The settings screen's dialogs and the work they start: notebooks, calendar presets, the
// data tools of the active notebook and the problem report. Every step after a wait checks
// that the screen still exists before it touches it.
#include "settings/settings_screen.h"

#include "kit/awaited_dialog.h"
#include "kit/confirm_dialog.h"
#include "kit/message_bar.h"
#include "kit/run_detached.h"
#include "l10n/app_strings.h"
#include "models/date_time.h"
#include "models/notebook_draft.h"
#include "providers/data_management.h"
#include "providers/day_notifier.h"
#include "providers/notebook_data.h"
#include "providers/provider_scope.h"
#include "providers/server_contact.h"
#include "providers/settings_notifier.h"
#include "settings/backup_text_dialogs.h"
#include "settings/bug_report_dialog.h"
#include "settings/calendar_preset_dialog.h"
#include "settings/export_options_dialog.h"
#include "settings/notebook_profile_dialog.h"

#include <QDebug>
#include <QDesktopServices>
#include <QProgressDialog>
#include <QUrl>
#include <memory>

namespace {

// A window-modal, indeterminate progress note while long work runs off the UI thread. The
// screen owns it (it goes with the screen); the flow only closes it early, through a guarded
// pointer, when the work is over.
class BusyNote {
public:
    // A minimum and maximum of 0 make the bar indeterminate; the screen as parent makes Qt delete
    // the dialog with it.
    BusyNote(QWidget* screen, const QString& text) : dialog_(new QProgressDialog(text, QString(), 0, 0, screen)) {
        dialog_->setObjectName(QStringLiteral("busyDialog"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setCancelButton(nullptr);
        // QProgressDialog holds itself back for a few seconds by default; 0 removes that delay, so
        // short work shows its note too.
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->show();
    }
    ~BusyNote() { close(); }
    BusyNote(const BusyNote&) = delete;
    BusyNote& operator=(const BusyNote&) = delete;

    // The guarded pointer turns null when the dialog dies, here or with the screen, and deleting
    // null does nothing. An early close() can therefore be followed by the destructor's own call.
    void close() { delete dialog_.data(); }

private:
    QPointer<QProgressDialog> dialog_;
};

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A question asked from inside a flow: true only for the confirming button; false as well
// when the screen, and the dialog with it, went away meanwhile.
QCoro::Task<bool> confirm(QWidget* screen, ConfirmDialog::Options options) {
    AwaitedDialog<ConfirmDialog> dialog(new ConfirmDialog(screen, options));
    auto answering = dialog.result();
    // The coroutine is suspended here while the event loop runs on, so the screen may be gone when
    // it resumes. Callers test their own guarded pointer before they use the answer.
    const int answer = co_await std::move(answering);
    co_return answer == QDialog::Accepted;
}

// "Cancel" or the red "Delete": true only for the latter.
bool askDelete(QWidget* parent, const QString& title, const QString& text) {
    const AppStrings s = AppStrings::of();
    return ConfirmDialog::ask(parent, {.title = title, .text = text, .confirmLabel = s.deleteAction(), .cancelLabel = s.cancel()});
}

// The dialog that produced `saved` is gone by the time a wait ends, so the records come by value
// and live in the coroutine. The screen is guarded because it may close meanwhile; the scope is a
// plain pointer and has to outlive the work.
QCoro::Task<void> addOrUpdateProfile(QPointer<SettingsScreen> screen, ProviderScope* scope,
                                     std::optional<NotebookProfile> before, NotebookProfile saved) {
    SettingsNotifier& settings = scope->settings();
    if (!before) {
        auto adding = settings.addProfile(saved);
        const bool added = co_await std::move(adding);
        // A new notebook does not become active: the message says how to open it.
        if (screen) {
            const AppStrings s = AppStrings::of();
            MessageBar::showMessage(screen, added ? s.notebookAdded(saved.label) : s.notebookLimit());
        }
        co_return;
    }
    // Copied before the wait, so switching the active notebook during the update does not change
    // the decision below.
    const QString activeId = settings.state().activeProfile().id;
    auto updating = settings.updateProfile(saved);
    co_await std::move(updating);
    // The active server notebook is downloaded again under its new server or keys.
    if (NotebookDraft::needsFullDownload(*before, saved, activeId)) {
        // The old sync state is invalidated before the new download starts. Nothing here needs the
        // screen, so this runs even if it was closed during the update.
        scope->day().invalidateFullSyncState(saved.id);
        runDetached(scope->day().initialFullSync(), "initialFullSync");
    }
}

QCoro::Task<void> removeProfile(QPointer<SettingsScreen> screen, ProviderScope* scope, QString id) {
    auto deleting = scope->settings().deleteProfile(id);
    const bool deleted = co_await std::move(deleting);
    // A refused deletion is the one outcome that gets a message, and only while there is still a
    // screen to show it on.
    if (!deleted && screen) MessageBar::showMessage(screen, AppStrings::of().keepOneNotebook());
}

// Adding can be refused because of the preset limit, which is reported; an update yields no result
// to check, so it ends silently.
QCoro::Task<void> storePreset(QPointer<SettingsScreen> screen, ProviderScope* scope, bool isNew,
                              GoogleCalendarPreset preset) {
    SettingsNotifier& settings = scope->settings();
    if (isNew) {
        auto adding = settings.addGoogleCalendarPreset(preset);
        const bool added = co_await std::move(adding);
        if (!added && screen) MessageBar::showMessage(screen, AppStrings::of().presetLimit());
    } else {
        auto updating = settings.updateGoogleCalendarPreset(preset);
        co_await std::move(updating);
    }
}

}  // namespace

void SettingsScreen::openProfileDialog(std::optional<NotebookProfile> existing) {
    // The latest record of the notebook, keys included.
    if (existing) {
        // The caller's record may be older than the state. An id that is no longer listed leaves
        // the passed record as it was.
        for (const auto& p : scope_.settings().state().profiles) {
            if (p.id == existing->id) existing = p;
        }
    }
    NotebookProfileDialog dialog(existing, scope_.settings().state().profiles, scope_.serverContact(), this);
    const int answer = dialog.exec();
    // Tested before the answer, so a request to change the key wins whatever exec() returned, and
    // the dialog's edited result is not saved on this path.
    if (existing && dialog.changeKeyRequested()) {
        changeEncryptionKey(*existing);
        return;
    }
    if (answer != QDialog::Accepted || !dialog.result()) return;
    // The result is copied into the coroutine, which lets the dialog on this stack go while saving
    // continues.
    runDetached(addOrUpdateProfile(QPointer<SettingsScreen>(this), &scope_, existing, *dialog.result()), "saveNotebook");
}

void SettingsScreen::deleteProfile(const NotebookProfile& notebook) {
    const AppStrings s = AppStrings::of();
    if (!askDelete(this, s.deleteNotebookTitle(), s.deleteNotebookConfirm(notebook.label))) return;
    runDetached(removeProfile(QPointer<SettingsScreen>(this), &scope_, notebook.id), "deleteNotebook");
}

void SettingsScreen::openCalendarPresetDialog(std::optional<GoogleCalendarPreset> existing) {
    CalendarPresetDialog dialog(existing, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.result()) return;
    // `!existing` becomes isNew: without a preset to edit the result is added, otherwise it
    // updates the stored one.
    runDetached(storePreset(QPointer<SettingsScreen>(this), &scope_, !existing, *dialog.result()), "savePreset");
}

void SettingsScreen::deleteCalendarPreset(const GoogleCalendarPreset& preset) {
    const AppStrings s = AppStrings::of();
    if (!askDelete(this, s.deletePresetTitle(), s.deleteCalendarPresetConfirm(preset.name))) return;
    // No message depends on the outcome, so the task runs straight from the settings and needs no
    // guarded screen.
    runDetached(scope_.settings().deleteGoogleCalendarPreset(preset.id), "deletePreset");
}

// The data flows below go on after their screen has been closed only as far as the work
// they started: once the screen is gone (each wait is followed by a check), they show
// nothing and touch nothing of it. Their dialogs belong to the screen.

QCoro::Task<void> SettingsScreen::resetActiveNotebookData() {
    QPointer<SettingsScreen> self(this);
    ProviderScope* scope = &scope_;
    // A copy, so the label and id used after the waits stay those of the notebook that was active
    // at the start.
    const NotebookProfile profile = scope->settings().state().activeProfile();
    if (profile.isDeleteProtected || busy_) co_return;
    const bool server = !profile.isLocal;
    // One flag shared by reset, export and import, which each refuse to start while it is set.
    // Every exit that still has a screen must clear it, or none of the three could run again on
    // this screen.
    busy_ = true;
    try {
        auto asking = scope->notebookData().hasPendingChanges();
        const bool hadPending = co_await std::move(asking);
        // busy_ is a member, so once the screen is gone the flow leaves without even clearing it.
        if (!self) co_return;
        const AppStrings s = AppStrings::of();
        auto confirming = confirm(this, {.title = server ? s.refetchTitle() : s.resetTitle(),
                                         .text = s.resetConfirmText(server, profile.label),
                                         .confirmLabel = server ? s.refetchConfirm() : s.resetConfirm(),
                                         .cancelLabel = s.cancel()});
        const bool yes = co_await std::move(confirming);
        if (!self) co_return;
        if (!yes) {
            busy_ = false;
            co_return;
        }
        // Receives the answer obtained before the question was asked, telling it whether changes
        // were still pending.
        auto clearing = scope->notebookData().clear(hadPending);
        co_await std::move(clearing);
        if (!self) co_return;
        busy_ = false;
        MessageBar::showMessage(this, server ? s.refetchDone() : s.resetDone());
        auto moving = scope->day().changeDate(DateTime::nowLocal());
        co_await std::move(moving);
        if (!self) co_return;
        if (server) {
            // Only a server notebook has something to fetch again; a local one is finished once
            // the day has moved to today.
            scope->day().invalidateFullSyncState(profile.id);
            runDetached(scope->day().initialFullSync(), "initialFullSync");
        }
    } catch (const std::exception& e) {
        // The exception may arrive after the screen was closed, so the check comes before the flag
        // and the message here as well.
        if (!self) co_return;
        busy_ = false;
        MessageBar::showMessage(this, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> SettingsScreen::exportData() {
    QPointer<SettingsScreen> self(this);
    ProviderScope* scope = &scope_;
    if (busy_) co_return;
    const NotebookProfile profile = scope->settings().state().activeProfile();
    busy_ = true;
    // Declared outside the block because the chosen range must outlive the dialog it is read from.
    ExportOptionsDialog::Range range;
    {
        AwaitedDialog<ExportOptionsDialog> options(new ExportOptionsDialog(this));
        auto choosing = options.result();
        const int chosen = co_await std::move(choosing);
        if (!self) co_return;
        // The pointer is tested along with the answer because options->range() below dereferences
        // it.
        if (chosen != QDialog::Accepted || !options.get()) {
            busy_ = false;
            co_return;
        }
        range = options->range();
    }
    QByteArray text;
    {
        // Lives outside the try but inside this block: on success it disappears at the closing
        // brace, before the result dialog opens.
        BusyNote busy(this, AppStrings::of().exporting());
        try {
            auto exporting = scope->notebookData().exportBackup(range.from, range.to);
            text = co_await std::move(exporting);
        } catch (const std::exception& e) {
            if (!self) co_return;
            // Without this the modal note would stay up until the coroutine returns, that is,
            // while the failure message is being shown.
            busy.close();
            busy_ = false;
            MessageBar::showMessage(this, AppStrings::of().exportFailed(errorText(e)));
            co_return;
        }
        if (!self) co_return;
    }
    // The backup text is complete, so other data flows may start while it is on display. Nothing
    // after the last wait touches the screen, hence no check there.
    busy_ = false;
    AwaitedDialog<ExportResultDialog> result(new ExportResultDialog(text, profile.label, this));
    auto reading = result.result();
    co_await std::move(reading);
}

QCoro::Task<void> SettingsScreen::importData() {
    QPointer<SettingsScreen> self(this);
    ProviderScope* scope = &scope_;
    if (busy_) co_return;
    busy_ = true;
    QString text;
    {
        AwaitedDialog<ImportDialog> input(new ImportDialog(this));
        auto entering = input.result();
        const int entered = co_await std::move(entering);
        if (!self) co_return;
        if (entered != QDialog::Accepted || !input.get()) {
            busy_ = false;
            co_return;
        }
        text = input->text();
    }
    auto checking = DataManagement::checkImportText(text);
    const DataManagement::ImportCheck check = co_await std::move(checking);
    if (!self) co_return;
    // Cleared once for both exits below. There is no wait before it is set again, so no other flow
    // can start in between.
    busy_ = false;
    const AppStrings s = AppStrings::of();
    // Empty input ends the flow without a word; only text that fails the check is reported.
    if (check == DataManagement::ImportCheck::empty) co_return;
    if (check == DataManagement::ImportCheck::invalid) {
        MessageBar::showMessage(this, s.invalidJson());
        co_return;
    }
    busy_ = true;
    auto confirming = confirm(this, {.title = s.confirmImportTitle(),
                                     .text = s.confirmImportText(),
                                     .confirmLabel = s.overwriteAndImport(),
                                     .cancelLabel = s.cancel()});
    const bool yes = co_await std::move(confirming);
    if (!self) co_return;
    if (!yes) {
        busy_ = false;
        co_return;
    }
    try {
        {
            // Inside the try, unlike in exportData(): leaving the block, normally or by an
            // exception, removes the note before either message appears.
            BusyNote busy(this, s.importing());
            auto importing = scope->notebookData().importBackup(text.toUtf8());
            co_await std::move(importing);
            if (!self) co_return;
        }
        busy_ = false;
        MessageBar::showMessage(this, s.importCompleted());
        // The move to today is awaited first, so syncNow() starts only after the date change has
        // finished.
        auto moving = scope->day().changeDate(DateTime::nowLocal());
        co_await std::move(moving);
        if (!self) co_return;
        auto syncing = scope->day().syncNow();
        co_await std::move(syncing);
    } catch (const std::exception& e) {
        if (!self) co_return;
        busy_ = false;
        MessageBar::showMessage(this, s.importFailed(errorText(e)));
    }
}

QCoro::Task<void> SettingsScreen::openBugReportDialog() {
    QPointer<SettingsScreen> self(this);
    const AppStrings s = AppStrings::of();
    const NotebookProfile notebook = scope_.settings().state().activeProfile();
    // The report goes through the server contact, so a local notebook, or one without a server
    // address, is turned away before the dialog opens.
    if (notebook.isLocal || notebook.serverUrl.isEmpty()) {
        MessageBar::showMessage(this, s.reportNeedsServer());
        co_return;
    }
    AwaitedDialog<BugReportDialog> dialog(new BugReportDialog(scope_.serverContact(), this));
    auto reporting = dialog.result();
    co_await std::move(reporting);
    // The outcome is read from the dialog itself, so it must still exist as well as the screen.
    if (!self || !dialog.get()) co_return;
    // No answer means no message; otherwise succeeded() picks between thanks and error.
    if (dialog->answered()) MessageBar::showMessage(this, dialog->succeeded() ? s.reportThanks() : s.reportError());
}

void SettingsScreen::openPrivacyPolicy() {
    const QUrl url(QString::fromLatin1(kPrivacyUrl));
    // A failure is only logged; the user sees no message.
    if (!QDesktopServices::openUrl(url)) {
        qDebug().noquote() << "Could not launch " + url.toString() + ": the system's URL opener reported a failure";
    }
}
