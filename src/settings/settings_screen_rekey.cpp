// The settings screen's change of a notebook's encryption key. The change itself belongs to
// the provider scope, so closing the dialog or the screen leaves it running.
#include "settings/settings_screen.h"

#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "settings/change_key_dialog.h"

void SettingsScreen::changeEncryptionKey(const NotebookProfile& notebook) {
    NotebookProfile latest = notebook;
    for (const auto& p : scope_.settings().state().profiles) {
        if (p.id == notebook.id) latest = p;
    }
    ChangeKeyDialog dialog(scope_.rekey(), latest, this);
    dialog.exec();
}
