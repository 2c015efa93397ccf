#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ProviderScope;
class QVBoxLayout;

// The data section's calendar and Markdown tools for the active notebook: export to a
// calendar file, export as Markdown (one file, or one file per day in a folder), and import
// a calendar file after a preview. Results and failures are short messages at the bottom of
// the window.
void addExchangeRows(QWidget* screen, QVBoxLayout* into, ProviderScope& scope);

QCoro::Task<void> exportCalendar(QPointer<QWidget> screen, ProviderScope* scope);
QCoro::Task<void> exportMarkdown(QPointer<QWidget> screen, ProviderScope* scope);
QCoro::Task<void> importCalendar(QPointer<QWidget> screen, ProviderScope* scope);
