#pragma once

#include <QStringList>

// The backup commands of the command line, for scheduled backups without a window. Both use
// the same code as the settings screen's export and import. Messages go to standard error;
// exit codes: 0 done, 1 failed, 2 bad arguments or a file that is not a backup (nothing
// written then).
//
//   --export OUT.json [--notebook ID] [--from DAY] [--to DAY]
//   --import FILE [--notebook ID]
int runExportCommand(const QStringList& args);
int runImportCommand(const QStringList& args);
