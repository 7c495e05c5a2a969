/*
 * Runs the serve command. It checks the options, loads an optional TLS certificate and key, loads
 * the world folder, opens its team database and replays the server's journal. It then starts
 * listening and runs the event loop until the application quits. Any failure before the loop is
 * printed and returned as BatchCommand's failure or usage code.
 */
#include "server/servecommand.h"

#include "batch/batchcommand.h"
#include "server/teamdatabase.h"
#include "server/teamserver.h"
#include "server/worldstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>

namespace {

bool readTls(const QString &certPath, const QString &keyPath, QSslConfiguration &ssl, QString &error)
{
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly)) {
        error = certPath + QStringLiteral(": ") + certFile.errorString();
        return false;
    }
    if (!keyFile.open(QIODevice::ReadOnly)) {
        error = keyPath + QStringLiteral(": ") + keyFile.errorString();
        return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    const QByteArray keyBytes = keyFile.readAll();
    // The key is tried as RSA, then as EC. No passphrase is given, so an encrypted key reads as
    // null.
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    // When both are missing, the missing certificate is reported.
    if (chain.isEmpty() || key.isNull()) {
        error = chain.isEmpty() ? certPath + QStringLiteral(": no PEM certificate")
                                : keyPath + QStringLiteral(": no PEM private key (RSA or EC, unencrypted)");
        return false;
    }
    ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificateChain(chain);
    ssl.setPrivateKey(key);
    // The server asks no client for a certificate.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    return true;
}

} // namespace

QString ServeCommand::summary()
{
    return QStringLiteral("share a world folder with a team of editors over the network");
}

int ServeCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("tessaron serve --world DIR [--port N] [--tls-cert F --tls-key F]: ") + summary()
        + QStringLiteral(".\nWithout TLS the server listens on this machine only. Accounts are managed with "
                         "tessaron serve-admin."));
    parser.addHelpOption();
    const QCommandLineOption world(QStringLiteral("world"), QStringLiteral("The world folder."),
                                   QStringLiteral("dir"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The port (default 2594, 0: any free)."),
                                  QStringLiteral("n"), QStringLiteral("2594"));
    const QCommandLineOption cert(QStringLiteral("tls-cert"), QStringLiteral("The certificate chain (PEM)."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("The private key (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption interval(QStringLiteral("save-interval"),
                                      QStringLiteral("Seconds between saves of the world (default 300)."),
                                      QStringLiteral("s"), QStringLiteral("300"));
    const QCommandLineOption backups(QStringLiteral("backups"),
                                     QStringLiteral("Saved versions kept as backups (default 5)."),
                                     QStringLiteral("n"), QStringLiteral("5"));
    parser.addOptions({world, port, cert, key, interval, backups});
    int exitCode = BatchCommand::Success;
    if (!BatchCommand::parse(parser, arguments, exitCode))
        return exitCode;
    if (!parser.isSet(world) || !QFileInfo(parser.value(world)).isDir())
        return BatchCommand::usageError(parser, QStringLiteral("--world needs an existing folder"));
    TeamServer::Options options;
    bool ok = false;
    // toUInt fails on signs and non-digits, and the range check catches values too large for a
    // quint16; 0 is accepted.
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535)
        return BatchCommand::usageError(parser, QStringLiteral("--port needs a number from 0 to 65535"));
    options.port = quint16(portNumber);
    // The interval and the backup count must each be at least 1; 0 or non-numeric text gives a
    // usage error.
    options.saveIntervalSeconds = parser.value(interval).toInt(&ok);
    if (!ok || options.saveIntervalSeconds < 1)
        return BatchCommand::usageError(parser, QStringLiteral("--save-interval needs a positive number"));
    options.keepBackups = parser.value(backups).toInt(&ok);
    if (!ok || options.keepBackups < 1)
        return BatchCommand::usageError(parser, QStringLiteral("--backups needs a positive number"));
    // Either both TLS files are given or neither.
    if (parser.isSet(cert) != parser.isSet(key))
        return BatchCommand::usageError(parser, QStringLiteral("--tls-cert and --tls-key go together"));
    QString error;
    if (parser.isSet(cert)) {
        if (!readTls(parser.value(cert), parser.value(key), options.ssl, error)) {
            BatchCommand::printError(error);
            return BatchCommand::Failure;
        }
        options.tls = true;
    }

    // One absolute path serves both the world store and the team database.
    const QString dir = QFileInfo(parser.value(world)).absoluteFilePath();
    WorldStore store(dir);
    TeamDatabase database(dir);
    // The store is loaded first; if loading fails, the database is not opened.
    if (!store.load(&error) || !database.open(&error)) {
        BatchCommand::printError(error);
        return BatchCommand::Failure;
    }
    TeamServer server(&store, &database);
    // The journal is replayed before listen, and listen is not called if the replay fails.
    if (!server.replayJournal(&error) || !server.listen(options, &error)) {
        BatchCommand::printError(error);
        return BatchCommand::Failure;
    }
    // The printed address follows the tls flag. The port is read from the server after listen
    // instead of from the option, which matters for --port 0.
    BatchCommand::printOut(QStringLiteral("Listening on %1://%2:%3")
                               .arg(options.tls ? QStringLiteral("wss") : QStringLiteral("ws"),
                                    options.tls ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1"))
                               .arg(server.port()));
    // store, database and server live in this stack frame until the event loop returns, and the
    // loop's exit code becomes the command's.
    return QCoreApplication::exec();
}
