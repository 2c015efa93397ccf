#pragma once

class DayScreen;
class ProviderScope;
class QWidget;

// The day screen's print and search actions: the print button (paper and pen; Ctrl+P) asks
// for the binding side and opens the print preview of the page on screen; the search button
// (magnifier; Ctrl+F) opens the search screen as a page over the window. A result opened
// there shows on its day where it matched (SearchHitReveal).
void addSearchAndPrintActions(DayScreen& screen, ProviderScope& scope);

// Opens the search screen over the whole window of anyWidgetInWindow (or brings the open one
// forward); it closes itself on back, Esc or a jump to a day.
void openSearchPage(QWidget* anyWidgetInWindow, ProviderScope& scope);
