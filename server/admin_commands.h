#pragma once

#include "storage.h"

#include <iosfwd>
#include <string>
#include <vector>

// The administration commands of varnel-server, run against an open database:
//   notebook add NAME... | notebook list | notebook remove NAME --yes | notebook rotate-key NAME
//   reports [--notebook NAME] [--limit N]
//   copy --to DATABASE
// Output goes to `out`, problems to `err`; the result is the process exit code. Arguments are
// checked whole before anything is changed.
int runAdminCommand(Storage& storage, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Copies every notebook (with its key hash), page and report of `from` into `to`, one
// notebook per transaction, and the secret of the key hashes. Refuses when `to` already holds
// a notebook of the same name, or notebooks of its own under another secret.
void copyStorage(Storage& from, Storage& to, std::ostream& progress);
