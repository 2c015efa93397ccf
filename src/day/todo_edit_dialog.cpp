/*
 * Builds a modal dialog for changing one text, with a length limit and a counter. The constructor
 * wires everything up: typing refreshes the counter, and the save button and Return share one
 * handler that emits saved() and closes. The caller gets the result through that signal.
 */
#include "day/todo_edit_dialog.h"

#include "kit/length_limit_validator.h"
#include "kit/scaled_font.h"
#include "kit/smart_counter.h"
#include "l10n/app_strings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TodoEditDialog::TodoEditDialog(QWidget* parent, const QString& text) : QDialog(parent) {
    const AppStrings t = AppStrings::of();
    setObjectName(QStringLiteral("todoEditDialog"));
    setWindowTitle(t.editTodoTitle());
    setModal(true);
    // The dialog deletes itself once closed, so it has to be created with new, and the caller must
    // not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    auto* heading = new QLabel(t.editTodoTitle(), this);
    heading->setProperty("role", QStringLiteral("dialogTitle"));
    setScaledFont(heading, 18, QFont::Bold);
    column->addWidget(heading);

    field_ = new QLineEdit(text, this);
    field_->setObjectName(QStringLiteral("todoEditField"));
    LengthLimitValidator::install(field_, kMaxLength);
    field_->setPlaceholderText(t.enterTodo());
    field_->setAccessibleName(t.enterTodo());
    field_->setCursorPosition(int(field_->text().size()));
    column->addWidget(field_);
    counter_ = new QLabel(this);
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);
    auto updateCounter = [this] {
        showSmartCounter(counter_, buildSmartCounter(textLength(field_->text()), kMaxLength, field_->hasFocus()));
    };
    connect(field_, &QLineEdit::textChanged, this, updateCounter);
    // The initial text was set before the connection existed, so the counter needs this first call
    // by hand.
    updateCounter();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(t.cancel(), this);
    cancel_->setProperty("variant", QStringLiteral("text"));
    save_ = new QPushButton(t.save(), this);
    save_->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    auto save = [this] {
        // Emitted before accept(), while the dialog is still open. Outer spaces are cut, so "
        // milk " arrives as "milk"; a text of spaces alone arrives empty, and the receiver has to
        // deal with that.
        Q_EMIT saved(field_->text().trimmed());
        accept();
    };
    connect(save_, &QPushButton::clicked, this, save);
    connect(field_, &QLineEdit::returnPressed, this, save);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(420);
    field_->setFocus();
}
