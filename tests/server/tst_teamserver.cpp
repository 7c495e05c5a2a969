/*
 * Runs the team server program as a child process on a temporary world and drives it with
 * TeamClient objects and with hand-built websocket peers. World writes the game data, adds users
 * through serve-admin, starts serve on a port and reads back the scheme and port from its
 * "Listening on" line. savedBlocks reopens the world's files to compare what was saved with what
 * the clients show. loggedIn chains the steps a client needs in a fixed order: connect and log in,
 * open facet Ilshenar, then fetch the four edited blocks, waiting for each before the next.
 */
#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "team/teamclient.h"
#include "team/teammessage.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <memory>

// The team server as a real process, with scripted clients: concurrent edits
// end identical everywhere and in the saved files, steps outside a user's
// areas are rolled back, nothing acknowledged is lost to kill -9, malformed
// messages cost only their sender its connection, and a client that lost its
// connection sends its pending steps again without any applying twice.
class TestTeamServer : public QObject
{
    Q_OBJECT

private:
    static constexpr int Ilshenar = 2;
    static constexpr int MapIndex = 2;
    // 2 x 512 blocks give a world 16 cells wide, so every edit here uses cells with x below 16.
    static constexpr int BlocksWide = 2;
    static constexpr int BlocksHigh = 512;
    // The longest any single wait may take, in milliseconds.
    static constexpr int WaitMs = 20000;

    // A world with its server database and accounts, and the server on it.
    class World
    {
    public:
        World()
        {
            GameDataFiles files(dir.path());
            // ok is true only if all three steps succeed; && stops at the first one that fails.
            ok = files.write() && files.writeEmptyMaps(BlocksWide, BlocksHigh)
                 && tileData.load(files.path(QStringLiteral("tiledata.mul")));
        }
        // Kills the server with the World, so a failing test leaves no process running.
        ~World() { kill(); }

        bool admin(const QStringList &arguments, const QByteArray &input = {})
        {
            QProcess p;
            // TESSARON_PROGRAM is a macro holding the program's path. --world and the directory
            // always come before the caller's arguments.
            p.start(QStringLiteral(TESSARON_PROGRAM),
                    QStringList{QStringLiteral("serve-admin"), QStringLiteral("--world"), dir.path()} + arguments);
            p.write(input);
            // Closing stdin lets the program see the end of its input instead of waiting for more.
            p.closeWriteChannel();
            // Success needs a normal exit with code 0 within WaitMs.
            return p.waitForFinished(WaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        }

        bool addUser(const QString &name, const QString &role)
        {
            // The password goes to stdin as the name plus "-secret", followed by a newline;
            // loggedIn logs in with the same rule.
            return admin({QStringLiteral("add-user"), name, QStringLiteral("--role"), role},
                         name.toUtf8() + "-secret\n");
        }

        bool start(quint16 port = 0, const QStringList &extra = {})
        {
            server = std::make_unique<QProcess>();
            // The server's stderr goes to the test's own stderr, while stdout is kept here for the
            // listening line.
            server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server->start(QStringLiteral(TESSARON_PROGRAM),
                          QStringList{QStringLiteral("serve"), QStringLiteral("--world"), dir.path(),
                                      QStringLiteral("--port"), QString::number(port),
                                      QStringLiteral("--save-interval"), QStringLiteral("3600")}
                              + extra);
            static const QRegularExpression listening(QStringLiteral("Listening on (\\w+)://[^:]+:(\\d+)"));
            QByteArray out;
            QElapsedTimer clock;
            clock.start();
            // Output is gathered across reads, since the line may arrive in pieces; the loop ends
            // on a match, on timeout or when the process exits.
            while (clock.elapsed() < WaitMs && server->state() != QProcess::NotRunning) {
                server->waitForReadyRead(100);
                out += server->readAllStandardOutput();
                const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out));
                if (m.hasMatch()) {
                    // The port is kept so a restart can reuse it; the reconnection test relies on
                    // this.
                    this->port = quint16(m.captured(2).toUInt());
                    url = QUrl(QStringLiteral("%1://localhost:%2").arg(m.captured(1)).arg(this->port));
                    return true;
                }
            }
            qWarning() << "the server did not start:" << out;
            return false;
        }

        void kill()
        {
            if (server && server->state() != QProcess::NotRunning) {
                // QProcess::kill sends SIGKILL on Unix, so the server gets no chance to save.
                server->kill();
                server->waitForFinished(WaitMs);
            }
        }

        // The blocks as the world's files hold them now.
        QHash<int, QByteArray> savedBlocks(const QList<int> &numbers)
        {
            // A fresh Facet reads the files as they are now; no radar colours are needed.
            Facet facet(dir.path(), MapIndex, &tileData, nullptr);
            QHash<int, QByteArray> blocks;
            for (int n : numbers) {
                // Block n lies in column n / BlocksHigh and row n % BlocksHigh, times 8 for the
                // cell coordinates; for example, 513 gives (8, 8).
                const MapBlock *b = facet.block((n / BlocksHigh) * 8, (n % BlocksHigh) * 8, 0);
                blocks.insert(n, b ? b->mapBytes() + b->staticsBytes() : QByteArray());
            }
            return blocks;
        }

        QTemporaryDir dir;
        TileData tileData;
        std::unique_ptr<QProcess> server;
        quint16 port = 0;
        QUrl url;
        bool ok = false;
    };

    // One world and one client are shared by the rows of the malformed-message test, and m_rows
    // gives each row its own hue.
    std::unique_ptr<World> m_shared;
    std::unique_ptr<TeamClient> m_anna;
    int m_rows = 0;

    static const QList<int> &editedBlocks()
    {
        // Blocks 0, 1, 512 and 513 are the 2 x 2 blocks covering cells 0 to 15 in both directions.
        static const QList<int> blocks{0, 1, BlocksHigh, BlocksHigh + 1};
        return blocks;
    }

    static std::unique_ptr<TeamClient> loggedIn(World &world, const QString &user,
                                                const QSslConfiguration &ssl = {})
    {
        auto client = std::make_unique<TeamClient>(&world.tileData);
        client->setSslConfiguration(ssl);
        client->connectToServer(world.url, user, user + QStringLiteral("-secret"));
        // Any stage that times out makes the function return nullptr, so callers check with
        // QVERIFY.
        if (!QTest::qWaitFor([&] { return client->state() == TeamClient::State::LoggedIn; }, WaitMs))
            return nullptr;
        client->openFacet(Ilshenar);
        if (!QTest::qWaitFor([&] { return client->facetOpen(); }, WaitMs))
            return nullptr;
        client->fetchBlocks(editedBlocks());
        // Done once all four requested blocks are held.
        if (!QTest::qWaitFor([&] { return client->heldBlocks().size() == editedBlocks().size(); }, WaitMs))
            return nullptr;
        return client;
    }

    static QByteArray shownBytes(const TeamClient &client, int number)
    {
        const std::shared_ptr<const MapBlock> b = client.block(number);
        // A block the client does not hold gives an empty array.
        return b ? b->mapBytes() + b->staticsBytes() : QByteArray();
    }

    static EditStep placement(int x, int y, quint16 hue, quint16 id = GameDataFiles::StaticId)
    {
        EditStep step;
        // One entry that adds a static at altitude 0; the first field is true here and false in
        // the removal entries of randomStep.
        step.entries.append({true, TileKind::Static, id, x, y, 0, hue, 1});
        return step;
    }

    static int countHue(const TeamClient &client, int x, int y, quint16 hue)
    {
        const std::shared_ptr<const MapBlock> b = client.block((x / 8) * BlocksHigh + y / 8);
        if (!b)
            return -1;
        const QList<Tile> &statics = b->cellStatics(x, y);
        return int(std::count_if(statics.cbegin(), statics.cend(), [hue](const Tile &t) { return t.hue == hue; }));
    }

    // A random step over the few cells every client edits: a placement, the
    // removal of a shown static, or a terrain change.
    static EditStep randomStep(const TeamClient &client, QRandomGenerator &random)
    {
        // Cells 6 to 9 straddle the block edge at 8 in both directions, so the steps touch all
        // four edited blocks.
        const int x = 6 + random.bounded(4);
        const int y = 6 + random.bounded(4);
        const std::shared_ptr<const MapBlock> b = client.block((x / 8) * BlocksHigh + y / 8);
        EditStep step;
        const int what = random.bounded(4);
        // A draw of 0 on a cell without statics is not a removal; it falls through to the
        // placement branch.
        if (what == 0 && !b->cellStatics(x, y).isEmpty()) {
            const QList<Tile> &statics = b->cellStatics(x, y);
            const Tile &t = statics.at(random.bounded(int(statics.size())));
            step.entries.append({false, TileKind::Static, t.id, x, y, t.z, t.hue, t.tag});
        } else if (what == 1) {
            const Tile &t = b->terrainAt(x, y);
            // A terrain change is a pair of entries: remove the current terrain, then add LandId
            // at altitude 0, 1 or 2.
            step.entries.append({false, TileKind::Terrain, t.id, x, y, t.z, 0, 1});
            step.entries.append({true, TileKind::Terrain, quint16(GameDataFiles::LandId), x, y, qint16(random.bounded(3)), 0, 1});
        } else {
            // Places StaticId or StaticId + 1 with hue 0 or 1 at altitude 0 to 2.
            step.entries.append({true, TileKind::Static, quint16(GameDataFiles::StaticId + random.bounded(2)), x, y,
                                 qint16(random.bounded(3)), quint16(random.bounded(2)), 1});
        }
        return step;
    }

    // A bare connection that speaks the protocol by hand.
    struct RawPeer {
        QWebSocket socket;
        QList<TeamMessage> received;
        bool closed = false;

        explicit RawPeer(const QUrl &url)
        {
            QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray &frame) {
                // Frames that do not decode are ignored rather than recorded.
                if (const std::optional<TeamMessage> m = TeamMessage::decode(frame, false, nullptr))
                    received.append(*m);
            });
            QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
            socket.open(url);
            // A failed connection only logs a warning; the waits that follow then time out and
            // fail the test.
            if (!QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, WaitMs))
                qWarning("the raw peer could not connect");
        }
        void send(const TeamMessage &m) { socket.sendBinaryMessage(m.encode()); }
        bool waitFor(TeamMessage::Type type)
        {
            return QTest::qWaitFor([&] {
                return std::any_of(received.cbegin(), received.cend(),
                                   [type](const TeamMessage &m) { return m.type == type; });
            }, WaitMs);
        }
        // Hello, Login and OpenFacet are sent without waiting between them; success means a
        // FacetOpened message came back. The key is sent as clientKey, and the reconnection test
        // reuses one key to act as the same client twice.
        bool login(const QString &user, const QByteArray &key)
        {
            TeamMessage hello;
            hello.type = TeamMessage::Type::Hello;
            send(hello);
            TeamMessage login;
            login.type = TeamMessage::Type::Login;
            login.name = user;
            login.password = user + QStringLiteral("-secret");
            login.clientKey = key;
            send(login);
            TeamMessage open;
            open.type = TeamMessage::Type::OpenFacet;
            open.facet = Ilshenar;
            send(open);
            return waitFor(TeamMessage::Type::FacetOpened);
        }
    };

private slots:
    void wrongPassword()
    {
        World world;
        QVERIFY(world.ok);
        QVERIFY(world.addUser(QStringLiteral("anna"), QStringLiteral("edit")));
        QVERIFY(world.start());
        const QByteArray database = QFile(world.dir.filePath(QStringLiteral("tessaron-team.sqlite"))).exists()
                                        ? QByteArray("present") : QByteArray();
        // The server has created its database in the world directory by the time it listens.
        QCOMPARE(database, QByteArray("present"));

        // Both a known user with a wrong password and an unknown user must end in loginFailed and
        // a disconnected client.
        for (const QString &user : {QStringLiteral("anna"), QStringLiteral("nobody")}) {
            TeamClient client(&world.tileData);
            QSignalSpy failed(&client, &TeamClient::loginFailed);
            client.connectToServer(world.url, user, QStringLiteral("wrong"));
            QVERIFY(failed.wait(WaitMs));
            QCOMPARE(client.state(), TeamClient::State::Disconnected);
        }
        // After the delay the right password still gets in.
        QVERIFY(loggedIn(world, QStringLiteral("anna")));
    }

    void passwordsStoredHashed()
    {
        World world;
        QVERIFY(world.ok);
        QVERIFY(world.addUser(QStringLiteral("anna"), QStringLiteral("admin")));
        QFile database(world.dir.filePath(QStringLiteral("tessaron-team.sqlite")));
        QVERIFY(database.open(QIODevice::ReadOnly));
        // The raw database bytes must not contain the plain password.
        QVERIFY(!database.readAll().contains("anna-secret"));
        // The database file must not be readable by its group or by others.
        QCOMPARE(database.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QProcess list;
        list.start(QStringLiteral(TESSARON_PROGRAM), {QStringLiteral("serve-admin"), QStringLiteral("--world"),
                                                    world.dir.path(), QStringLiteral("list")});
        QVERIFY(list.waitForFinished(WaitMs));
        // list prints the name, role and area separated by tabs; a user with no area set shows
        // "everywhere".
        QVERIFY(list.readAllStandardOutput().startsWith("anna\tadmin\teverywhere"));
        // Names that are not names, and an SQL-looking one, are refused before
        // they reach the database.
        QVERIFY(!world.addUser(QStringLiteral("x'; DROP TABLE users; --"), QStringLiteral("edit")));
        // The name "bo" is accepted elsewhere, so this one fails on the role "owner".
        QVERIFY(!world.addUser(QStringLiteral("bo"), QStringLiteral("owner")));
    }

    void concurrentEditsEndIdentical()
    {
        World world;
        QVERIFY(world.ok);
        for (const char *user : {"anna", "bo"})
            QVERIFY(world.addUser(QLatin1String(user), QStringLiteral("edit")));
        QVERIFY(world.addUser(QStringLiteral("cy"), QStringLiteral("admin")));
        QVERIFY(world.start());
        std::vector<std::unique_ptr<TeamClient>> clients;
        for (const char *user : {"anna", "bo", "cy"}) {
            clients.push_back(loggedIn(world, QLatin1String(user)));
            QVERIFY(clients.back());
        }
        int accepted = 0;
        int rejected = 0;
        for (const auto &client : clients) {
            connect(client.get(), &TeamClient::stepAccepted, this, [&accepted] { ++accepted; });
            connect(client.get(), &TeamClient::stepRejected, this, [&rejected] { ++rejected; });
        }
        // The fixed seed repeats the same choices each run, though the timing of the messages
        // still varies.
        QRandomGenerator random(17);
        for (int round = 0; round < 40; ++round) {
            for (const auto &client : clients)
                client->submit(randomStep(*client, random)); // a step already stale here is not sent
            // A pause of 0 to 14 ms between rounds lets the clients' steps interleave at the
            // server.
            QTest::qWait(random.bounded(15));
        }
        // Up to 60 s for every client to have no step waiting for an answer.
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(clients.cbegin(), clients.cend(), [](const auto &c) { return c->pendingCount() == 0; });
        }, 60000));
        QVERIFY(accepted > 0);
        for (int number : editedBlocks()) {
            // QTRY keeps polling, since the last broadcasts may still be arriving.
            QTRY_VERIFY_WITH_TIMEOUT(shownBytes(*clients[0], number) == shownBytes(*clients[1], number)
                                         && shownBytes(*clients[1], number) == shownBytes(*clients[2], number),
                                     WaitMs);
        }

        QSignalSpy notice(clients[2].get(), &TeamClient::notice);
        // cy is the admin, so its save request is carried out.
        clients[2]->requestSave();
        QVERIFY(notice.wait(WaitMs));
        // The first argument of the first notice signal is the notice text.
        QCOMPARE(notice.constFirst().constFirst().toString(), QStringLiteral("Saved."));
        const QHash<int, QByteArray> saved = world.savedBlocks(editedBlocks());
        for (int number : editedBlocks())
            QCOMPARE(saved.value(number), shownBytes(*clients[0], number));
        // The save leaves exactly one backup directory.
        QVERIFY(QDir(world.dir.filePath(QStringLiteral("backups"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()
                == 1);
        qInfo("%d steps accepted, %d rejected", accepted, rejected);
    }

    void stepOutsideAreaRolledBack()
    {
        World world;
        QVERIFY(world.ok);
        QVERIFY(world.addUser(QStringLiteral("anna"), QStringLiteral("edit")));
        QVERIFY(world.addUser(QStringLiteral("vic"), QStringLiteral("view")));
        // Cells (2, 2) and (3, 3) lie inside anna's area, while (8, 2) and (9, 2) lie outside it,
        // as the steps below show.
        QVERIFY(world.admin({QStringLiteral("set-area"), QStringLiteral("anna"), QStringLiteral("Ilshenar"),
                             QStringLiteral("0,0,8,8")}));
        QVERIFY(world.start());
        const std::unique_ptr<TeamClient> anna = loggedIn(world, QStringLiteral("anna"));
        const std::unique_ptr<TeamClient> vic = loggedIn(world, QStringLiteral("vic"));
        QVERIFY(anna && vic);

        // Block 512 covers cells 8 to 15 across and 0 to 7 down, so it holds cell (9, 2).
        const QByteArray before = shownBytes(*anna, BlocksHigh);
        QSignalSpy rejected(anna.get(), &TeamClient::stepRejected);
        QVERIFY(anna->submit(placement(9, 2, 5)));
        QCOMPARE(countHue(*anna, 9, 2, 5), 1); // shown at once
        QVERIFY(rejected.wait(WaitMs));
        // After the rejection, the client's local copy is rolled back to the exact bytes it had
        // before.
        QCOMPARE(countHue(*anna, 9, 2, 5), 0);
        QCOMPARE(shownBytes(*anna, BlocksHigh), before);
        QCOMPARE(anna->pendingCount(), 0);

        // A step reaching out of the area by one entry is refused whole.
        EditStep mixed = placement(2, 2, 6);
        mixed.entries.append(placement(8, 2, 6).entries);
        QVERIFY(anna->submit(mixed));
        QVERIFY(rejected.wait(WaitMs));
        QCOMPARE(countHue(*anna, 2, 2, 6), 0);

        QSignalSpy accepted(anna.get(), &TeamClient::stepAccepted);
        QVERIFY(anna->submit(placement(2, 2, 7)));
        QVERIFY(accepted.wait(WaitMs));
        // vic sees anna's accepted step through the server's broadcast.
        QTRY_COMPARE_WITH_TIMEOUT(countHue(*vic, 2, 2, 7), 1, WaitMs);

        QSignalSpy viewRejected(vic.get(), &TeamClient::stepRejected);
        // The view role is refused even inside anna's area.
        QVERIFY(vic->submit(placement(3, 3, 8)));
        QVERIFY(viewRejected.wait(WaitMs));
        QCOMPARE(countHue(*vic, 3, 3, 8), 0);
        QCOMPARE(countHue(*anna, 3, 3, 8), 0);
    }

    void usersWithPositionsAndNotices()
    {
        World world;
        QVERIFY(world.ok);
        QVERIFY(world.addUser(QStringLiteral("anna"), QStringLiteral("edit")));
        QVERIFY(world.addUser(QStringLiteral("bo"), QStringLiteral("view")));
        QVERIFY(world.start());
        const std::unique_ptr<TeamClient> anna = loggedIn(world, QStringLiteral("anna"));
        const std::unique_ptr<TeamClient> bo = loggedIn(world, QStringLiteral("bo"));
        QVERIFY(anna && bo);
        anna->sendPosition(12, 34);
        // bo sent no position, so it is listed with facet -1 at 0, 0.
        const QList<TeamMessage::User> expected{{QStringLiteral("anna"), Ilshenar, 12, 34},
                                                {QStringLiteral("bo"), -1, 0, 0}};
        QTRY_VERIFY_WITH_TIMEOUT(bo->users() == expected, WaitMs);
        bo.get()->disconnectFromServer();
        // Once bo disconnects, anna's list holds only anna.
        QTRY_COMPARE_WITH_TIMEOUT(anna->users().size(), 1, WaitMs);

        // Only an admin may have the world saved.
        QSignalSpy notice(anna.get(), &TeamClient::notice);
        anna->requestSave();
        QVERIFY(notice.wait(WaitMs));
        QVERIFY(notice.constFirst().constFirst().toString().contains(QStringLiteral("admin")));
        // The refused save leaves no backups directory.
        QVERIFY(!QDir(world.dir.filePath(QStringLiteral("backups"))).exists());
    }

    void killedServerKeepsAcknowledgedSteps()
    {
        World world;
        QVERIFY(world.ok);
        QVERIFY(world.addUser(QStringLiteral("anna"), QStringLiteral("admin")));
        QVERIFY(world.start());
        // 600 steps spread over 16 x 16 cells; steps n and n + 256 share a cell but carry
        // different hues.
        constexpr int Burst = 600;
        QSet<quint32> acknowledged;
        {
            const std::unique_ptr<TeamClient> anna = loggedIn(world, QStringLiteral("anna"));
            QVERIFY(anna);
            // The server dies the moment the 40th answer arrives, with
            // steps still coming in.
            connect(anna.get(), &TeamClient::stepAccepted, this, [&](quint32 seq) {
                acknowledged.insert(seq);
                // The kill happens inside the handler for the 40th acknowledgement, while more
                // steps are still in flight.
                if (acknowledged.size() == 40)
                    world.kill();
            });
            // Step n places a static of hue n in one of the 256 cells; the
            // steps go out a few at a time, so the server is killed mid-burst.
            for (int n = 1; n <= Burst && world.server->state() != QProcess::NotRunning; ++n) {
                QVERIFY(anna->submit(placement(n % 16, (n / 16) % 16, quint16(n))));
                if (n % 5 == 0)
                    QTest::qWait(2);
            }
            QVERIFY(QTest::qWaitFor([&] { return world.server->state() == QProcess::NotRunning; }, 60000));
            anna->disconnectFromServer();
        }
        // The kill must have come before every step was acknowledged.
        QVERIFY(acknowledged.size() < Burst);

        QVERIFY(world.start());
        const std::unique_ptr<TeamClient> anna = loggedIn(world, QStringLiteral("anna"));
        QVERIFY(anna);
        QSignalSpy notice(anna.get(), &TeamClient::notice);
        // The restarted server saves what it recovered, and the files are then reopened directly.
        anna->requestSave();
        QVERIFY(notice.wait(WaitMs));
        Facet saved(world.dir.path(), MapIndex, &world.tileData, nullptr);
        qInfo("%d of %d steps acknowledged before the kill", int(acknowledged.size()), Burst);
        for (int n = 1; n <= Burst; ++n) {
            const int x = n % 16;
            const int y = (n / 16) % 16;
            // Facet::block takes cell coordinates, so (x, y) finds the block holding that cell.
            const QList<Tile> statics = saved.block(x, y, 0)->statics(x, y);
            const auto count = std::count_if(statics.cbegin(), statics.cend(),
                                             [n](const Tile &t) { return t.hue == n; });
            // No step may be applied twice, and each acknowledged step must be in the files
            // exactly once; unacknowledged ones may be missing.
            QVERIFY2(count <= 1, qPrintable(QString::number(n)));
            if (acknowledged.contains(quint32(n)))
                QVERIFY2(count == 1, qPrintable(QString::number(n)));
        }
    }

    void malformedMessagesDropOnlyTheirSender_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("loginFirst");
        QTest::newRow("unknown type") << QByteArray("\x28garbage") << true;
        QTest::newRow("server's type") << QByteArray("\x48\0\0", 3) << true;
        QTest::newRow("over the transport limit")
            << QByteArray(1, char(TeamMessage::Type::SendStep)) + QByteArray(TeamMessage::largestFrom(true), 'x')
            << true;
        QTest::newRow("truncated step") << QByteArray("\x05\0\0\0\1\0\0\0\x15", 9) << true;
        QTest::newRow("step before login") << QByteArray("\x05\0\0\0\1\0\0\0\x15", 9) << false;
    }

    void malformedMessagesDropOnlyTheirSender()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, loginFirst);
        // One server serves every row: each row's peer must leave it working.
        if (!m_shared) {
            m_shared = std::make_unique<World>();
            QVERIFY(m_shared->ok);
            QVERIFY(m_shared->addUser(QStringLiteral("anna"), QStringLiteral("edit")));
            QVERIFY(m_shared->addUser(QStringLiteral("bo"), QStringLiteral("edit")));
            QVERIFY(m_shared->start());
            m_anna = loggedIn(*m_shared, QStringLiteral("anna"));
        }
        QVERIFY(m_anna);
        World *world = m_shared.get();
        TeamClient *anna = m_anna.get();
        RawPeer bo(world->url);
        if (loginFirst)
            QVERIFY(bo.login(QStringLiteral("bo"), QByteArray(16, 'b')));
        bo.socket.sendBinaryMessage(frame);
        // The server must close bo's connection.
        QVERIFY(QTest::qWaitFor([&] { return bo.closed; }, WaitMs));
        // anna stays logged in and gets a step accepted, so the server still serves others.
        QCOMPARE(anna->state(), TeamClient::State::LoggedIn);
        QSignalSpy accepted(anna, &TeamClient::stepAccepted);
        QVERIFY(anna->submit(placement(1, 1, quint16(100 + m_rows++))));
        QVERIFY(accepted.wait(WaitMs));
    }

    void cleanupTestCase()
    {
        // The client is reset first because it points at the World's tileData.
        m_anna.reset();
        m_shared.reset();
    }

    void tls()
    {
        World world;
        QVERIFY(world.ok);
        QVERIFY(world.addUser(QStringLiteral("anna"), QStringLiteral("edit")));
        const QString cert = world.dir.filePath(QStringLiteral("cert.pem"));
        const QString key = world.dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // Makes a self-signed certificate for localhost with an unencrypted key, valid for one
        // day.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost")});
        QVERIFY(openssl.waitForFinished(WaitMs));
        QCOMPARE(openssl.exitCode(), 0);
        QVERIFY(world.start(0, {QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key}));
        // With a certificate, the server reports the wss scheme.
        QCOMPARE(world.url.scheme(), QStringLiteral("wss"));

        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        // Trusts the self-signed certificate as a CA, so anna's handshake succeeds.
        trusting.setCaCertificates(QSslCertificate::fromPath(cert));
        const std::unique_ptr<TeamClient> anna = loggedIn(world, QStringLiteral("anna"), trusting);
        QVERIFY(anna);
        QSignalSpy accepted(anna.get(), &TeamClient::stepAccepted);
        QVERIFY(anna->submit(placement(1, 1, 9)));
        QVERIFY(accepted.wait(WaitMs));

        // A client that does not trust the certificate never gets to log in.
        TeamClient stranger(&world.tileData);
        stranger.connectToServer(world.url, QStringLiteral("anna"), QStringLiteral("anna-secret"));
        // The stranger gets 1.5 s to fail the handshake before its state is checked.
        QTest::qWait(1500);
        QVERIFY(stranger.state() != TeamClient::State::LoggedIn);
    }

    void reconnectionSendsPendingStepsOnce()
    {
        World world;
        QVERIFY(world.ok);
        QVERIFY(world.addUser(QStringLiteral("anna"), QStringLiteral("edit")));
        QVERIFY(world.addUser(QStringLiteral("bo"), QStringLiteral("edit")));
        QVERIFY(world.start());
        // The port is kept so the restarted server listens on the URL the client already uses.
        const quint16 port = world.port;
        const std::unique_ptr<TeamClient> anna = loggedIn(world, QStringLiteral("anna"));
        QVERIFY(anna);
        world.kill();
        QVERIFY(QTest::qWaitFor([&] { return anna->state() == TeamClient::State::Reconnecting; }, WaitMs));
        // Steps submitted while reconnecting are queued: three are pending.
        for (int n = 1; n <= 3; ++n)
            QVERIFY(anna->submit(placement(n, 1, quint16(n))));
        QCOMPARE(anna->pendingCount(), 3);
        QVERIFY(world.start(port));
        // After the restart, the client sends its queued steps itself and all three are answered.
        QVERIFY(QTest::qWaitFor([&] { return anna->pendingCount() == 0; }, WaitMs));
        QCOMPARE(anna->state(), TeamClient::State::LoggedIn);
        // bo logs in fresh and sees each of anna's three placements exactly once.
        const std::unique_ptr<TeamClient> bo = loggedIn(world, QStringLiteral("bo"));
        QVERIFY(bo);
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(countHue(*anna, n, 1, quint16(n)), 1);
            QCOMPARE(countHue(*bo, n, 1, quint16(n)), 1);
        }

        // A step that arrives again, on a new connection of the same client,
        // is answered as before and not applied again.
        const QByteArray key(16, 'r');
        TeamMessage step;
        step.type = TeamMessage::Type::SendStep;
        // Both peers send the same clientSeq under the same key, so the second send repeats the
        // first.
        step.clientSeq = 1;
        step.step = placement(5, 5, 55);
        for (int attempt = 0; attempt < 2; ++attempt) {
            RawPeer peer(world.url);
            QVERIFY(peer.login(QStringLiteral("anna"), key));
            peer.send(step);
            QVERIFY(peer.waitFor(TeamMessage::Type::StepAccepted));
        }
        QTRY_COMPARE_WITH_TIMEOUT(countHue(*bo, 5, 5, 55), 1, WaitMs);
        // Checked again after 300 ms so that a late duplicate would show.
        QTest::qWait(300);
        QCOMPARE(countHue(*bo, 5, 5, 55), 1);
        // Cell (5, 5) is in block 0; fetching it again shows the server's copy, which must also
        // hold the static only once.
        bo->fetchBlocks({0});
        QTest::qWait(300);
        QCOMPARE(countHue(*bo, 5, 5, 55), 1);
    }
};

QTEST_GUILESS_MAIN(TestTeamServer)
#include "tst_teamserver.moc"
