#pragma once

#include "models/notebook_profile.h"

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

class DatabaseService;
class DayEditor;
class DayHolidays;
class EncryptionService;
class SyncClients;

// The download of a server notebook's every page, once per run: the pages are cached unless
// their day is queued, the shown page is replaced when nothing of it changed locally
// meanwhile, and when the server's export was whole, cached days the server does not have
// (and that are not queued) leave the cache, unless an edit came in meanwhile.
class NotebookDownload : public QObject {
    Q_OBJECT

public:
    NotebookDownload(DayEditor& editor, DatabaseService& database, SyncClients& clients,
                     std::shared_ptr<const EncryptionService> encryption, DayHolidays& holidays,
                     QObject* parent = nullptr);

    // Runs the download for the notebook in the editor's session `session`. Returns whether it
    // went to its end (false once another notebook is shown); throws what the server or the
    // decryption threw.
    QCoro::Task<bool> run(NotebookProfile notebook, int session);

private:
    DayEditor& editor_;
    DatabaseService& database_;
    SyncClients& clients_;
    std::shared_ptr<const EncryptionService> encryption_;
    DayHolidays& holidays_;
};
