#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ProviderScope;

// Prints several days from the day screen: asks for the span around the shown day (this day,
// week, month or from–to), the empty days and the binding, then opens the print preview of
// all their sheets as one job. The shown day prints as the screen shows it.
QCoro::Task<void> printSeveralDays(QPointer<QWidget> screen, ProviderScope* scope);
