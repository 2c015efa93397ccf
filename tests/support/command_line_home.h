#pragma once

#include "models/notebook_profile.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>

// A home folder of its own for runs of the real executable as a script or a scheduled job
// runs it: its own preference store and documents folder, and no display.
class CommandLineHome {
public:
    struct Run {
        int exitCode = -1;  // -1: did not finish within a minute
        QString out;
        QString err;
    };

    QString path() const { return home_.path(); }
    QString path(const QString& name) const { return home_.filePath(name); }
    QString documents() const { return path(QStringLiteral("Documents")); }

    // The notebooks in the preference store, the active one, and further settings.
    void writeProfiles(const QList<NotebookProfile>& profiles, const QString& activeId, const QVariantMap& more = {}) const {
        QSettings store(path(QStringLiteral(".config/varnel/varnel.ini")), QSettings::IniFormat);
        store.setValue("notebook_profiles", QString::fromUtf8(notebookProfilesToJsonText(profiles)));
        store.setValue("active_profile_id", activeId);
        for (auto it = more.cbegin(); it != more.cend(); ++it) store.setValue(it.key(), it.value());
        store.sync();
    }

    QString writeFile(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes);
        return f.fileName();
    }

    // The executable with these arguments, in the language of `locale` (LC_ALL).
    Run run(const QStringList& arguments, const QString& locale = QStringLiteral("C.UTF-8")) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral(".config")));
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANGUAGE"), QString());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the command line needs no display
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VARNEL_EXECUTABLE), arguments);
        if (!process.waitForFinished(60000)) return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private:
    QTemporaryDir home_;
};
