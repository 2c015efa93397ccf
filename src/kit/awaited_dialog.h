#pragma once

// Waiting for a dialog from a coroutine, without a nested event loop.
//
// The dialog is made on the heap with its window's widget as Qt parent, its one owner, and is
// opened window-modal. The waiting coroutine holds it through a QPointer only: when the parent
// goes away (its screen closed) the dialog goes with it and the wait ends as rejected, so the
// flow finds its screen gone and stops; when the wait ends normally the dialog is deleted
// once the caller has read it (AwaitedDialog's destructor).
//
//     AwaitedDialog<ConfirmDialog> confirm(new ConfirmDialog(this, options));
//     const int answer = co_await confirm.result();
//     if (!self) co_return;   // the screen, and the dialog with it, is gone

#include <QDialog>
#include <QPointer>
#include <qcoro/qcorotask.h>

// Opens the dialog and completes with its result code once it has closed, or with
// QDialog::Rejected when it was destroyed first.
QCoro::Task<int> awaitDialog(QPointer<QDialog> dialog);

template <typename T>
class AwaitedDialog {
public:
    explicit AwaitedDialog(T* dialog) : dialog_(dialog) {}
    ~AwaitedDialog() {
        if (dialog_) dialog_->deleteLater();
    }
    AwaitedDialog(const AwaitedDialog&) = delete;
    AwaitedDialog& operator=(const AwaitedDialog&) = delete;

    QCoro::Task<int> result() { return awaitDialog(QPointer<QDialog>(dialog_.data())); }
    // Null once the dialog has gone with its parent.
    T* get() const { return dialog_.data(); }
    T* operator->() const { return dialog_.data(); }

private:
    QPointer<T> dialog_;
};
