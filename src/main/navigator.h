#pragma once

#include <QObject>
#include <QPointer>

class DayScreen;
class ProviderScope;

// What is laid over the day screen, and the header actions that open it: the settings screen
// (gear, Ctrl+,, the notebook switcher's manage row, the sync error bar's action), the search
// screen (magnifier, Ctrl+F) and printing (paper and pen, Ctrl+P: the binding side, then the
// print preview of the page on screen, or the dialog of several days). Each goes over the
// window through PageOverlay, which puts the day screen out of reach while it is open and
// gives the focus back when it closes. The keys do nothing while a sheet covers the day.
class Navigator : public QObject {
    Q_OBJECT

public:
    // Places the actions in the screen's header; goes with the screen.
    Navigator(ProviderScope& scope, DayScreen& day);

    // Pushes the settings screen, unless it is open already.
    void openSettings();
    // Opens the search screen (or brings the open one forward); it closes itself on back, Esc
    // or a jump to a day.
    void openSearch();
    // Asks for the binding side and opens the print preview (or the dialog of several days).
    void print();

private:
    void addActions();
    void addShortcuts();

    ProviderScope& scope_;
    QPointer<DayScreen> day_;
};
