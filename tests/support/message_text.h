#pragma once

#include "kit/message_bar.h"

// The text of the message bar shown in the window of `w`, or empty when none is shown.
inline QString messageText(const QWidget* w) {
    MessageBar* bar = MessageBar::current(w);
    return bar ? bar->text() : QString();
}
