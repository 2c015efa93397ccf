#pragma once

#include <QStringList>
#include <optional>

// The application's command line. Runs before any window exists: when the arguments ask for
// a command (--help, --pdf, ...) it runs it and returns the exit code (0 done, 1 failed,
// 2 bad arguments, with a message on standard error and nothing written); otherwise it
// returns nothing and the window starts. The toolkit's own options (for example -platform)
// are left to it; any other option prints the usage and exits with 2.
//
// A command is one entry of the table in command_line.cpp: its option word and a function
// taking the arguments after it.
std::optional<int> runCommandLine(int& argc, char** argv);

// Same, from arguments already decoded (argv[0] first); used by tests.
std::optional<int> runCommandLine(const QStringList& arguments);
