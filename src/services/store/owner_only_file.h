#pragma once

#include <QString>

// Files that hold a user's own data (notebook databases, the preference file with its keys)
// are readable and writable by their owner alone (mode 0600). Creates the file, empty, when it
// is missing and `create` is set; tightens the mode of an existing file. Returns false when the
// file could not be made or its mode not set. Does nothing on systems without POSIX modes.
bool makeOwnerOnly(const QString& path, bool create = true);
