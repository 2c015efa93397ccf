#pragma once

#include "pg_cluster.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Empty databases of both server engines for one test program: SQLite files in a temporary
// folder (which also holds the program's other files), and PostgreSQL databases in a
// throw-away cluster where PostgreSQL is installed.
class EngineDatabases {
public:
    // Starts the PostgreSQL cluster where PostgreSQL is installed; false, with error(), when
    // something could not be made.
    bool start()
    {
        if (!temp_.isValid()) {
            error_ = QStringLiteral("no temporary folder");
            return false;
        }
        if (!PgCluster::available()) {
            qWarning("PostgreSQL is not installed: the PostgreSQL engine tests are skipped");
            return true;
        }
        pg_ = std::make_unique<PgCluster>();
        if (pg_->start())
            return true;
        error_ = pg_->error();
        pg_.reset();
        return false;
    }
    QString error() const { return error_; }

    // Whether databases of `engine` ("sqlite" or "postgresql") can be made here.
    bool has(const QString& engine) const { return engine == QStringLiteral("sqlite") || pg_; }
    // A new empty database of `engine`: a file name or a connection URI; empty when the
    // engine is not at hand.
    QString fresh(const QString& engine)
    {
        ++count_;
        if (engine == QStringLiteral("sqlite"))
            return temp_.filePath(QStringLiteral("pages%1.db").arg(count_));
        return pg_ ? pg_->createDatabase(QStringLiteral("pages%1").arg(count_)) : QString();
    }
    QString filePath(const QString& name) const { return temp_.filePath(name); }

    // The data column "engine", a row for each.
    static void addEngineColumn()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

private:
    QTemporaryDir temp_;
    std::unique_ptr<PgCluster> pg_;
    int count_ = 0;
    QString error_;
};

// Skips the running test when `engine` is PostgreSQL and PostgreSQL is not installed.
#define SKIP_WITHOUT_ENGINE(databases, engine)                                                                        \
    if (!(databases).has(engine))                                                                                     \
    QSKIP("PostgreSQL is not installed (initdb and pg_ctl not found): PostgreSQL engine not tested")
