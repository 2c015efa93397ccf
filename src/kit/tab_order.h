#pragma once

class QWidget;

// Sets the Tab order of everything under root that takes the focus by Tab to the order in
// which the layouts place it: a widget before what its own layout holds, the items of a
// layout in its order, nested layouts where they stand, then children outside any layout
// (a scroll area's content). Widgets made later, such as rows filled in after the screen
// was built, so come where they are shown instead of at the end.
void orderTabsAsLaidOut(QWidget* root);
