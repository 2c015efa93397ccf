/*
 * Turns prepared headings and lines into one flat list that can only be read, then asks whether to
 * go on. Everything is laid out once in the constructor; the caller learns the answer from the
 * dialog's result code.
 */
#include "settings/calendar_import_preview.h"

#include "kit/dialog_parts.h"
#include "l10n/app_strings.h"
#include "l10n/exchange_strings.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CalendarImportPreview::CalendarImportPreview(const QList<Day>& days, const QStringList& leftOut, QWidget* parent)
    : QDialog(parent) {
    const ExchangeStrings x = ExchangeStrings::of();
    setObjectName(QStringLiteral("calendarImportPreview"));
    setWindowTitle(x.importPreviewTitle());
    setModal(true);
    resize(480, 520);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(10);
    v->addWidget(dialogTitle(x.importPreviewTitle(), this));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("previewList"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // An item constructed with the list as its parent appends itself and belongs to the list, so
    // the order of construction is the order of the rows.
    const auto heading = [this](const QString& text) {
        auto* item = new QListWidgetItem(text, list_);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
    };
    // Lines that were left out may still follow this row, because the two inputs are independent.
    if (days.isEmpty()) new QListWidgetItem(x.importPreviewNothing(), list_);
    for (const Day& day : days) {
        heading(day.heading);
        for (const QString& card : day.cards) new QListWidgetItem(QStringLiteral("    ") + card, list_);
    }
    if (!leftOut.isEmpty()) {
        heading(x.previewSkipped());
        for (const QString& line : leftOut) new QListWidgetItem(QStringLiteral("    ") + line, list_);
    }
    v->addWidget(list_, 1);

    const DialogButtons buttons = addDialogButtons(this, v, x.importAction(), QStringLiteral("addButton"));
    add_ = buttons.confirm;
    // Entries left out do not count: with no days and three such lines the button stays disabled.
    add_->setEnabled(!days.isEmpty());
    connect(add_, &QPushButton::clicked, this, &QDialog::accept);
}
