#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A throw-away PostgreSQL cluster for one test program: initdb into a temporary folder and
// pg_ctl on a free loopback port, stopped and deleted with this object. When the tests run as
// root, the cluster runs as the "postgres" user (PostgreSQL refuses root).
class PgCluster {
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // Whether initdb and pg_ctl can be found (on PATH or in /usr/lib/postgresql/*/bin).
    static bool available();
    // Creates and starts the cluster; false with `error()` set when that fails.
    bool start();
    // Creates an empty database and gives its connection URI.
    QString createDatabase(const QString& name);
    QString error() const { return error_; }
    quint16 port() const { return port_; }

private:
    bool run(const QStringList& command, int timeoutMs = 60000);

    std::unique_ptr<QTemporaryDir> dir_;
    QString binDir_;
    QString data_;
    quint16 port_ = 0;
    bool started_ = false;
    QString error_;
};
