/*
 * Empties a layout from the front, deleting each item at once but only scheduling its widget's
 * deletion.
 */
#include "kit/layout_rows.h"

#include <QLayout>
#include <QWidget>

void removeRows(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}
