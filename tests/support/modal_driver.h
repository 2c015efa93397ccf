#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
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

// Types `path` into the next file dialog's name field, as a person would, and accepts once the
// dialog would hand back that path (it reads its folder on a thread of its own, and a name
// set while the field has focus is not taken). `atOpen` sees the dialog as it opened.
inline void chooseInFileDialog(const QString& path, std::function<void(QFileDialog*)> atOpen = {}) {
    whenModal<QFileDialog>([path, atOpen](QFileDialog* f) {
        if (atOpen) atOpen(f);
        auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) qFatal("the file dialog has no name field");
        auto* poll = new QTimer(f);
        QObject::connect(poll, &QTimer::timeout, f, [f, name, poll, path] {
            if (name->text() != path) name->setText(path);
            if (f->selectedFiles().value(0) != path) return;
            poll->stop();
            QMetaObject::invokeMethod(f, "accept");
        });
        poll->start(10);
    });
}

// The child of a widget by object name (fails loudly when missing).
template <typename T>
T* child(const QObject* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    if (!found) qFatal("child %s not found", qPrintable(name));
    return found;
}
