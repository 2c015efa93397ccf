/*
 * Starts real server processes and checks what an operator meets: exit codes, messages on standard
 * error, file modes and answers over loopback. Tests that expect a failed start, or that wrap the
 * server in unshare, go through Run, which keeps the raw output; the others use
 * VarnelServerProcess. They share one temporary folder, a counter that keeps names in it apart,
 * and the certificate pair made in initTestCase. Tests that need a file system of their own are
 * skipped where namespaces are refused.
 */
#include "server_test_helpers.h"
#include "varnel_server_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/ssl.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// Pastes both values in without escaping, so they must hold no quotes, backslashes or control
// characters. The callers pass dates and runs of one letter.
std::string pageFor(const std::string& key, const std::string& notes)
{
    return R"({"date":")" + key + R"(","notes":")" + notes + R"(","todos":[],"timelineEntries":[]})";
}

// A varnel-server run to its end (or to its LISTENING line), with both outputs kept.
struct Run {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    quint16 port = 0;

    // Starts `program args`; true once it listens, false when it ended (or 10 s passed).
    bool start(const QString& program, const QStringList& args)
    {
        process->start(program, args);
        const QDeadlineTimer deadline(10000);
        // Ends on a whole line, on the end of the process or at the deadline. A program that
        // cannot be started goes to NotRunning too, so it does not cost the full 10 s.
        while (!process->canReadLine() && process->state() != QProcess::NotRunning && !deadline.hasExpired())
            process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        const QByteArray line = process->canReadLine() ? process->readLine().trimmed() : QByteArray();
        // "LISTENING " has 10 characters, so "LISTENING 41234" gives 41234. Any other first line,
        // or a tail that is no number, gives 0, which counts as not started.
        port = line.startsWith("LISTENING ") ? quint16(line.mid(10).toUInt()) : 0;
        return port != 0;
    }
    // Waits for the end; the exit code, or -1 when it had to be killed.
    int finish()
    {
        // The state is asked first because waitForFinished also returns false for a process that
        // has already ended, which would then be taken for a hanging one.
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(2000);
            return -1;
        }
        // A crash gives -1 as well, so it cannot pass for an ordinary exit code.
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    // Hands out what has arrived and empties the buffer. Call it once, after finish(), to get the
    // whole text.
    QByteArray errors() { return process->readAllStandardError(); }
    ~Run()
    {
        // A failed check returns from the test at once; this keeps the server from outliving it.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
};

// Whether this machine lets a test make user and mount namespaces (for a small or read-only
// file system of its own).
bool namespacesWork()
{
    // Runs `true` in such namespaces. A missing unshare program gives false like a refusal does,
    // so the callers skip in both cases.
    QProcess p;
    p.start(QStringLiteral("unshare"), {"-rm", "true"});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The program comes first and has to be taken off before the rest is passed as arguments. Port 0
// lets the system choose a free one. Options appended later may repeat one from here: the missing
// log folder row relies on its own --access-log winning over "off".
QStringList serving(const QString& database)
{
    return {QStringLiteral(VARNEL_SERVER), "--db", database, "--port", "0", "--access-log", "off"};
}

// Whether a TLS 1.2 client offering only `ciphers` completes a handshake with the server.
bool tls12Handshake(quint16 port, const char* ciphers)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    // The cipher list below does not govern TLS 1.3 suites. Without this limit a 1.3 handshake
    // could succeed whatever `ciphers` says.
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    bool ok = SSL_CTX_set_cipher_list(ctx, ciphers) == 1;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok = ok && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    SSL* ssl = SSL_new(ctx);
    // A client context does not verify the server's certificate by default, so a test certificate
    // does not make the handshake fail.
    if (ok) {
        SSL_set_fd(ssl, fd);
        ok = SSL_connect(ssl) == 1;
    }
    // SSL_set_fd leaves the descriptor with the caller, so freeing the SSL object does not close
    // the socket; that takes a call of its own.
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(fd);
    return ok;
}

}  // namespace

// Running varnel-server: its port, start-up errors, file modes, signals, its log when storage
// fails, TLS suites and the administration commands.
class TestServerOperations : public QObject {
    Q_OBJECT

    QTemporaryDir temp;
    // Also numbers the folders of the namespace tests.
    int databases = 0;
    // Set in initTestCase, which Qt Test runs before the _data functions that copy these paths
    // into their rows.
    QString cert, privateKey;

    // Gives only a path, pages1.db first; the file is left for the server to create.
    QString freshDatabase() { return temp.filePath(QStringLiteral("pages%1.db").arg(++databases)); }

    // False as well when the openssl program is missing or takes longer than 20 s.
    bool openssl(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(20000) && p.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        cert = temp.filePath(QStringLiteral("cert.pem"));
        privateKey = temp.filePath(QStringLiteral("key.pem"));
        QVERIFY(makeCertificate(cert, privateKey));
    }

    void aSecondServerOnAPortInUseStops()
    {
        VarnelServerProcess first(freshDatabase());
        QVERIFY(first.start());
        Run second;
        // Gets the first server's actual port rather than 0, so the two must collide.
        QVERIFY(!second.start(QStringLiteral(VARNEL_SERVER), {"--db", freshDatabase(), "--port",
                                                              QString::number(first.port()), "--access-log", "off"}));
        QCOMPARE(second.finish(), 1);
        const QByteArray why = second.errors();
        QVERIFY2(why.contains("in use") && why.contains(QByteArray::number(first.port())), why.constData());
        // The failed start must not have disturbed the server that holds the port.
        QCOMPARE(call(first.port(), "GET", "/api/health", "", "").status, 200);
    }

    void startErrorsNameTheFileAndTheSetting_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("told");  // words the message must have
        const QString missing = temp.filePath(QStringLiteral("missing.pem"));
        QTest::newRow("certificate missing") << QStringList{"--tls-certificate", missing, "--tls-key", privateKey}
                                             << QStringList{"tls_certificate", missing, "No such file"};
        QTest::newRow("key missing") << QStringList{"--tls-certificate", cert, "--tls-key", missing}
                                     << QStringList{"tls_key", missing, "No such file"};
        // Either half of the pair alone is refused, and the message has to name both settings, the
        // given one and the absent one.
        QTest::newRow("only the key") << QStringList{"--tls-key", privateKey} << QStringList{"tls_certificate", "tls_key"};
        QTest::newRow("only the certificate") << QStringList{"--tls-certificate", cert}
                                              << QStringList{"tls_certificate", "tls_key"};
        // The names in braces are placeholders. The test makes the key file and puts its path in
        // their place, so only the rows that need such a key run openssl.
        QTest::newRow("key of another certificate") << QStringList{"--tls-certificate", cert, "--tls-key", "{other key}"}
                                                    << QStringList{"tls_key", "does not belong", cert};
        QTest::newRow("key with a passphrase") << QStringList{"--tls-certificate", cert, "--tls-key", "{locked key}"}
                                               << QStringList{"tls_key", "passphrase"};
        QTest::newRow("access log folder missing")
            << QStringList{"--access-log", temp.filePath(QStringLiteral("no/such/access.log"))}
            << QStringList{"access_log", temp.filePath(QStringLiteral("no/such/access.log")), "No such file"};
    }
    void startErrorsNameTheFileAndTheSetting()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, told);
        const QString other = temp.filePath(QStringLiteral("other.pem")), locked = temp.filePath(QStringLiteral("locked.pem"));
        if (options.contains(QStringLiteral("{other key}"))) {
            // A valid EC key, the kind the certificate's ECDSA suites call for, so what is wrong
            // with it is that it belongs to no certificate here.
            QVERIFY(openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", other}));
            options.replace(options.indexOf(QStringLiteral("{other key}")), other);
        }
        if (options.contains(QStringLiteral("{locked key}"))) {
            QVERIFY(openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-aes256", "-pass",
                             "pass:secret", "-out", locked}));
            options.replace(options.indexOf(QStringLiteral("{locked key}")), locked);
        }
        QStringList args = serving(freshDatabase());
        const QString program = args.takeFirst();
        Run run;
        // Has to be set before the start. A server reading a passphrase from standard input would
        // meet its end at once instead of waiting.
        run.process->setStandardInputFile(QProcess::nullDevice());
        QVERIFY(!run.start(program, args + options));
        QCOMPARE(run.finish(), 1);
        const QByteArray why = run.errors();
        // Each word is looked for on its own, so the message may put them in any order.
        for (const QString& word : told)
            QVERIFY2(why.contains(word.toUtf8()), why.constData());
    }

    void databaseFolderProblemsAreNamed_data()
    {
        // Arguments of unshare; in the script $1 is a new empty folder and $2 the server.
        QTest::addColumn<QStringList>("unshare");
        QTest::addColumn<QByteArray>("told");
        const QString serve = QStringLiteral(" --port 0 --access-log off");
        // Mapping to root (-r) is what allows the mounts, and they vanish with the namespace.
        // Through exec the server takes the shell's place, so the exit code and the errors Run
        // collects are the server's own.
        QTest::newRow("read-only file system")
            << QStringList{"-rm", "sh", "-c",
                           "mount -t tmpfs tmpfs \"$1\" && mount -o remount,ro \"$1\" && exec \"$2\" --db \"$1/pages.db\""
                               + serve}
            << QByteArray("Read-only file system");
        // Mapped to an unprivileged user, so that even root meets the folder's mode.
        QTest::newRow("folder not writable")
            << QStringList{"--map-user=1000", "--map-group=1000", "sh", "-c",
                           "mkdir \"$1/locked\" && chmod 500 \"$1/locked\" && exec \"$2\" --db \"$1/locked/pages.db\""
                               + serve}
            << QByteArray("not writable");
    }
    void databaseFolderProblemsAreNamed()
    {
        QFETCH(QStringList, unshare);
        QFETCH(QByteArray, told);
        if (!namespacesWork())
            QSKIP("user and mount namespaces are not available here");
        const QString folder = temp.filePath(QStringLiteral("ns%1").arg(++databases));
        QVERIFY(QDir().mkpath(folder));
        Run run;
        // After `sh -c script` the next argument is $0, so "sh" fills that place and the folder
        // and the server become $1 and $2.
        QVERIFY(!run.start(QStringLiteral("unshare"), unshare + QStringList{"sh", folder, VARNEL_SERVER}));
        QCOMPARE(run.finish(), 1);
        const QByteArray why = run.errors();
        // Three things must be told: that it concerns the database, what is wrong and which file.
        QVERIFY2(why.contains("database") && why.contains(told) && why.contains("pages.db"), why.constData());
    }

    void aFullDiskIsToldAndLoggedOncePerBurst()
    {
        if (!namespacesWork())
            QSKIP("user and mount namespaces are not available here");
        const QString folder = temp.filePath(QStringLiteral("small")), keyFile = temp.filePath(QStringLiteral("small.key"));
        QVERIFY(QDir().mkpath(folder));
        // A file system of 1 MiB of its own, as a full disk.
        Run run;
        // The notebook is added before the server takes over the shell, and its key goes to a file
        // outside the small mount, since the test itself cannot see into that namespace.
        // --watch-stdin lets the test end the server later by closing its input.
        QVERIFY(run.start(QStringLiteral("unshare"),
                          {"-rm", "sh", "-c",
                           "mount -t tmpfs -o size=1m tmpfs \"$1\" && \"$2\" --db \"$1/pages.db\" notebook add journal_one "
                           "> \"$3\" && exec \"$2\" --db \"$1/pages.db\" --port 0 --access-log off --watch-stdin",
                           "sh", folder, VARNEL_SERVER, keyFile}));
        // Complete by now: the script writes it before the server starts, and start() has seen the
        // LISTENING line.
        QFile f(keyFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const std::string key = f.readAll().trimmed().toStdString();
        // Pages of 300 kB fill it after a few writes.
        int status = 200;
        // Three pages make 900,000 bytes and a fourth would pass the 1,048,576 of the file system,
        // so nine tries are more than enough. Staying below ten also keeps the one-digit day in
        // the key valid.
        for (int day = 1; day <= 9 && status == 200; ++day) {
            const std::string dayKey = "2024-01-0" + std::to_string(day);
            status = call(run.port, "PUT", "/api/days/" + dayKey, "journal_one", key, pageFor(dayKey, std::string(300'000, 'n'))).status;
        }
        QCOMPARE(status, 507);
        // With the write that ended the loop, 21 writes in a row fail, and the log may mention the
        // full disk just once for all of them.
        for (int i = 0; i < 20; ++i) {
            const Answer a = call(run.port, "PUT", "/api/days/2024-02-01", "journal_one", key,
                                  pageFor("2024-02-01", std::string(300'000, 'm')));
            QCOMPARE(a.status, 507);
            QVERIFY2(a.body.find("disk is full") != std::string::npos, a.body.c_str());
        }
        QCOMPARE(call(run.port, "GET", "/api/days/2024-01-01", "journal_one", key).status, 200);  // reads go on
        // End of input is the signal to stop, and it has to give a clean exit code.
        run.process->closeWriteChannel();
        QCOMPARE(run.finish(), 0);
        // Read after the end, so that a second message written late would be counted too.
        const QByteArray log = run.errors();
        QCOMPARE(log.count("disk full"), 1);
        // The failed write must not leave a follow-up message about its rollback in the log.
        QVERIFY2(!log.contains("rollback"), log.constData());
    }

    void existingFilesBecomeOwnerOnly()
    {
        const QString db = freshDatabase(), accessLog = temp.filePath(QStringLiteral("modes.log"));
        VarnelServerProcess server(db);
        QVERIFY(!server.addNotebook(QStringLiteral("journal_one")).isEmpty());
        QFile wal(db + "-wal"), log(accessLog);
        QVERIFY(wal.open(QIODevice::WriteOnly) && log.open(QIODevice::WriteOnly));  // an empty log is a valid one
        wal.close();
        log.close();
        // Set outright, because the umask may already have made the files stricter and the test
        // would then prove nothing. The -shm file is only looked at after the start.
        for (const QString& file : {db, db + "-wal", accessLog})
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        QVERIFY(server.start({QStringLiteral("--access-log"), accessLog}));
        for (const QString& file : {db, db + "-wal", db + "-shm", accessLog}) {
            struct stat info{};
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
            // The mask drops the file type bits: 0100600 becomes 0600.
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
    }

    void sighupOpensTheAccessLogAgain()
    {
        const QString accessLog = temp.filePath(QStringLiteral("rotating.log"));
        VarnelServerProcess server(freshDatabase());
        QVERIFY(server.start({QStringLiteral("--access-log"), accessLog}));
        // Serves as a marker. The later polling asks for /api/health only, so this path can tell
        // the old log from the new one.
        QCOMPARE(call(server.port(), "GET", "/api/holidays?year=2024", "", "").status, 200);
        // The line is written after the answer has gone out; rotate once it is there.
        const auto logged = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("/api/holidays");
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged(accessLog), 10000);
        // An open file keeps its identity when renamed, so the server would go on writing to the
        // .1 file until the signal makes it open the old name again.
        QVERIFY(QFile::rename(accessLog, accessLog + ".1"));  // as log rotation does
        ::kill(pid_t(server.pid()), SIGHUP);
        // Requests go on being answered, and soon are written to a new file of that name.
        QTRY_VERIFY_WITH_TIMEOUT(call(server.port(), "GET", "/api/health", "", "").status == 200
                                     && QFile(accessLog).size() > 0,
                                 10000);
        // SIGHUP ends a process by default, so still running shows that the server handles it.
        QVERIFY(server.isRunning());
        QVERIFY(logged(accessLog + ".1"));
        // The new file starts empty: the earlier line stays in the renamed one and is not carried
        // over.
        QVERIFY(!logged(accessLog));
        QCOMPARE(server.stop(), 0);
    }

    void tls12OffersOnlyForwardSecretAeadSuites_data()
    {
        QTest::addColumn<QString>("ciphers");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ECDHE AES-128-GCM") << "ECDHE-ECDSA-AES128-GCM-SHA256" << true;
        QTest::newRow("ECDHE AES-256-GCM") << "ECDHE-ECDSA-AES256-GCM-SHA384" << true;
        QTest::newRow("ECDHE ChaCha20") << "ECDHE-ECDSA-CHACHA20-POLY1305" << true;
        // Forward secrecy alone is not enough: these use ECDHE, but with CBC and a separate MAC
        // instead of an AEAD mode.
        QTest::newRow("ECDHE AES-CBC") << "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA384" << false;
        // The opposite case: two of the three are AEAD suites, but none has an ephemeral key
        // exchange.
        QTest::newRow("no forward secrecy") << "AES128-GCM-SHA256:AES256-GCM-SHA384:AES128-SHA" << false;
    }
    void tls12OffersOnlyForwardSecretAeadSuites()
    {
        QFETCH(QString, ciphers);
        QFETCH(bool, accepted);
        VarnelServerProcess server(freshDatabase());
        QVERIFY(server.start({QStringLiteral("--tls-certificate"), cert, QStringLiteral("--tls-key"), privateKey}));
        QCOMPARE(tls12Handshake(server.port(), ciphers.toLatin1().constData()), accepted);
    }

    void adminCommandsCheckTheirArgumentsWhole_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("told");
        QTest::newRow("an option as a name") << QStringList{"notebook", "add", "--yes"} << QByteArray("--yes");
        // The first two names are good by themselves, so the empty list at the end shows that the
        // repeat is found before anything is added.
        QTest::newRow("a name twice") << QStringList{"notebook", "add", "first", "second", "first"}
                                      << QByteArray("twice");
        // A lenient parser would read this as 5 and go on.
        QTest::newRow("a number with a tail") << QStringList{"reports", "--limit", "5abc"} << QByteArray("--limit");
        QTest::newRow("notebook alone") << QStringList{"notebook"} << QByteArray("add, list, rotate-key, remove");
    }
    void adminCommandsCheckTheirArgumentsWhole()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, told);
        VarnelServerProcess server(freshDatabase());
        const auto result = server.admin(args);
        // Wrong usage has a code of its own, apart from the 1 of a failed start.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(told), result.err.constData());
        // Nothing was made.
        const auto listed = server.admin({QStringLiteral("notebook"), QStringLiteral("list")});
        // Checked first, since a failed listing could print nothing as well and look like an empty
        // one.
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out, QByteArray());
    }
};

// A core application without a GUI is enough for QProcess and the sockets used here.
QTEST_GUILESS_MAIN(TestServerOperations)
#include "test_server_operations.moc"
