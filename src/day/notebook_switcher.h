#pragma once

// The content of the notebook switcher sheet: a heading, one row per notebook (colour
// swatch, label with lock and phone marks, database name, a check on the active one), and a
// row that leads to notebook management when the window offers it. Follows the settings
// while open. A row's click (or Space / Enter) reports its notebook.
//
//     auto* list = new NotebookSwitcher(scope.settings());
//     connect(list, &NotebookSwitcher::chosen, ...);   // then close the sheet

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;
class SettingsNotifier;

class NotebookSwitcher : public QWidget {
    Q_OBJECT

public:
    explicit NotebookSwitcher(SettingsNotifier& settings, QWidget* parent = nullptr);

    // Shows the management row; its click reports manageRequested().
    void setManageAvailable(bool available);
    QList<QAbstractButton*> rows() const { return rows_; }
    QAbstractButton* manageRow() const { return manage_; }

Q_SIGNALS:
    void chosen(const QString& profileId);
    void manageRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    SettingsNotifier& settings_;
    QLabel* heading_;
    QVBoxLayout* list_;
    QList<QAbstractButton*> rows_;
    QAbstractButton* manage_ = nullptr;
    bool manageAvailable_ = false;
};
