#pragma once

#include "kit/list_row.h"
#include "models/notebook_profile.h"

class IconButton;

// One notebook in the settings screen's list: colour chip, name with lock and device marks,
// its journal id (and "Local notebook"), a check on the active one, and edit and delete
// buttons. Clicking the row asks to make it the active notebook.
class NotebookRow : public ListRow {
    Q_OBJECT

public:
    NotebookRow(const NotebookProfile& notebook, bool active, bool deletable, QWidget* parent = nullptr);

    const NotebookProfile& notebook() const { return notebook_; }
    bool isActive() const { return active_; }
    IconButton* editButton() const { return edit_; }
    IconButton* deleteButton() const { return delete_; }
    // A line in the error colour under the row (keys that could not be read); empty hides it.
    void setProblem(const QString& text);

Q_SIGNALS:
    void editRequested(const QString& id);
    void deleteRequested(const QString& id);

private:
    NotebookProfile notebook_;
    bool active_;
    IconButton* edit_;
    IconButton* delete_;
};
