#include "kit/awaited_dialog.h"

#include <QTimer>
#include <memory>
#include <qcoro/qcorosignal.h>

QCoro::Task<int> awaitDialog(QPointer<QDialog> dialog) {
    if (!dialog) co_return QDialog::Rejected;
    // The waiter hears of the end through a relay of its own, which outlives the dialog and
    // resumes it outside the dialog's signal.
    QTimer relay;
    relay.setSingleShot(true);
    auto outcome = std::make_shared<int>(QDialog::Rejected);
    QObject::connect(dialog, &QDialog::finished, &relay, [outcome, timer = &relay](int code) {
        *outcome = code;
        timer->start(0);
    });
    QObject::connect(dialog, &QObject::destroyed, &relay, [timer = &relay] { timer->start(0); });
    auto ended = qCoro(&relay, &QTimer::timeout);
    dialog->open();
    co_await std::move(ended);
    co_return *outcome;
}
