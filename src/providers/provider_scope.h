#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class SettingsNotifier;

// Owns the application's controllers and services for the whole run and makes each on first
// use. The application builds one with default options; a test builds its own with a
// temporary preference file and documents folder.
class ProviderScope : public QObject {
    Q_OBJECT

public:
    struct Options {
        // INI file of the preference store; empty for the platform's own store.
        QString settingsFile;
        // Folder of the notebook databases; empty for the user's documents folder.
        QString documentsDir;
        // The operating system's locale: first-run holidays and the "system" language.
        QLocale systemLocale = QLocale::system();
        // Base address of the holiday service; empty for kHolidayServiceUrl.
        QUrl holidayServiceUrl;
    };

    static constexpr auto kHolidayServiceUrl = "https://holidays.varnel.app";

    // The application's scope: every option at its default.
    explicit ProviderScope(QObject* parent = nullptr);
    explicit ProviderScope(Options options, QObject* parent = nullptr);
    ~ProviderScope() override;

    // The options with every default filled in.
    const Options& options() const { return options_; }

    SettingsNotifier& settings();

    // Services and controllers that follow (database, server client, sync, day and search
    // controllers) are added here the same way: a unique_ptr member made on first use; those
    // bound to the active notebook are remade when it changes.

private:
    Options options_;
    std::unique_ptr<SettingsNotifier> settings_;
};
