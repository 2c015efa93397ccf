/*
 * Two modal dialogs move a backup out of and into the program as JSON text. Long text is shown
 * only as a shortened preview, so each dialog keeps the full content in a member and works from
 * that, never from what the box displays. The export side copies or saves its stored bytes. The
 * import side takes typed, pasted or loaded text, checks it on a pool thread, and closes as
 * accepted only when the check yields no message; the text is then read through text().
 */
#include "settings/backup_text_dialogs.h"

#include "kit/dialog_parts.h"
#include "kit/extra_icons.h"
#include "kit/message_bar.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "settings/json_file_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Text at or below the limit comes back whole. Longer text gains a line break and an ellipsis, so
// the result is for display only and no longer the JSON it was cut from.
QString preview(const QString& text) {
    if (text.size() <= kBackupPreviewChars) return text;
    return text.left(kBackupPreviewChars) + QStringLiteral("\n…");
}

// The total is the size of the full text; the preview's own size would be just the limit plus 2.
QString moreNote(qsizetype total) {
    const AppStrings s = AppStrings::of();
    return s.isJapanese ? QStringLiteral("先頭の%1文字を表示（全%2文字）").arg(kBackupPreviewChars).arg(total)
                        : QStringLiteral("Showing the first %1 of %2 characters").arg(kBackupPreviewChars).arg(total);
}

}  // namespace

ExportResultDialog::ExportResultDialog(QByteArray json, QString label, QWidget* parent)
    : QDialog(parent), json_(std::move(json)), label_(std::move(label)) {
    const AppStrings s = AppStrings::of();
    setObjectName(QStringLiteral("exportResultDialog"));
    setWindowTitle(s.jsonExportTitle());
    setModal(true);
    resize(620, 560);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->addWidget(dialogTitle(s.jsonExportTitle(), this));
    // Read from the member, because the constructor parameter has already been moved from.
    const QString text = QString::fromUtf8(json_);
    auto* view = new QPlainTextEdit(this);
    view->setObjectName(QStringLiteral("exportText"));
    view->setReadOnly(true);
    // Must follow setReadOnly, which resets these flags; this adds selection by keyboard.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setFixedHeight(400);
    view->setPlainText(preview(text));
    view->setAccessibleName(s.jsonExportTitle());
    v->addWidget(view);
    if (text.size() > kBackupPreviewChars) v->addWidget(new QLabel(moreNote(text.size()), this));

    auto* buttons = new QHBoxLayout;
    auto* copyButton = new QPushButton(s.copy(), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    auto* saveButton = new QPushButton(extraIcon(ExtraIcon::save, AppColorScheme::current().primary, 18), s.saveToFile(), this);
    saveButton->setObjectName(QStringLiteral("saveFileButton"));
    auto* closeButton = new QPushButton(s.close(), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    for (auto* b : {copyButton, saveButton, closeButton}) b->setAutoDefault(false);
    buttons->addWidget(copyButton);
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    v->addLayout(buttons);
    connect(copyButton, &QPushButton::clicked, this, &ExportResultDialog::copy);
    connect(saveButton, &QPushButton::clicked, this, &ExportResultDialog::saveToFile);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Puts the complete JSON on the clipboard, even when the box shows only its beginning.
void ExportResultDialog::copy() {
    QApplication::clipboard()->setText(QString::fromUtf8(json_));
    MessageBar::showMessage(this, AppStrings::of().copiedToClipboard());
}

void ExportResultDialog::saveToFile() {
    const AppStrings s = AppStrings::of();
    try {
        // Any result other than success passes without a message; a thrown error is reported in
        // the message bar, and the dialog stays open either way.
        if (JsonFileDialogs::exportJsonFile(this, json_, label_) == ExportFileResult::success) {
            MessageBar::showMessage(this, s.fileSaved());
        }
    } catch (const std::exception& e) {
        MessageBar::showMessage(this, s.exportFailed(QString::fromUtf8(e.what())));
    }
}

ImportDialog::ImportDialog(QWidget* parent) : QDialog(parent) {
    const AppStrings s = AppStrings::of();
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(s.jsonImportTitle());
    setModal(true);
    resize(560, 420);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(10);
    v->addWidget(dialogTitle(s.jsonImportTitle(), this));
    auto* fromFile = new QPushButton(extraIcon(ExtraIcon::file, AppColorScheme::current().primary, 18), s.importFromFile(), this);
    fromFile->setObjectName(QStringLiteral("importFromFile"));
    fromFile->setAutoDefault(false);
    v->addWidget(fromFile, 0, Qt::AlignLeft);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("importText"));
    editor_->setPlaceholderText(s.importHint());
    editor_->setAccessibleName(s.importHint());
    // Ten text lines plus 12 pixels: a line spacing of 17 gives 182.
    editor_->setFixedHeight(QFontMetrics(editor_->font()).lineSpacing() * 10 + 12);
    v->addWidget(editor_);
    note_ = new QLabel(this);
    note_->hide();
    v->addWidget(note_);
    error_ = hintLabel(QString(), this, AppColorScheme::current().error);
    error_->setObjectName(QStringLiteral("importError"));
    error_->hide();
    v->addWidget(error_);
    // Enter belongs to the text being pasted, so "Next" is no default button.
    const DialogButtons buttons = addDialogButtons(this, v, s.next(), QStringLiteral("nextButton"), false);
    // Kept so that next() can disable the button while a check runs.
    next_ = buttons.confirm;
    connect(fromFile, &QPushButton::clicked, this, &ImportDialog::loadFromFile);
    connect(next_, &QPushButton::clicked, this, &ImportDialog::next);
    // An error describes the text that was checked, so any change to the box, including a loaded
    // file, hides it.
    connect(editor_, &QPlainTextEdit::textChanged, error_, &QWidget::hide);
    editor_->setFocus();
}

// An empty string means there is nothing to object to, and next() then accepts the dialog. The
// empty check result counts as such, just like ok, so accepted text may hold no backup.
QString ImportDialog::checkMessage(DataManagement::ImportCheck check, const AppStrings& s) {
    using C = DataManagement::ImportCheck;
    switch (check) {
    case C::empty:
    case C::ok: return {};
    case C::invalid: return s.invalidJson();
    case C::noDays:
    case C::daysNotList: return s.notABackup();
    case C::noReadableDay: return s.noReadableDays();
    }
    // Reached only by a value outside the cases above, which is reported as invalid JSON.
    return s.invalidJson();
}

void ImportDialog::next() {
    // One check at a time: the flag also stops calls that don't come through the disabled button.
    if (checking_) return;
    checking_ = true;
    next_->setEnabled(false);
    // A backup of many years is megabytes of text: checked on a pool thread. The watcher is
    // the dialog's, so a dialog closed meanwhile hears nothing of it.
    auto* watcher = new QFutureWatcher<DataManagement::ImportCheck>(this);
    // Connected before setFuture, so that even a job that ends at once is noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // The watcher is still emitting here, so its deletion is deferred; result() below can
        // still be read.
        watcher->deleteLater();
        checking_ = false;
        next_->setEnabled(true);
        const QString message = checkMessage(watcher->result(), AppStrings::of());
        if (message.isEmpty()) {
            // Emitted after either outcome, here before the dialog closes, so a listener hears of
            // the check first.
            Q_EMIT checked();
            accept();
            return;
        }
        error_->setText(message);
        error_->show();
        Q_EMIT checked();
    });
    // The text is converted on the UI thread and the job owns its bytes, so the worker touches no
    // widget.
    watcher->setFuture(QtConcurrent::run(
        [bytes = text().toUtf8()] { return DataManagement::checkImportTextNow(bytes); }));
}

// A non-empty loaded_ means the box holds just a preview, so callers must use this and not the
// editor.
QString ImportDialog::text() const { return loaded_.isEmpty() ? editor_->toPlainText() : loaded_; }

void ImportDialog::setLoadedText(const QString& text) {
    // Text of exactly the limit still goes into the box whole and stays editable.
    if (text.size() > kBackupPreviewChars) {
        loaded_ = text;
        editor_->setPlainText(preview(text));
        // Edits to a preview would be lost, since text() returns loaded_; the box stays locked
        // until a shorter text is loaded.
        editor_->setReadOnly(true);
        note_->setText(moreNote(text.size()));
        note_->show();
    } else {
        // Without this, text() would go on returning an earlier long file instead of the box.
        loaded_.clear();
        editor_->setReadOnly(false);
        editor_->setPlainText(text);
        note_->hide();
    }
}

void ImportDialog::loadFromFile() {
    const AppStrings s = AppStrings::of();
    try {
        bool notUtf8 = false;
        const auto text = JsonFileDialogs::pickJsonFile(this, &notUtf8);
        // A file that is not UTF-8 text leaves the box as it is.
        if (notUtf8) MessageBar::showMessage(this, s.notUtf8File());
        // With no value, both the box and loaded_ stay untouched. A present but empty text does
        // count: it empties the box and unlocks it.
        if (text) setLoadedText(*text);
    } catch (const std::exception& e) {
        MessageBar::showMessage(this, s.importFailed(QString::fromUtf8(e.what())));
    }
}
