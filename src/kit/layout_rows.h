#pragma once

class QLayout;

// Takes every item out of a list's layout before the list is filled again. The widgets are
// hidden at once and deleted later: one of them may be the sender of the signal that led here.
void removeRows(QLayout* layout);
