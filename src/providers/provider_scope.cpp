#include "provider_scope.h"

#include "settings_notifier.h"

#include <QStandardPaths>

ProviderScope::ProviderScope(QObject* parent) : ProviderScope(Options{}, parent) {}

ProviderScope::ProviderScope(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (options_.documentsDir.isEmpty()) {
        options_.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (options_.holidayServiceUrl.isEmpty()) options_.holidayServiceUrl = QUrl(QString::fromLatin1(kHolidayServiceUrl));
}

ProviderScope::~ProviderScope() = default;

SettingsNotifier& ProviderScope::settings() {
    if (!settings_) settings_ = std::make_unique<SettingsNotifier>(options_.settingsFile, options_.systemLocale);
    return *settings_;
}
