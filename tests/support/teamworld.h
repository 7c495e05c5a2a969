/*
 * Runs a team server for client tests. start() writes game data and empty maps into a temporary
 * world folder, adds users and an area through the admin command, starts the server on a free port
 * and reads its URL from its output. loggedIn() needs a successful start(), because url is only
 * set there.
 */
#pragma once

#include "data/tiledata.h"
#include "gamedatafiles.h"
#include "team/teamclient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// A team server process on a small world (maps of 2 x 512 blocks) with the
// editors anna, whose area is the first block column of Ilshenar, and bo,
// who edits everywhere; each user's password is the name and "-secret".
// For tests built with TESSARON_PROGRAM.
class TeamWorld
{
public:
    static constexpr int Ilshenar = 2;
    static constexpr int BlocksHigh = 512;
    static constexpr int WaitMs = 20000;

    // Stops the server whether or not start() succeeded, and waits for it to exit before dir
    // removes the world folder.
    ~TeamWorld()
    {
        m_server.kill();
        m_server.waitForFinished(WaitMs);
    }

    bool start()
    {
        GameDataFiles files(dir.path());
        // tileData is loaded here because every client made by loggedIn() is handed a pointer to
        // it.
        if (!files.write() || !files.writeEmptyMaps(2, BlocksHigh)
            || !tileData.load(files.path(QStringLiteral("tiledata.mul"))))
            return false;
        // Each password goes to the admin command on standard input with a trailing newline,
        // giving anna-secret and bo-secret.
        for (const char *user : {"anna", "bo"}) {
            if (!admin({QStringLiteral("add-user"), QLatin1String(user), QStringLiteral("--role"),
                        QStringLiteral("edit")},
                       QByteArray(user) + "-secret\n"))
                return false;
        }
        // 8 x 4096 cells is one block column of a facet 512 blocks of 8 cells high.
        if (!admin({QStringLiteral("set-area"), QStringLiteral("anna"), QStringLiteral("Ilshenar"),
                    QStringLiteral("0,0,8,4096")}))
            return false;
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 lets the server choose a free port, so the real port has to be read from its
        // output.
        m_server.start(QStringLiteral(TESSARON_PROGRAM),
                       {QStringLiteral("serve"), QStringLiteral("--world"), dir.path(), QStringLiteral("--port"),
                        QStringLiteral("0")});
        static const QRegularExpression listening(QStringLiteral("Listening on (\\w+)://[^:]+:(\\d+)"));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Polls in 100 ms steps and keeps all output so far, so a line split across reads still
        // matches. It gives up after WaitMs or as soon as the server exits.
        while (clock.elapsed() < WaitMs && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(100);
            out += m_server.readAllStandardOutput();
            const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                // The printed host is replaced by localhost; the scheme and port are kept.
                url = QUrl(QStringLiteral("%1://localhost:%2").arg(m.captured(1), m.captured(2)));
                return true;
            }
        }
        return false;
    }

    // A client of user's with Ilshenar open.
    std::unique_ptr<TeamClient> loggedIn(const QString &user)
    {
        auto client = std::make_unique<TeamClient>(&tileData);
        client->connectToServer(url, user, user + QStringLiteral("-secret"));
        // Each wait returns nullptr on timeout, so callers must check the pointer.
        if (!QTest::qWaitFor([&] { return client->state() == TeamClient::State::LoggedIn; }, WaitMs))
            return nullptr;
        client->openFacet(Ilshenar);
        if (!QTest::qWaitFor([&] { return client->facetOpen(); }, WaitMs))
            return nullptr;
        return client;
    }

    QTemporaryDir dir;
    TileData tileData;
    QUrl url;

private:
    bool admin(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess p;
        p.start(QStringLiteral(TESSARON_PROGRAM),
                QStringList{QStringLiteral("serve-admin"), QStringLiteral("--world"), dir.path()} + arguments);
        p.write(input);
        p.closeWriteChannel();
        return p.waitForFinished(WaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QProcess m_server;
};
