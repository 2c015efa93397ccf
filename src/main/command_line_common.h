#pragma once

#include "l10n/app_strings.h"
#include "models/notebook_profile.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct SettingsState;

// What the command-line modes share: their messages, their toolkit instance, the usual
// "PATH [--notebook ID] [--from DAY] [--to DAY]" arguments and the notebook they name.
namespace CommandLine {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

void printErr(const QString& text);
void printOut(const QString& text);

// Messages follow the system language (settings are not read yet); the plain C locale of
// scripts reads English.
QLocale systemLocale();
AppStrings strings();

// A toolkit instance for a mode that needs one (fonts and events need the GUI one); none
// when one exists already. Without a display the offscreen platform serves, so scheduled
// jobs work too.
std::unique_ptr<QCoreApplication> makeApplication(bool withGui);

struct PathAndRange {
    QString path;
    std::optional<QString> notebook;
    std::optional<QString> from;
    std::optional<QString> to;
};

// "PATH [--notebook ID]", with "[--from DAY] [--to DAY]" when `withRange`; nullopt (after
// printing why, or `usage` when no path is given) when the arguments are wrong.
std::optional<PathAndRange> parsePathAndRange(const QStringList& args, bool withRange, const QString& usage);

// The notebook asked for (the active one by default); nullopt with a message when unknown.
std::optional<NotebookProfile> notebookOf(const SettingsState& state, const std::optional<QString>& id);

}  // namespace CommandLine
