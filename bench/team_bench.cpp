// Times team editing against a real server on this machine: 20 scripted
// clients each send 20 steps a second for 30 seconds over the same blocks,
// and every other client's receipt of every step is timed (p50, p99, and the
// p99 of the slowest receiver per step), with the server's CPU time and
// memory; then the blocks of a 1920 x 1080 view at 100 % (12 x 12 blocks)
// fetched from the server against the same blocks read from local files.
//   team_bench [clients] [steps per second] [seconds]

#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "mapfilewriter.h"
#include "staticswriter.h"
#include "team/teamclient.h"
#include "tiledatawriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// The map number used both for the written file names (map2.mul, staidx2.mul, statics2.mul) and
// for the local Facet opened in the fetch comparison.
constexpr int MapIndex = 2;
constexpr int Facet2 = 2; // Ilshenar reads map 2
// The world is 32 x 512 blocks; a block's number is bx * BlocksHigh + by, so block n starts at
// cell ((n / 512) * 8, (n % 512) * 8).
constexpr int BlocksWide = 32;
constexpr int BlocksHigh = 512;
// 12 x 12 = 144 blocks, the view fetched at the end; the statics written below fill exactly these
// blocks.
constexpr int ViewBlocks = 12;
// Both the local read and the server fetch are repeated this often and averaged per round.
constexpr int FetchRounds = 20;

// Writes tile data, terrain and statics into dir; the && chain stops at the first failed write and
// reports false, leaving later files unwritten.
bool writeWorld(const QString &dir)
{
    TileDataWriter tiles;
    tiles.setItem(3, 0, 0, QStringLiteral("flat"));
    MapFileWriter map(BlocksWide, BlocksHigh);
    StaticsWriter statics(BlocksWide, BlocksHigh);
    // Two statics a cell in the viewed blocks, as a built-up area has.
    for (int x = 0; x < ViewBlocks * 8; ++x) {
        for (int y = 0; y < ViewBlocks * 8; ++y) {
            statics.addStatic(x, y, 3, 0);
            statics.addStatic(x, y, 3, 10, 1);
        }
    }
    const QString digit = QString::number(MapIndex);
    return tiles.write(dir + QStringLiteral("/tiledata.mul"))
           && map.write(dir + QStringLiteral("/map") + digit + QStringLiteral(".mul"))
           && statics.write(dir + QStringLiteral("/staidx") + digit + QStringLiteral(".mul"),
                            dir + QStringLiteral("/statics") + digit + QStringLiteral(".mul"));
}

// Polls done, pumping events for up to 5 ms between checks so sockets, timers and signals make
// progress; done is checked before the clock, so an already true condition returns true even with
// ms of 0.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(ms))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// CPU seconds and peak resident memory (kB) of a process, from /proc.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    // Fields 13 and 14 (zero-based) of /proc/<pid>/stat are user and system time in clock ticks,
    // turned into seconds by the ticks per second; an unreadable or short file gives 0.
    return fields.size() > 15 ? (fields.at(13).toDouble() + fields.at(14).toDouble()) / sysconf(_SC_CLK_TCK) : 0;
}

// Returns the first status line beginning with key, its whitespace collapsed (such as "VmRSS:
// 12345 kB"), or an empty array, which then prints as an empty string.
QByteArray memoryLine(qint64 pid, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.simplified();
    }
    return {};
}

// Sorts its own copy and takes index p * size, clamped to the last: with 200 values p 0.99 gives
// index 198 and p 0.5 gives 100; an empty list gives 0.
double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Defaults of 20 clients, 20 steps a second and 30 seconds; an argument that is not a number
    // reads as 0.
    const int clientCount = args.size() > 1 ? args.at(1).toInt() : 20;
    const int rate = args.size() > 2 ? args.at(2).toInt() : 20;
    const int seconds = args.size() > 3 ? args.at(3).toInt() : 30;

    // The temporary folder, and the world in it, is removed when main returns.
    QTemporaryDir dir;
    if (!writeWorld(dir.path()))
        return 1;
    TileData tileData;
    // One tile data, loaded from the file just written, serves every client and the local facet.
    tileData.load(dir.filePath(QStringLiteral("tiledata.mul")));
    const QString program = QStringLiteral(TESSARON_PROGRAM);
    QProcess admin;
    admin.start(program, {QStringLiteral("serve-admin"), QStringLiteral("--world"), dir.path(),
                          QStringLiteral("add-user"), QStringLiteral("bench"), QStringLiteral("--role"),
                          QStringLiteral("edit")});
    // The password goes in on standard input; closing the channel ends that input, and a timeout
    // or a nonzero exit ends the bench with 1.
    admin.write("bench-secret\n");
    admin.closeWriteChannel();
    if (!admin.waitForFinished(60000) || admin.exitCode() != 0)
        return 1;
    QProcess server;
    // Port 0 lets the server choose the port, which is then read from its output.
    server.start(program, {QStringLiteral("serve"), QStringLiteral("--world"), dir.path(), QStringLiteral("--port"),
                           QStringLiteral("0"), QStringLiteral("--save-interval"), QStringLiteral("3600")});
    QUrl url;
    static const QRegularExpression listening(QStringLiteral("Listening on ws://[^:]+:(\\d+)"));
    QByteArray out;
    waitFor([&] {
        out += server.readAllStandardOutput();
        const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out));
        if (m.hasMatch())
            url = QUrl(QStringLiteral("ws://127.0.0.1:") + m.captured(1));
        return !url.isEmpty();
    }, 60000);
    if (url.isEmpty())
        return 1;

    // The edited blocks: the 4 x 4 blocks at the corner, held by every client.
    QList<int> edited;
    // Blocks 0..3, 512..515, 1024..1027 and 1536..1539: cells 0..31 on both axes, where every
    // step's x and y fall.
    for (int bx = 0; bx < 4; ++bx) {
        for (int by = 0; by < 4; ++by)
            edited.append(bx * BlocksHigh + by);
    }
    std::vector<std::unique_ptr<TeamClient>> clients;
    // Clients join one at a time, each logged in, with the facet open and all 16 blocks held
    // before the next starts; a login or fetch timeout ends the bench with 1.
    for (int c = 0; c < clientCount; ++c) {
        auto client = std::make_unique<TeamClient>(&tileData);
        client->connectToServer(url, QStringLiteral("bench"), QStringLiteral("bench-secret"));
        TeamClient *raw = client.get();
        if (!waitFor([raw] { return raw->state() == TeamClient::State::LoggedIn; }, 60000))
            return 1;
        raw->openFacet(Facet2);
        waitFor([raw] { return raw->facetOpen(); }, 60000);
        raw->fetchBlocks(edited);
        if (!waitFor([&] { return raw->heldBlocks().size() == edited.size(); }, 60000))
            return 1;
        clients.push_back(std::move(client));
    }

    // A step's key: its hue (client * 1000 + number) and whether it places.
    QHash<int, qint64> sentAt;
    // The longest latency of any receiver for each step key, in nanoseconds.
    QHash<int, qint64> slowest;
    QList<double> receipts;
    int accepted = 0;
    int rejected = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto &client : clients) {
        QObject::connect(client.get(), &TeamClient::stepAccepted, [&accepted] { ++accepted; });
        QObject::connect(client.get(), &TeamClient::stepRejected, [&rejected] { ++rejected; });
        // The receiver rebuilds the sender's key from the first entry, hue * 2 plus 1 for a
        // placement, and measures from the time stored under that key.
        QObject::connect(client.get(), &TeamClient::othersStepApplied, [&](const QString &, const EditStep &step) {
            const EditStep::Entry &e = step.entries.constFirst();
            const int key = e.hue * 2 + (e.insert ? 1 : 0);
            const qint64 latency = clock.nsecsElapsed() - sentAt.value(key);
            receipts.append(double(latency) / 1e6);
            slowest[key] = std::max(slowest.value(key), latency);
        });
    }
    // 20 steps a second for 30 seconds gives 600 steps per client.
    const int stepsEach = rate * seconds;
    const double cpuBefore = cpuSeconds(server.processId());
    const double clientCpuBefore = cpuSeconds(QCoreApplication::applicationPid());
    std::vector<int> sent(clientCount, 0);
    QTimer pace;
    // Integer milliseconds: 20 gives 50 ms, while 30 gives 33 ms, slightly more than 30 ticks a
    // second.
    pace.setInterval(1000 / rate);
    // Each tick every client sends one step: a placement of a static of its
    // own hue, then the removal of that static, in turn.
    QObject::connect(&pace, &QTimer::timeout, [&] {
        for (int c = 0; c < clientCount; ++c) {
            if (sent[c] >= stepsEach)
                continue;
            // Steps pair up: n / 2 names the static, even n places it and odd n removes it; client
            // 3's step 5 has pair 2, hue 3002 and cell (23, 9) and is a removal.
            const int n = sent[c]++;
            const quint16 hue = quint16(c * 1000 + (n / 2) % 1000);
            const int x = (c * 7 + n / 2) % 32;
            const int y = (c * 3 + (n / 2) / 32) % 32;
            EditStep step;
            step.entries.append({n % 2 == 0, TileKind::Static, 3, x, y, 5, hue, 1});
            // The send time is stored before submit so no receipt can come in ahead of it;
            // placement and removal of one static differ in the key's low bit.
            sentAt.insert(hue * 2 + (n % 2 == 0 ? 1 : 0), clock.nsecsElapsed());
            clients[c]->submit(step);
        }
    });
    pace.start();
    // With the defaults, 12000 accepted or rejected replies are awaited, then 12000 * 19 = 228000
    // receipts; the waits' results are not checked, the printed counts show any shortfall.
    const qint64 expected = qint64(stepsEach) * clientCount;
    waitFor([&] { return accepted + rejected >= expected; }, (seconds + 60) * 1000);
    waitFor([&] { return receipts.size() >= expected * (clientCount - 1); }, 10000);
    pace.stop();
    // Elapsed runs from just before the clients' signals were connected to after both waits.
    const double elapsed = double(clock.elapsed()) / 1000.0;
    const double cpu = cpuSeconds(server.processId()) - cpuBefore;
    QList<double> slowestMs;
    for (qint64 ns : std::as_const(slowest))
        slowestMs.append(double(ns) / 1e6);

    std::printf("%d clients x %d steps/s x %d s: %d accepted, %d rejected of %lld sent, %lld of %lld receipts\n",
                clientCount, rate, seconds, accepted, rejected, expected, qint64(receipts.size()),
                expected * (clientCount - 1));
    std::printf("send to receipt: p50 %.1f ms, p99 %.1f ms; slowest receiver per step: p50 %.1f ms, p99 %.1f ms\n",
                percentile(receipts, 0.5), percentile(receipts, 0.99), percentile(slowestMs, 0.5),
                percentile(slowestMs, 0.99));
    // Percent of a core is CPU time over wall time: 3 s in 30 s prints 10 %.
    std::printf("server: %.1f CPU s in %.1f s (%.0f %% of a core), %s, %s\n", cpu, elapsed, 100.0 * cpu / elapsed,
                memoryLine(server.processId(), "VmRSS").constData(),
                memoryLine(server.processId(), "VmHWM").constData());
    // The clients share this process: when it is busy, receipts wait for it.
    const double clientCpu = cpuSeconds(QCoreApplication::applicationPid()) - clientCpuBefore;
    std::printf("the %d clients: %.1f CPU s (%.0f %% of a core)\n", clientCount, clientCpu,
                100.0 * clientCpu / elapsed);

    // The view's blocks: fetched from the server against read from the files.
    QList<int> view;
    for (int bx = 0; bx < ViewBlocks; ++bx) {
        for (int by = 0; by < ViewBlocks; ++by)
            view.append(bx * BlocksHigh + by);
    }
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < FetchRounds; ++round) {
        // A new Facet each round, so no block read in an earlier round is reused by the Facet
        // itself; each block is read through its top-left cell.
        Facet local(dir.path(), MapIndex, &tileData, nullptr);
        for (int n : view)
            local.block((n / BlocksHigh) * 8, (n % BlocksHigh) * 8, 0);
    }
    const double localMs = double(timer.nsecsElapsed()) / 1e6 / FetchRounds;
    // The first client fetches the view, opening the facet again each round; each round waits
    // until it holds all 144 blocks.
    TeamClient &reader = *clients.front();
    timer.restart();
    for (int round = 0; round < FetchRounds; ++round) {
        reader.openFacet(Facet2);
        waitFor([&] { return reader.facetOpen(); }, 60000);
        reader.fetchBlocks(view);
        waitFor([&] { return reader.heldBlocks().size() == view.size(); }, 60000);
    }
    const double remoteMs = double(timer.nsecsElapsed()) / 1e6 / FetchRounds;
    // The last figure is server time over local time: 30 ms against 5 ms prints 6.0 x.
    std::printf("%d blocks of a 1920 x 1080 view: local files %.2f ms, server %.2f ms (%.1f x)\n",
                int(view.size()), localMs, remoteMs, remoteMs / localMs);
    // The exit code is 0 whatever the counts and latencies were.
    server.kill();
    server.waitForFinished();
    return 0;
}
