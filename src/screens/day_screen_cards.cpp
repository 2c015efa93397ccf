/*
 * Brings one card on screen in a fixed order: its notebook first, then its day, then the window,
 * then the selection in the timeline. Each step waits for the one before, because a day is looked
 * up in the active notebook and a card in the views of the shown day. The screen may be destroyed,
 * or the user may go elsewhere, during a wait, so the guard pointer and the current state are
 * checked again after it.
 */
#include "screens/day_screen.h"

#include "providers/day_notifier.h"
#include "providers/notebook_data.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_view.h"

#include <QDebug>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>

QCoro::Task<void> DayScreen::openCard(QString notebookId, QString dayKey, QString cardId) {
    QPointer self(this);
    try {
        const SettingsState& settings = scope_.settings().state();
        const auto notebook = std::find_if(settings.profiles.begin(), settings.profiles.end(),
                                           [&](const NotebookProfile& p) { return p.id == notebookId; });
        if (notebook == settings.profiles.end()) co_return;  // the notebook is gone
        // Copied now, since the wait below needs the name after the switch has changed the
        // settings state.
        const QString dbName = notebook->dbName;
        if (settings.activeProfile().id != notebookId) {
            commitCompositions();
            co_await day_.switchNotebook(notebookId);
            if (!self) co_return;
            // The controller clears the page, switches the store, then reads the shown day.
            using namespace std::chrono_literals;
            // Both conditions matter: a page that is not loading may still be the old notebook's.
            // A signal ends a wait early and uses up a turn, so 20 turns of at most 500 ms give up
            // after about 10 seconds.
            for (int i = 0; i < 20 && (day_.state().isLoading || scope_.notebookData().currentStoreName() != dbName); ++i) {
                auto changed = qCoro(&day_, &DayNotifier::stateChanged, 500ms);
                co_await std::move(changed);
                if (!self) co_return;
            }
            if (scope_.settings().state().activeProfile().id != notebookId) co_return;
        }
        if (day_.state().currentDay.date != dayKey) {
            commitCompositions();
            co_await day_.changeDay(dayKey);
            if (!self) co_return;
        }
        if (window()) {
            // Clears just the minimized bit, so a maximized window comes back maximized.
            window()->setWindowState(window()->windowState() & ~Qt::WindowMinimized);
            window()->show();
            window()->raise();
            window()->activateWindow();
        }
        if (day_.state().currentDay.date != dayKey) co_return;  // another day was asked for meanwhile
        for (QWidget* view : sections_) {
            if (auto* timeline = qobject_cast<TimelineView*>(view)) {
                timeline->canvas()->setSelectedId(cardId);
                timeline->canvas()->setFocus(Qt::OtherFocusReason);
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Opening a reminded card failed:" << e.what();
    }
}
