#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Acts on the next modal dialog of type T once it is open, from inside its own event loop,
// so that a test can drive dialogs that the code under test opens and waits for.
//
//     whenModal<ConfirmDialog>([](ConfirmDialog* d) { d->confirmButton()->click(); });
//     screen.deleteProfile(notebook);   // returns after the dialog has closed
template <typename T>
void whenModal(std::function<void(T*)> act, int timeoutMs = 10000) {
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, waited, timeoutMs] {
        *waited += 10;
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && *waited < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        if (dialog) act(dialog);
        else qWarning("whenModal: no dialog of the expected type opened");
    });
    timer->start();
}

// The child of a widget by object name (fails loudly when missing).
template <typename T>
T* child(const QObject* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    if (!found) qFatal("child %s not found", qPrintable(name));
    return found;
}
