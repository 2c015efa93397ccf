/*
 * Builds the notebook form around one NotebookDraft and turns it into a finished profile. Kind,
 * colour, protection and section changes go into the draft at once, while the text fields are
 * copied into it only when saving. refresh() derives visibility, echo mode, key lock and test
 * state from the draft and a few flags, so handlers change the state first and call it afterwards.
 * On saving the draft validates itself: a profile closes the dialog, errors appear below their
 * fields. The connection test is a coroutine that works on the field texts, not on the draft.
 */
#include "settings/notebook_profile_dialog.h"

#include "kit/app_icon.h"
#include "kit/confirm_dialog.h"
#include "kit/dialog_parts.h"
#include "kit/extra_icons.h"
#include "kit/icon_button.h"
#include "kit/message_bar.h"
#include "kit/segmented_choice.h"
#include "kit/switch_button.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "providers/server_contact.h"
#include "settings/color_swatch.h"
#include "settings/section_order_list.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QWidget* heading(ExtraIcon icon, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 0);
    auto* pic = new QLabel(row);
    pic->setPixmap(extraIcon(icon, AppColorScheme::current().primary, 18).pixmap(18, 18));
    h->addWidget(pic);
    auto* title = new QLabel(text, row);
    title->setFont(AppFonts::font(14, QFont::Bold));
    h->addWidget(title, 1);
    return row;
}

// A text field with its label above it (both go into the parent's layout by the caller).
QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppFonts::font(12.5, QFont::Medium));
    return label;
}

// The visible label is a separate widget that is not linked to the field, so the text is also set
// as the accessible name. The placeholder is just a default; the server URL field replaces it with
// an example.
QLineEdit* field(const QString& label, const QString& objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    edit->setMinimumHeight(36);
    return edit;
}

}  // namespace

// Members are initialised in the order of their declaration, draft_ before all_, so forNew() reads
// allNotebooks before std::move takes its contents. Swapping the two declarations would hand it a
// moved-from list.
NotebookProfileDialog::NotebookProfileDialog(const std::optional<NotebookProfile>& existing,
                                             QList<NotebookProfile> allNotebooks, ServerContact& server,
                                             QWidget* parent)
    : QDialog(parent),
      draft_(existing ? NotebookDraft::forExisting(*existing) : NotebookDraft::forNew(allNotebooks)),
      all_(std::move(allNotebooks)),
      server_(server) {
    const AppStrings s = AppStrings::of();
    const AppColorScheme scheme = AppColorScheme::current();
    setObjectName(QStringLiteral("notebookDialog"));
    setWindowTitle(existing ? s.editNotebook() : s.addNotebook());
    setModal(true);
    resize(560, 720);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 16, 0, 12);
    auto* title = dialogTitle(windowTitle(), this, 19);
    title->setContentsMargins(24, 0, 24, 4);
    outer->addWidget(title);

    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus);  // it follows the focus through the fields
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll_);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(24, 8, 24, 8);
    v->setSpacing(10);

    kind_ = new SegmentedChoice(content);
    kind_->setObjectName(QStringLiteral("notebookKind"));
    kind_->addOption(false, s.serverNotebookKind());
    kind_->addOption(true, s.localNotebook());
    // Set before the connect below: a valueChanged signal at this point would run refresh(), which
    // uses widgets that are created further down.
    kind_->setCurrentValue(draft_.isLocal);
    connect(kind_, &SegmentedChoice::valueChanged, this, [this](const QVariant& value) {
        draft_.isLocal = value.toBool();
        refresh();
    });
    v->addWidget(kind_);

    name_ = field(s.notebookName(), QStringLiteral("notebookName"), content);
    name_->setText(draft_.label);
    v->addWidget(fieldLabel(s.notebookName(), content));
    v->addWidget(name_);

    v->addWidget(hintLabel(s.symbolColor(), content, scheme.onSurfaceVariant));
    auto* palette = new QHBoxLayout;
    palette->setSpacing(8);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < NotebookDraft::palette().size(); ++i) {
        const QString hex = NotebookDraft::palette()[i];
        auto* swatch = new ColorSwatch(QColor(hex), QSize(22, 28), 3.5, content);
        // mid(1) drops the leading character, so a palette entry "#1A2B3C" would give the object
        // name "swatch_1A2B3C".
        swatch->setObjectName(QStringLiteral("swatch_") + hex.mid(1));
        swatch->setCheckable(true);
        swatch->setFocusPolicy(Qt::StrongFocus);
        swatch->setAccessibleName(s.colorName(i));
        swatch->setToolTip(s.colorName(i));
        // The comparison ignores case, so "#aabbcc" in a profile matches "#AABBCC" in the palette.
        // A colour outside the palette leaves every swatch unchecked, and the dialog does not
        // touch the draft's colour until one is clicked.
        swatch->setChecked(draft_.colorHex.compare(hex, Qt::CaseInsensitive) == 0);
        group->addButton(swatch);
        // clicked comes from the user's choice and not from setChecked() above, so building the
        // palette does not write to the draft. hex is captured by value because the loop variable
        // is gone by then.
        connect(swatch, &QAbstractButton::clicked, this, [this, hex] { draft_.colorHex = hex; });
        swatches_.append(swatch);
        palette->addWidget(swatch);
    }
    palette->addStretch(1);
    v->addLayout(palette);

    serverBlock_ = new QWidget(content);
    auto* serverLayout = new QVBoxLayout(serverBlock_);
    serverLayout->setContentsMargins(0, 0, 0, 0);
    serverLayout->setSpacing(8);
    buildServerBlock(serverLayout);
    v->addWidget(serverBlock_);

    auto* protectRow = new QHBoxLayout;
    auto* protectTexts = new QVBoxLayout;
    auto* protectTitle = new QLabel(s.deleteProtection(), content);
    protectTitle->setFont(AppFonts::font(14, QFont::Medium));
    protectTexts->addWidget(protectTitle);
    protectTexts->addWidget(hintLabel(s.deleteProtectionSubtitle(), content, scheme.onSurfaceVariant));
    protectRow->addLayout(protectTexts, 1);
    protect_ = new SwitchButton(content);
    protect_->setObjectName(QStringLiteral("deleteProtection"));
    protect_->setAccessibleName(s.deleteProtection());
    protect_->setChecked(draft_.isDeleteProtected);
    connect(protect_, &SwitchButton::toggled, this, [this](bool on) { draft_.isDeleteProtected = on; });
    protectRow->addWidget(protect_, 0, Qt::AlignVCenter);
    v->addLayout(protectRow);

    v->addWidget(heading(ExtraIcon::dragHandle, s.sectionsHeading(), content));
    v->addWidget(hintLabel(s.sectionsHint(), content, scheme.onSurfaceVariant));
    sections_ = new SectionOrderList(content);
    sections_->setObjectName(QStringLiteral("sectionList"));
    connect(sections_, &SectionOrderList::toggled, this, &NotebookProfileDialog::handleSectionToggle);
    // The draft carries out the move and the list is then filled from it again, so the rows show
    // the order that will be saved.
    connect(sections_, &SectionOrderList::moveRequested, this, [this](int from, int to) {
        draft_.moveSection(from, to);
        sections_->setSections(draft_.allSectionsOrder, draft_.selectedSections);
    });
    v->addWidget(sections_);
    v->addStretch(1);
    scroll_->setWidget(content);
    outer->addWidget(scroll_, 1);

    const DialogButtons buttons = addDialogButtons(this, outer, s.save(), QStringLiteral("saveButton"));
    buttons.row->setContentsMargins(24, 8, 24, 0);
    connect(buttons.confirm, &QPushButton::clicked, this, &NotebookProfileDialog::save);

    // This has to wait until all widgets exist, since refresh() touches the server block and the
    // section list. It also fills that list for the first time and hides the empty error lines.
    refresh();
    name_->setFocus();
}

// Needs serverBlock_ to be set, as it is the parent of the widgets made here. The block is built
// for a local notebook too and merely hidden by refresh(), so server values already typed survive
// switching the kind back and forth.
void NotebookProfileDialog::buildServerBlock(QVBoxLayout* v) {
    const AppStrings s = AppStrings::of();
    const AppColorScheme scheme = AppColorScheme::current();
    QWidget* block = serverBlock_;
    v->addWidget(heading(ExtraIcon::cloud, s.syncServerSettings(), block));

    dbName_ = field(s.syncJournalId(), QStringLiteral("journalId"), block);
    dbName_->setText(draft_.dbName);
    v->addWidget(fieldLabel(s.syncJournalId(), block));
    v->addWidget(dbName_);
    v->addWidget(hintLabel(s.syncJournalIdHint(), block, scheme.onSurfaceVariant));
    dbNameError_ = hintLabel(QString(), block, scheme.error);
    dbNameError_->setObjectName(QStringLiteral("journalIdError"));
    v->addWidget(dbNameError_);
    // textEdited fires for the user's edits but not for setText(), so an error stays until the
    // field is really changed. The label is hidden as well as cleared, so that it takes no room in
    // the layout.
    connect(dbName_, &QLineEdit::textEdited, this, [this] { dbNameError_->clear(), dbNameError_->hide(); });

    serverUrl_ = field(s.serverUrl(), QStringLiteral("serverUrl"), block);
    serverUrl_->setText(draft_.serverUrl);
    serverUrl_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    serverUrl_->setPlaceholderText(s.serverUrlExample());
    v->addWidget(fieldLabel(s.serverUrl(), block));
    v->addWidget(serverUrl_);
    // Saving stays allowed; the line only says what travels unprotected.
    urlWarning_ = hintLabel(s.unprotectedUrlWarning(), block, scheme.error, 3);
    urlWarning_->setObjectName(QStringLiteral("unprotectedUrlWarning"));
    v->addWidget(urlWarning_);
    connect(serverUrl_, &QLineEdit::textChanged, this,
            [this](const QString& url) { urlWarning_->setVisible(ServerContact::isUnprotectedRemote(url)); });
    // The URL was put into the field before the connect above, so its first state has to be worked
    // out here.
    urlWarning_->setVisible(ServerContact::isUnprotectedRemote(draft_.serverUrl));

    apiKey_ = field(s.accessKey(), QStringLiteral("accessKey"), block);
    apiKey_->setText(draft_.apiKey);
    v->addWidget(fieldLabel(s.accessKey(), block));
    v->addWidget(apiKey_);
    v->addWidget(hintLabel(s.accessKeyHint(), block, scheme.onSurfaceVariant));

    v->addWidget(heading(ExtraIcon::policy, s.encryptionHeading(), block));
    // A saved notebook without a key of its own is encrypted with its access key.
    if (draft_.existing && draft_.existing->serverCanRead() && !draft_.existing->serverUrl.isEmpty()) {
        auto* readable = hintLabel(s.serverCanReadNotebook(), block, scheme.error, 4);
        readable->setObjectName(QStringLiteral("serverCanRead"));
        v->addWidget(readable);
        auto* change = new QPushButton(s.changeEncryptionKeyAction(), block);
        change->setObjectName(QStringLiteral("changeEncryptionKey"));
        // Push buttons in a QDialog are auto-default. Without this, Enter in a text field could
        // press this button and close the dialog.
        change->setAutoDefault(false);
        connect(change, &QPushButton::clicked, this, [this] {
            // The dialog ends as Rejected with an empty result(), just as after a cancel; this
            // flag is the difference the caller can see. It is set before reject(), so it already
            // holds when the rejected signal is handled.
            changeKeyRequested_ = true;
            reject();
        });
        auto* changeRow = new QHBoxLayout;
        changeRow->addWidget(change);
        changeRow->addStretch(1);
        v->addLayout(changeRow);
    }
    v->addWidget(fieldLabel(s.encryptionKey(), block));
    auto* keyRow = new QHBoxLayout;
    encryptionKey_ = field(s.encryptionKey(), QStringLiteral("encryptionKey"), block);
    encryptionKey_->setMaxLength(NotebookDraft::kMaxKeyLength);
    encryptionKey_->setText(draft_.encryptionKey);
    keyRow->addWidget(encryptionKey_, 1);
    keyCounter_ = hintLabel(QString(), block, scheme.onSurfaceVariant);
    keyRow->addWidget(keyCounter_);
    lock_ = new IconButton(AppIcon::lock, s.keyLockedTip(), block);
    lock_->setObjectName(QStringLiteral("unlockKey"));
    connect(lock_, &QAbstractButton::clicked, this, &NotebookProfileDialog::requestUnlockKey);
    keyRow->addWidget(lock_);
    eye_ = new IconButton(AppIcon::lock, s.showKey(), block);
    eye_->setObjectName(QStringLiteral("showKey"));
    // The painter looks at showKey_ each time it paints, so one button serves both states and
    // refresh() only has to request a repaint.
    eye_->setIconPainter([this](QPainter& p, const QRectF& box, const QColor& c) {
        paintExtraIcon(p, showKey_ ? ExtraIcon::eyeOff : ExtraIcon::eye, box, c);
    });
    connect(eye_, &QAbstractButton::clicked, this, [this] {
        showKey_ = !showKey_;
        refresh();
    });
    keyRow->addWidget(eye_);
    v->addLayout(keyRow);
    connect(encryptionKey_, &QLineEdit::textChanged, this, [this](const QString& text) {
        keyCounter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(NotebookDraft::kMaxKeyLength));
    });
    connect(encryptionKey_, &QLineEdit::textEdited, this, [this] { keyError_->clear(), keyError_->hide(); });
    // The key was set before textChanged was connected, so the counter needs this first value. A
    // key of 12 characters shows "12/" and then the limit. size() counts UTF-16 units, so a
    // character outside the basic plane adds two.
    keyCounter_->setText(QStringLiteral("%1/%2").arg(draft_.encryptionKey.size()).arg(NotebookDraft::kMaxKeyLength));
    v->addWidget(hintLabel(s.encryptionKeyHint(), block, scheme.onSurfaceVariant, 5));
    keyError_ = hintLabel(QString(), block, scheme.error);
    keyError_->setObjectName(QStringLiteral("encryptionKeyError"));
    v->addWidget(keyError_);

    test_ = new QPushButton(s.testConnection(), block);
    test_->setObjectName(QStringLiteral("testConnection"));
    test_->setMinimumHeight(38);
    test_->setAutoDefault(false);
    test_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 19px; color: %2; }")
                             .arg(scheme.outline.name(), scheme.primary.name()));
    testSpinner_ = addBusyMark(test_);
    // The returned task is dropped on purpose: a QCoro task starts running when called and goes on
    // without its handle.
    connect(test_, &QPushButton::clicked, this, [this] { testConnection(); });
    v->addWidget(test_);
    testLine_ = new QLabel(block);
    testLine_->setObjectName(QStringLiteral("testResult"));
    testLine_->setWordWrap(true);
    testLine_->hide();
    v->addWidget(testLine_);
}

// Can be called at any time after construction and as often as needed: it leaves the text of the
// input fields alone, so typing is not lost.
void NotebookProfileDialog::refresh() {
    const AppStrings s = AppStrings::of();
    serverBlock_->setVisible(!draft_.isLocal);
    // Both keys are secrets: they show only while the eye button says so.
    const QLineEdit::EchoMode echo = showKey_ ? QLineEdit::Normal : QLineEdit::Password;
    encryptionKey_->setEchoMode(echo);
    apiKey_->setEchoMode(echo);
    // A locked key can still be shown with the eye button and is still read by readFields(); it
    // just cannot be edited until requestUnlockKey() lifts the lock.
    encryptionKey_->setReadOnly(draft_.isKeyLocked);
    lock_->setVisible(draft_.isKeyLocked);
    eye_->setLabel(showKey_ ? s.hideKey() : s.showKey());
    eye_->update();
    dbNameError_->setVisible(!dbNameError_->text().isEmpty());
    keyError_->setVisible(!keyError_->text().isEmpty());
    // The disabled button keeps a second test from being started by a click while one is running.
    // Its text is emptied so that the busy mark stands alone.
    test_->setEnabled(!testing_);
    test_->setText(testing_ ? QString() : s.testConnection());
    testSpinner_->setVisible(testing_);
    testSpinner_->setBusy(testing_);
    if (testResult_ && !testing_) {
        const AppColorScheme scheme = AppColorScheme::current();
        const TestConnectionResult& r = *testResult_;
        // The order matters, the first match wins. A missing scheme is named only when the server
        // gave no more exact reason: a bare host name that fails gets the scheme hint, but one
        // that answers "unauthorized" gets the access key message.
        testLine_->setText(r.success ? s.connected()
                           : r.isUpdateRequired ? s.updateRequired()
                           : r.isUnauthorized ? s.accessKeyRejected()
                           : testedWithoutScheme_ ? s.urlNeedsScheme()
                                                  : s.notConnected());
        testLine_->setStyleSheet(QStringLiteral("color: %1;").arg(r.success ? QStringLiteral("#2E7D32") : scheme.error.name()));
        testLine_->show();
    } else {
        testLine_->hide();
    }
    sections_->setSections(draft_.allSectionsOrder, draft_.selectedSections);
}

// Has to run before draft_.save(), or the draft would check the values it was opened with. The
// texts are copied untrimmed, and those of the hidden server block are copied for a local notebook
// too.
void NotebookProfileDialog::readFields() {
    draft_.label = name_->text();
    draft_.dbName = dbName_->text();
    draft_.serverUrl = serverUrl_->text();
    draft_.apiKey = apiKey_->text();
    draft_.encryptionKey = encryptionKey_->text();
}

void NotebookProfileDialog::showErrors(NotebookDraft::DbNameError dbError, NotebookDraft::KeyError keyError) {
    const AppStrings s = AppStrings::of();
    using D = NotebookDraft::DbNameError;
    using K = NotebookDraft::KeyError;
    // A value other than these two gives an empty text, which removes the message of an earlier
    // attempt. The key text below works the same way for K::none.
    dbNameError_->setText(dbError == D::empty ? s.journalIdRequired() : dbError == D::duplicate ? s.journalIdTaken() : QString());
    QString key;
    switch (keyError) {
        case K::empty: key = s.keyRequired(); break;
        case K::tooShort: key = s.keyTooShort(); break;
        case K::tooLong: key = s.keyTooLong(); break;
        case K::notPrintable: key = s.keyNotPrintable(); break;
        case K::none: break;
    }
    keyError_->setText(key);
    // refresh() shows an error label only if it has text, so both texts must be set before this
    // call.
    refresh();
    // The first field in error takes the focus and is scrolled into view.
    QLineEdit* first = dbError != D::none ? dbName_ : keyError != K::none ? encryptionKey_ : nullptr;
    // With a duplicate journal id and a key that is too short, both messages appear but the focus
    // goes to the journal id, the upper field.
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        scroll_->ensureWidgetVisible(first);
    }
}

void NotebookProfileDialog::save() {
    readFields();
    const NotebookDraft::Result outcome = draft_.save(all_);
    if (outcome.profile) {
        // Stored before accept(), so that result() is filled when the accepted signal is handled
        // and exec() returns.
        result_ = outcome.profile;
        accept();
        return;
    }
    // These errors belong to fields inside the server block, which is hidden for a local notebook.
    if (!draft_.isLocal) showErrors(outcome.dbNameError, outcome.keyError);
}

// The list is filled again even when the draft refuses the change, which puts the switch back.
// With one section left, switching it off brings the message and the section stays shown.
void NotebookProfileDialog::handleSectionToggle(DaySectionType section, bool shown) {
    if (!draft_.setSectionShown(section, shown)) {
        MessageBar::showMessage(this, AppStrings::of().oneSectionRequired());
    }
    sections_->setSections(draft_.allSectionsOrder, draft_.selectedSections);
}

void NotebookProfileDialog::requestUnlockKey() {
    const AppStrings s = AppStrings::of();
    const bool yes = ConfirmDialog::ask(this, {.title = s.changeKeyTitle(),
                                               .text = s.changeKeyText(),
                                               .confirmLabel = s.changeKey(),
                                               .cancelLabel = s.cancel(),
                                               .destructive = true,
                                               .filled = true,
                                               .warningIcon = true});
    if (!yes) return;
    draft_.isKeyLocked = false;
    // This makes the key field writable and hides the lock button that was just clicked, so the
    // focus is then given to the field. Only the draft is unlocked; a cancelled dialog changes
    // nothing in the saved notebook.
    refresh();
    encryptionKey_->setFocus();
}

QCoro::Task<void> NotebookProfileDialog::testConnection() {
    // The dialog can be destroyed while the server's answer is awaited; the pointer then turns
    // null.
    QPointer<NotebookProfileDialog> self(this);
    // Must be read before refresh(), because disabling the button takes the focus away from it.
    const bool hadFocus = focusWidget() == test_;
    testing_ = true;
    // Drops the previous verdict, so that an old result cannot be taken for that of the new test.
    testResult_.reset();
    refresh();  // disables the button, which passes the focus on
    // Remembers where the focus landed, to notice later whether the user moved it. If they go on
    // to another field during the test, the widgets differ and the focus stays there.
    const QPointer<QWidget> passedTo = focusWidget();
    // The result belongs to the values read here, even if the fields change meanwhile.
    const QString url = serverUrl_->text().trimmed();
    const bool withoutScheme = !url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
                               !url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    auto testing = server_.testConnection(url, apiKey_->text().trimmed(), dbName_->text().trimmed());
    const TestConnectionResult result = co_await std::move(testing);
    // From here on members and widgets are used, which is allowed only while the dialog exists.
    // The coroutine's own locals stay valid either way.
    if (!self) co_return;
    // Cleared before refresh(), which shows a result only when no test is running.
    testing_ = false;
    testResult_ = result;
    testedWithoutScheme_ = withoutScheme;
    refresh();
    // A keyboard user stays on the button, unless the focus was moved meanwhile.
    if (hadFocus && focusWidget() == passedTo.data()) test_->setFocus(Qt::OtherFocusReason);
}
