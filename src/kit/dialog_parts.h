#pragma once

// Parts the application's dialogs share: the bold title line, the small wrapped hint or error
// line, and the Cancel / confirm pair at the dialog's end.
//
//     v->addWidget(dialogTitle(windowTitle(), this));
//     v->addWidget(hintLabel(s.presetCalendarIdHelp(), this, scheme.onSurfaceVariant, 4));
//     const DialogButtons b = addDialogButtons(this, v, s.save(), QStringLiteral("saveButton"));
//     connect(b.confirm, &QPushButton::clicked, this, &MyDialog::save);

#include <QString>

class IconButton;
class QBoxLayout;
class QColor;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The dialog's title, bold.
QLabel* dialogTitle(const QString& text, QWidget* parent, qreal pointSize = 18);

// A small wrapped line in `color`; at most `maxLines` lines tall when that is above 0.
QLabel* hintLabel(const QString& text, QWidget* parent, const QColor& color, int maxLines = 0);

struct DialogButtons {
    QHBoxLayout* row;
    QPushButton* cancel;   // "cancelButton": rejects the dialog
    QPushButton* confirm;  // what it does is the caller's
};

// A 16 × 16 busy mark centred in `button`, hidden until the caller shows it in place of the
// button's text while the button's work runs.
IconButton* addBusyMark(QPushButton* button);

// "Cancel" and the confirm button at the end of a row added to `into`. The confirm button
// answers Enter unless `confirmIsDefault` is false; Cancel never does.
DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* into, const QString& confirmText,
                               const QString& confirmName, bool confirmIsDefault = true);
