/*
 * Builds the settings page as a scrolling column of sections and keeps its controls in step with
 * the settings state. build() creates the widgets and connects them to notifier calls or dialog
 * flows, with the coroutines run detached. When the notifier reports a change, refresh() writes
 * the state back into the controls and makes the notebook and preset rows anew. A language change
 * queues another build(), so widget pointers held by the screen are good only until then. Colours
 * are applied separately, on each build and whenever the appearance changes.
 */
#include "settings/settings_screen.h"

#include "settings/settings_exchange.h"

#include "kit/app_icon.h"
#include "kit/app_shortcuts.h"
#include "kit/extra_icons.h"
#include "kit/icon_button.h"
#include "kit/layout_rows.h"
#include "kit/list_row.h"
#include "kit/page_overlay.h"
#include "kit/run_detached.h"
#include "kit/segmented_choice.h"
#include "kit/switch_button.h"
#include "kit/tab_order.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "models/app_version.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "settings/active_profile_badge.h"
#include "settings/notebook_row.h"
#include "settings/settings_section.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The icon is captured by value because the painter runs later, whenever the row or section is
// drawn, with the colour given at that time.
ListRow::IconPainter extra(ExtraIcon icon) {
    return [icon](QPainter& p, const QRectF& box, const QColor& c) { paintExtraIcon(p, icon, box, c); };
}
ListRow::IconPainter app(AppIcon icon) {
    return [icon](QPainter& p, const QRectF& box, const QColor& c) { paintAppIcon(p, icon, box, c); };
}

// A row with a title, a subtitle and a switch at its end; clicking the row flips the switch.
ListRow* switchRow(const QString& title, const QString& subtitle, ListRow::IconPainter icon, SwitchButton* sw,
                   QWidget* parent) {
    auto* row = new ListRow(parent);
    // Callers that want no leading icon pass {}, which makes an empty painter and is skipped here.
    if (icon) row->setLeadingIcon(std::move(icon));
    row->setTitle(title);
    row->setSubtitle(subtitle);
    sw->setAccessibleName(title);
    sw->setFocusPolicy(Qt::NoFocus);  // the row takes the focus and flips it
    row->addTrailing(sw);
    // The row forwards its click to the switch, so handlers connected to the switch run whether
    // the row or the switch was clicked. The switch is the context object, so the connection ends
    // with it.
    QObject::connect(row, &QAbstractButton::clicked, sw, [sw] { sw->click(); });
    return row;
}

}  // namespace

SettingsScreen::SettingsScreen(ProviderScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("settingsScreen"));
    // Not a Tab stop (it would show nothing); clicking its background still takes the focus,
    // so that Esc closes it.
    setFocusPolicy(Qt::ClickFocus);
    // Has to come before the two subscriptions below: applyColors() and refresh() use controls
    // that build() creates.
    build();
    ActiveAppearance::watch(this, [this] { applyColors(); });
    connect(&scope_.settings(), &SettingsNotifier::stateChanged, this, &SettingsScreen::refresh);
}

SettingsScreen::~SettingsScreen() = default;

SettingsScreen* SettingsScreen::open(ProviderScope& scope, QWidget* from) {
    auto* screen = new SettingsScreen(scope);
    PageOverlay::push(from, screen);
    return screen;
}

// Appends a section to the column, so the order of calls is the order on the screen. The icon
// travels as an int because it can come from two enums, and isExtra must name the right one: the
// wrong flag still compiles but picks from the other set. column_ and its layout must already
// exist.
SettingsSection* SettingsScreen::addSection(int icon, bool isExtra, const QString& title) {
    SettingsSection::IconPainter painter = isExtra ? extra(ExtraIcon(icon)) : app(AppIcon(icon));
    auto* section = new SettingsSection(std::move(painter), title, column_);
    column_->layout()->addWidget(section);
    sections_.append(section);
    return section;
}

// Makes a section holding a single choice. Option values are plain ints, so callers cast their
// enums on the way in and back in onChange, which receives the value of the newly chosen option.
SegmentedChoice* SettingsScreen::addSelector(int icon, const QString& title, const QString& objectName,
                                             const QList<QPair<int, QString>>& options,
                                             std::function<void(int)> onChange) {
    SettingsSection* section = addSection(icon, true, title);
    auto* choice = new SegmentedChoice(section);
    choice->setObjectName(objectName);
    for (const auto& [value, label] : options) choice->addOption(value, label);
    choice->setAccessibleName(title);
    connect(choice, &SegmentedChoice::valueChanged, this, [onChange](const QVariant& v) { onChange(v.toInt()); });
    section->body()->addWidget(choice);
    return choice;
}

// Makes the whole page, the first time and again after a language change, and reassigns the widget
// members as it goes. Nothing outside should keep a pointer to a control across a call.
void SettingsScreen::build() {
    const AppStrings s = AppStrings::of();
    // A rebuild (after a language change) replaces the bar and the body; open dialogs stay.
    for (QWidget* old : {bar_, static_cast<QWidget*>(scroll_)}) {
        // Both pointers must be null before the first build, when there is nothing to replace.
        if (!old) continue;
        old->hide();
        // Detached at once, so the old parts are no longer children of the screen while the new
        // ones are laid out. The deletion itself waits for the event loop.
        old->setParent(nullptr);
        old->deleteLater();
    }
    // A widget takes a new layout only when it has none, so the old one must go before outer is
    // made. On the first build this deletes null, which does nothing.
    delete layout();
    // These are pointers to sections inside the body just discarded; addSection() fills the list
    // again.
    sections_.clear();
    // A QWidget subclass paints a style sheet background only with this attribute, and
    // applyColors() sets the page colour that way.
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget(this);
    bar_ = bar;
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 16, 0);
    // The Esc key named in the button's text is handled in keyPressEvent(), so the two must change
    // together.
    back_ = new IconButton(AppIcon::chevronLeft, s.withKeys(s.back(), app_shortcuts::keysText({QKeySequence(Qt::Key_Escape)})), bar);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setIconPainter([](QPainter& p, const QRectF& box, const QColor& c) { paintExtraIcon(p, ExtraIcon::arrowBack, box, c); });
    connect(back_, &QAbstractButton::clicked, this, &QWidget::close);
    barLayout->addWidget(back_);
    title_ = new QLabel(s.settingsTitle(), bar);
    title_->setFont(AppFonts::font(20, QFont::Bold));
    barLayout->addWidget(title_, 1);
    outer->addWidget(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("settingsBody"));
    scroll_->setFocusPolicy(Qt::NoFocus);  // no stop of its own: it follows the focus down the screen
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll_);
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(16, 8, 16, 24);
    column_ = new QWidget(holder);
    column_->setMaximumWidth(kColumnWidth);
    auto* col = new QVBoxLayout(column_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    centred->addStretch(1);
    // The stretches 1, 100 and 1 give the column nearly the full width: of 1020 free pixels about
    // 1000, with 10 on each side. Once it reaches kColumnWidth, the two sides share the rest
    // equally, which centres it.
    centred->addWidget(column_, 100);
    centred->addStretch(1);

    // 1. Notebooks
    auto* notebooks = addSection(int(ExtraIcon::book), true, s.notebookManagement());
    // The loading mark stays in the section for good; refreshNotebooks() shows or hides it and
    // enables or disables the list below.
    notebooksLoading_ = new QWidget(notebooks);
    notebooksLoading_->setObjectName(QStringLiteral("notebooksLoading"));
    auto* loadingRow = new QHBoxLayout(notebooksLoading_);
    loadingRow->setContentsMargins(4, 4, 4, 4);
    auto* spinner = new QProgressBar(notebooksLoading_);
    spinner->setRange(0, 0);  // a busy mark: no known end
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 4);
    spinner->setAccessibleName(s.notebooksLoading());
    loadingRow->addWidget(spinner);
    auto* loadingText = new QLabel(s.notebooksLoading(), notebooksLoading_);
    loadingText->setWordWrap(true);
    loadingRow->addWidget(loadingText, 1);
    notebooks->body()->addWidget(notebooksLoading_);
    // The rows get a holder of their own so that refreshNotebooks() can disable them together and
    // tell whether the focus is inside the list.
    auto* listHolder = new QWidget(notebooks);
    notebookList_ = new QVBoxLayout(listHolder);
    notebookList_->setContentsMargins(0, 0, 0, 0);
    notebookList_->setSpacing(2);
    notebooks->body()->addWidget(listHolder);

    // 2-4. Selectors
    language_ = addSelector(int(ExtraIcon::translate), s.language(), QStringLiteral("languageChoice"),
                            {{int(AppLanguage::system), s.useDeviceSetting()},
                             {int(AppLanguage::ja), s.japanese()},
                             {int(AppLanguage::en), s.english()}},
                            [this](int v) {
                                runDetached(scope_.settings().updateAppLanguage(AppLanguage(v)), "updateAppLanguage");
                            });
    category_ = addSelector(int(ExtraIcon::category), s.defaultCategoryTitle(), QStringLiteral("categoryChoice"),
                            {{int(CategoryType::private_), s.categoryPersonal()},
                             {int(CategoryType::business), s.categoryBusiness()}},
                            [this](int v) {
                                runDetached(scope_.settings().setDefaultCategory(CategoryType(v)), "setDefaultCategory");
                            });
    fontSize_ = addSelector(int(ExtraIcon::textSize), s.fontSize(), QStringLiteral("fontSizeChoice"),
                            {{int(FontSizeScale::small), s.sizeSmall()},
                             {int(FontSizeScale::medium), s.sizeMedium()},
                             {int(FontSizeScale::large), s.sizeLarge()}},
                            [this](int v) {
                                runDetached(scope_.settings().updateFontSizeScale(FontSizeScale(v)), "updateFontSizeScale");
                            });

    appearance_ = addSelector(int(ExtraIcon::contrast), s.appearance(), QStringLiteral("appearanceChoice"),
                              {{int(AppAppearance::light), s.appearanceLight()},
                               {int(AppAppearance::dark), s.appearanceDark()},
                               {int(AppAppearance::system), s.appearanceSystem()}},
                              [this](int v) {
                                  runDetached(scope_.settings().setAppearance(AppAppearance(v)), "setAppearance");
                              });

    // The choice holds ints only, so -1 stands for no reminder and 0 for a reminder at the start.
    QList<QPair<int, QString>> leads{{-1, s.reminderOff()}, {0, s.reminderAtStart()}};
    for (const int minutes : SettingsNotifier::kReminderLeadChoices) {
        // Zero is already in the list above, so only positive choices are added: 0 and 10 would
        // add just 10.
        if (minutes > 0) leads.append({minutes, s.reminderMinutesBefore(minutes)});
    }
    reminder_ = addSelector(int(ExtraIcon::calendar), s.remindBeforeCard(), QStringLiteral("reminderChoice"), leads,
                            [this](int v) {
                                // Turns the option back into the setting: -1 becomes no value,
                                // while 0 stays a real lead of zero minutes. refresh() does the
                                // reverse.
                                const std::optional<int> lead = v < 0 ? std::nullopt : std::optional<int>(v);
                                runDetached(scope_.settings().setReminderLeadMinutes(lead), "setReminderLeadMinutes");
                            });

    // 5. Holidays
    auto* holidays = addSection(int(ExtraIcon::flag), true, s.showHolidays());
    holidays_ = new SwitchButton(holidays);
    holidays_->setObjectName(QStringLiteral("holidaysSwitch"));
    connect(holidays_, &SwitchButton::clicked, this, [this](bool on) {
        runDetached(scope_.settings().setShowJapaneseHolidays(on), "setShowJapaneseHolidays");
    });
    holidays->body()->addWidget(switchRow(s.showHolidays(), s.showHolidaysSubtitle(), extra(ExtraIcon::flag), holidays_, holidays));

    // The week view's first day.
    auto* week = addSection(int(ExtraIcon::calendar), true, s.weekViewSection());
    weekStart_ = new SwitchButton(week);
    weekStart_->setObjectName(QStringLiteral("weekStartSwitch"));
    connect(weekStart_, &SwitchButton::clicked, this, [this](bool on) {
        runDetached(scope_.settings().setWeekStartsOnSunday(on), "setWeekStartsOnSunday");
    });
    week->body()->addWidget(switchRow(s.weekStartsOnSunday(), s.weekStartsOnSundaySubtitle(), {}, weekStart_, week));

    // 6. Calendar hand-off
    auto* calendar = addSection(int(ExtraIcon::calendar), true, s.calendarIntegration());
    calendar_ = new SwitchButton(calendar);
    calendar_->setObjectName(QStringLiteral("calendarSwitch"));
    connect(calendar_, &SwitchButton::clicked, this, [this](bool on) {
        runDetached(scope_.settings().setGoogleCalendarEnabled(on), "setGoogleCalendarEnabled");
    });
    calendar->body()->addWidget(switchRow(s.calendarIntegration(), s.calendarIntegrationSubtitle(), {}, calendar_, calendar));
    // Caption and preset rows share one block, so refresh() can hide them together while the
    // calendar switch is off.
    presetsBlock_ = new QWidget(calendar);
    auto* presets = new QVBoxLayout(presetsBlock_);
    presets->setContentsMargins(0, 4, 0, 0);
    auto* caption = new QLabel(s.calendarPresetsCaption(), presetsBlock_);
    caption->setFont(AppFonts::font(12, QFont::DemiBold));
    caption->setObjectName(QStringLiteral("presetsCaption"));
    presets->addWidget(caption);
    auto* presetHolder = new QWidget(presetsBlock_);
    presetList_ = new QVBoxLayout(presetHolder);
    presetList_->setContentsMargins(0, 0, 0, 0);
    presetList_->setSpacing(2);
    presets->addWidget(presetHolder);
    calendar->body()->addWidget(presetsBlock_);

    // 7. Data management
    auto* data = addSection(int(ExtraIcon::save), true, s.dataManagement());
    // Title, subtitle and icon are left out here because they depend on the active notebook;
    // refresh() sets them.
    resetRow_ = new ListRow(data);
    resetRow_->setObjectName(QStringLiteral("resetRow"));
    connect(resetRow_, &QAbstractButton::clicked, this, [this] { runDetached(resetActiveNotebookData(), "reset"); });
    exportRow_ = new ListRow(data);
    exportRow_->setObjectName(QStringLiteral("exportRow"));
    exportRow_->setLeadingIcon(extra(ExtraIcon::upload));
    exportRow_->setTitle(s.jsonExportTitle());
    connect(exportRow_, &QAbstractButton::clicked, this, [this] { runDetached(exportData(), "export"); });
    importRow_ = new ListRow(data);
    importRow_->setObjectName(QStringLiteral("importRow"));
    importRow_->setLeadingIcon(extra(ExtraIcon::download));
    importRow_->setTitle(s.jsonImportTitle());
    connect(importRow_, &QAbstractButton::clicked, this, [this] { runDetached(importData(), "import"); });
    data->body()->addWidget(resetRow_);
    data->body()->addWidget(exportRow_);
    data->body()->addWidget(importRow_);
    // Called on every build, since the earlier rows went away with the old section. They land
    // below the three rows just added.
    addExchangeRows(this, data->body(), scope_);
    badge_ = new ActiveProfileBadge(data);
    data->setHeadingTrailing(badge_);

    // 8. App info
    auto* info = addSection(int(ExtraIcon::info), true, s.appInfo());
    auto* about = new QLabel(s.aboutText(), info);
    about->setWordWrap(true);
    info->body()->addWidget(about);
    // The version built into the program is used only when the application object reports none.
    auto* version = new QLabel(s.versionLine(QCoreApplication::applicationVersion().isEmpty()
                                                 ? QString::fromLatin1(kAppVersion)
                                                 : QCoreApplication::applicationVersion()),
                               info);
    version->setObjectName(QStringLiteral("versionLine"));
    info->body()->addWidget(version);
    auto* privacy = new ListRow(info);
    privacy->setObjectName(QStringLiteral("privacyRow"));
    privacy->setLeadingIcon(extra(ExtraIcon::policy));
    privacy->setTitle(s.privacyPolicy());
    connect(privacy, &QAbstractButton::clicked, this, &SettingsScreen::openPrivacyPolicy);
    info->body()->addWidget(privacy);
    auto* report = new ListRow(info);
    report->setObjectName(QStringLiteral("reportRow"));
    report->setLeadingIcon(extra(ExtraIcon::bug));
    report->setTitle(s.reportBug());
    connect(report, &QAbstractButton::clicked, this, [this] { runDetached(openBugReportDialog(), "problemReport"); });
    info->body()->addWidget(report);

    // Takes up spare height, so the sections stay packed at the top when the window is taller than
    // they are.
    col->addStretch(1);
    // The scroll area now owns the holder, so deleting scroll_ in a later build deletes the
    // sections too.
    scroll_->setWidget(holder);
    outer->addWidget(scroll_, 1);
    // Both calls use the controls made above, so they have to stay at the end. Until refresh()
    // runs, the selectors and switches don't reflect the stored settings.
    applyColors();
    refresh();
}

// The style sheet finds its targets by object name, so the names given in the constructor and in
// build() must match the selectors here.
void SettingsScreen::applyColors() {
    const AppColorScheme scheme = AppColorScheme::current();
    setStyleSheet(QStringLiteral("#settingsScreen { background: %1; }"
                                 "#presetsCaption, #versionLine { color: %2; }")
                      .arg(scheme.pageBackground.name(), scheme.onSurfaceVariant.name()));
    // These icons are made with the scheme's colour, so they must be created again when the
    // appearance changes. 0 and 1 have to keep matching the personal and business options added in
    // build().
    category_->setOptionIcon(0, appIcon(AppIcon::person, scheme.onSurface, 18));
    category_->setOptionIcon(1, appIcon(AppIcon::work, scheme.onSurface, 18));
}

// Copies the whole state into the controls on every change, without checking which part changed.
// Notebook and preset rows are thrown away and remade each time, so no one may hold on to a row
// between two calls.
void SettingsScreen::refresh() {
    const AppStrings s = AppStrings::of();
    const SettingsState& state = scope_.settings().state();
    const NotebookProfile active = state.activeProfile();
    language_->setCurrentValue(int(state.appLanguage));
    category_->setCurrentValue(int(state.defaultCategory));
    fontSize_->setCurrentValue(int(state.fontSizeScale));
    appearance_->setCurrentValue(int(state.appearance));
    // No value selects the off option, -1; a stored 0 selects the one at the start.
    reminder_->setCurrentValue(state.reminderLeadMinutes.value_or(-1));
    holidays_->setChecked(state.showJapaneseHolidays);
    weekStart_->setChecked(state.weekStartsOnSunday);
    calendar_->setChecked(state.isGoogleCalendarEnabled);
    presetsBlock_->setVisible(state.isGoogleCalendarEnabled);

    // One row serves both kinds of notebook: a local one is offered a reset, the others a fetch
    // from the server. The click handler is the same for both, so only the wording and the icon
    // differ here.
    const bool server = !active.isLocal;
    resetRow_->setLeadingIcon(extra(server ? ExtraIcon::cloud : ExtraIcon::sweep));
    resetRow_->setTitle(server ? s.refetchTitle() : s.resetTitle());
    resetRow_->setSubtitle(server ? s.refetchSubtitle() : s.resetSubtitle());
    // The flag that keeps a notebook from being deleted in refreshNotebooks() also blocks this
    // row.
    resetRow_->setEnabled(!active.isDeleteProtected);
    exportRow_->setSubtitle(s.exportSubtitle(active.label));
    importRow_->setSubtitle(s.importSubtitle(active.label));
    // The cast is unchecked, so badge_ must hold nothing but the ActiveProfileBadge created in
    // build().
    static_cast<ActiveProfileBadge*>(badge_)->setNotebook(active);
    refreshNotebooks();
    refreshPresets();
    // The rows above are made anew after the rest of the screen: Tab still goes down the screen.
    orderTabsAsLaidOut(this);
}

// Remakes the notebook rows from the state. The old widgets don't survive, so the focus is
// remembered as a notebook id and an object name, and given to the matching new control at the
// end.
void SettingsScreen::refreshNotebooks() {
    const AppStrings s = AppStrings::of();
    const SettingsState& state = scope_.settings().state();
    // Keep the keyboard focus on the same notebook's control across the rebuild.
    QString focusedName;
    QString focusedId;
    // Must run before the rows are removed. Focus elsewhere on the screen is ignored, so a refresh
    // doesn't pull it into this list.
    if (QWidget* f = focusWidget(); f && f->parentWidget() && notebookList_->parentWidget()->isAncestorOf(f)) {
        focusedName = f->objectName();
        // The focus is either on a row or on a button whose direct parent is a row. The add row is
        // neither kind, so its id stays empty and it is found again by name alone.
        if (auto* row = qobject_cast<NotebookRow*>(f)) focusedId = row->notebook().id;
        else if (auto* parentRow = qobject_cast<NotebookRow*>(f->parentWidget())) focusedId = parentRow->notebook().id;
    }
    removeRows(notebookList_);
    // Until every notebook's keys are read the list may not change: it is shown, not offered.
    const bool ready = state.notebooksReady();
    notebooksLoading_->setVisible(!ready);
    // Disabling the holder disables every row and button inside it, the add row included.
    notebookList_->parentWidget()->setEnabled(ready);
    const NotebookProfile active = state.activeProfile();
    // Deleting is offered only with two or more notebooks, and never for a protected one. With two
    // notebooks, one of them protected, just the other can be deleted.
    const bool several = state.profiles.size() >= 2;
    QWidget* refocus = nullptr;
    for (const NotebookProfile& notebook : state.profiles) {
        auto* row = new NotebookRow(notebook, notebook.id == active.id, several && !notebook.isDeleteProtected,
                                    notebookList_->parentWidget());
        row->setProblem(state.unreadableKeys.contains(notebook.id) ? s.keysUnreadable() : QString());
        const QString id = notebook.id;
        // The handler keeps its own copy of the id, because the loop variable refers to state that
        // may have changed by the time of the click. The switch goes through the day notifier, not
        // the settings notifier.
        connect(row, &QAbstractButton::clicked, this, [this, id] { runDetached(scope_.day().switchNotebook(id), "switchNotebook"); });
        connect(row, &NotebookRow::editRequested, this, [this, notebook] { openProfileDialog(notebook); });
        connect(row, &NotebookRow::deleteRequested, this, [this, notebook] { deleteProfile(notebook); });
        notebookList_->addWidget(row);
        // A child created under a parent already on the screen starts hidden. It is shown now,
        // since it may have to take the focus below.
        row->show();
        if (!focusedId.isEmpty() && id == focusedId) {
            refocus = row;
            if (focusedName == row->editButton()->objectName()) refocus = row->editButton();
            // A disabled button can't take the focus. If deleting is no longer possible, say
            // because one notebook is left, the row itself keeps it.
            if (focusedName == row->deleteButton()->objectName() && row->deleteButton()->isEnabled()) refocus = row->deleteButton();
        }
    }
    // At the limit the add row is left out altogether, so no dialog for a further notebook can be
    // opened from here.
    if (state.profiles.size() < SettingsNotifier::kMaxProfiles) {
        auto* add = new ListRow(notebookList_->parentWidget());
        add->setObjectName(QStringLiteral("addNotebookRow"));
        add->setLeadingIcon(app(AppIcon::add));
        add->setTitle(s.addNotebook());
        add->setAccent(true);
        // An empty value opens the dialog for a new notebook; the edit handler above passes the
        // existing profile.
        connect(add, &QAbstractButton::clicked, this, [this] { openProfileDialog(std::nullopt); });
        notebookList_->addWidget(add);
        add->show();
        if (focusedName == add->objectName()) refocus = add;
    }
    // Stays null when the list didn't have the focus or the remembered notebook is gone, and then
    // the focus is left alone.
    if (refocus) refocus->setFocus();
}

// Remakes the preset rows in the same way. This also runs while the calendar switch is off; the
// rows are then made inside the hidden block and are ready when it is turned on.
void SettingsScreen::refreshPresets() {
    const AppStrings s = AppStrings::of();
    const SettingsState& state = scope_.settings().state();
    removeRows(presetList_);
    for (const GoogleCalendarPreset& preset : state.googleCalendarPresets) {
        auto* row = new ListRow(presetList_->parentWidget());
        row->setObjectName(QStringLiteral("presetRow"));
        row->setLeadingIcon(extra(ExtraIcon::calendar));
        row->setTitle(preset.name);
        row->setSubtitle(preset.calendarId);
        auto* edit = new IconButton(AppIcon::editNote, s.edit(), row);
        edit->setObjectName(QStringLiteral("editPreset"));
        auto* remove = new IconButton(AppIcon::delete_, s.deleteAction(), row);
        remove->setObjectName(QStringLiteral("deletePreset"));
        row->addTrailing(edit);
        row->addTrailing(remove);
        // The preset is captured by value, so the handler doesn't depend on the list in the state.
        // Clicking the row and clicking its edit button do the same thing.
        connect(row, &QAbstractButton::clicked, this, [this, preset] { openCalendarPresetDialog(preset); });
        connect(edit, &QAbstractButton::clicked, this, [this, preset] { openCalendarPresetDialog(preset); });
        connect(remove, &QAbstractButton::clicked, this, [this, preset] { deleteCalendarPreset(preset); });
        presetList_->addWidget(row);
        row->show();
    }
    // Works like the add row for notebooks: it disappears at the limit, and its dialog starts
    // without a preset.
    if (state.googleCalendarPresets.size() < SettingsNotifier::kMaxCalendarPresets) {
        auto* add = new ListRow(presetList_->parentWidget());
        add->setObjectName(QStringLiteral("addPresetRow"));
        add->setLeadingIcon(app(AppIcon::add));
        add->setTitle(s.addPreset());
        add->setAccent(true);
        connect(add, &QAbstractButton::clicked, this, [this] { openCalendarPresetDialog(std::nullopt); });
        presetList_->addWidget(add);
        add->show();
    }
}

// Gets only keys that the focused child didn't use itself, so a control that handles Esc comes
// first. Returning without the base call keeps Esc from travelling on to the parent.
void SettingsScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsScreen::changeEvent(QEvent* event) {
    // The flag folds several events into one rebuild: three language events before the event loop
    // runs again still queue a single build().
    if (event->type() == QEvent::LanguageChange && !rebuildPending_) {
        // Later: the language may change from inside a signal of one of the screen's controls.
        rebuildPending_ = true;
        // Queued with the screen as context, so the call is dropped if the screen is deleted
        // before it runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before build(), so a language change arriving during the rebuild can
                // queue another one.
                rebuildPending_ = false;
                // Read before build(), which replaces scroll_ with a new area.
                const int scrolled = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
                build();
                scroll_->verticalScrollBar()->setValue(scrolled);
            },
            Qt::QueuedConnection);
    }
    // The base class still sees every change event, including the language change handled above.
    QWidget::changeEvent(event);
}
