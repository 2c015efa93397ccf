#include "kit/awaited_dialog.h"

#include "models/wakeup.h"

#include <memory>

QCoro::Task<int> awaitDialog(QPointer<QDialog> dialog) {
    if (!dialog) co_return QDialog::Rejected;
    // The waiter hears of the end through a relay of its own, which outlives the dialog and
    // resumes it outside the dialog's signal.
    QObject listener;
    Wakeup relay;
    auto outcome = std::make_shared<int>(QDialog::Rejected);
    QObject::connect(dialog, &QDialog::finished, &listener, [outcome, relay](int code) {
        *outcome = code;
        relay.wake();
    });
    QObject::connect(dialog, &QObject::destroyed, &listener, [relay] { relay.wake(); });
    QFuture<void> ended = relay.future();
    dialog->open();
    co_await ended;
    co_return *outcome;
}
