/*
 * Runs the serve-admin command: it parses the world folder, role and action, opens the world's
 * team database, and then lists, adds, removes or restricts accounts there. Each action checks its
 * arguments before changing the database. Every failure is printed and returned as BatchCommand's
 * failure or usage exit code. Passwords come from readPassword, which reads the terminal without
 * echo or a line of piped input.
 */
#include "server/serveadmincommand.h"

#include "batch/batchcommand.h"
#include "batch/facetnames.h"
#include "server/teamdatabase.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRect>
#include <QRegularExpression>

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

std::optional<TeamMessage::Role> roleNamed(const QString &name)
{
    // Any other text gives no role, including the empty value of an unset --role; add-user reports
    // this as a usage error.
    if (name == QLatin1String("view"))
        return TeamMessage::Role::View;
    if (name == QLatin1String("edit"))
        return TeamMessage::Role::Edit;
    if (name == QLatin1String("admin"))
        return TeamMessage::Role::Admin;
    return std::nullopt;
}

QString roleName(TeamMessage::Role role)
{
    switch (role) {
    case TeamMessage::Role::View:
        return QStringLiteral("view");
    case TeamMessage::Role::Edit:
        return QStringLiteral("edit");
    case TeamMessage::Role::Admin:
        return QStringLiteral("admin");
    case TeamMessage::Role::None:
        break;
    }
    return QStringLiteral("none");
}

bool validName(const QString &name)
{
    // The name must be 1 to 32 characters, each an ASCII letter, digit, underscore, dot or hyphen.
    // For example, 'team.lead-2' passes, while 'a b' and an empty name fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,32}$"));
    return pattern.match(name).hasMatch();
}

std::string readLine()
{
    std::string line;
    int c;
    // Reads bytes up to a newline or the end of input, so a last line without a newline is kept
    // and empty input gives an empty string.
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.push_back(char(c));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

QString ServeAdminCommand::summary()
{
    return QStringLiteral("manage the team server's accounts");
}

QString ServeAdminCommand::readPassword(bool *ok)
{
    *ok = true;
    // Piped input is read once, with no prompt and no second copy to compare, so ok stays true.
    if (!isatty(STDIN_FILENO))
        return QString::fromStdString(readLine());
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios silent = saved;
    // Only echo is turned off; canonical line input stays on, so readLine still gets a whole line
    // when Enter is pressed.
    silent.c_lflag &= tcflag_t(~ECHO);
    // Prompts go to stderr, keeping stdout for the command's output.
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    const std::string first = readLine();
    std::fputs("\nPassword again: ", stderr);
    std::fflush(stderr);
    const std::string second = readLine();
    // The saved settings are restored before the comparison. The newline is printed because the
    // Enter key was not echoed.
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
    *ok = first == second;
    return QString::fromStdString(first);
}

int ServeAdminCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("tessaron serve-admin --world DIR ACTION: ") + summary()
        + QStringLiteral(".\nActions:\n"
                         "  add-user NAME --role view|edit|admin  adds or replaces an account; the password is "
                         "read from the terminal, or from standard input\n"
                         "  set-area NAME FACET [X,Y,W,H...]      NAME's areas on FACET: rectangles of cells "
                         "(none clears them). A user with no area edits everywhere; with any, only inside "
                         "them\n"
                         "  remove-user NAME\n"
                         "  list"));
    parser.addHelpOption();
    const QCommandLineOption world(QStringLiteral("world"), QStringLiteral("The world folder."),
                                   QStringLiteral("dir"));
    const QCommandLineOption role(QStringLiteral("role"), QStringLiteral("view, edit or admin."),
                                  QStringLiteral("role"));
    parser.addOptions({world, role});
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("add-user, set-area, remove-user, list"));
    int exitCode = BatchCommand::Success;
    if (!BatchCommand::parse(parser, arguments, exitCode))
        return exitCode;
    if (!parser.isSet(world) || !QFileInfo(parser.value(world)).isDir())
        return BatchCommand::usageError(parser, QStringLiteral("--world needs an existing folder"));
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return BatchCommand::usageError(parser, QStringLiteral("An action is needed"));
    const QString action = args.constFirst();
    // Every action other than list needs a valid name as its second argument, unknown actions
    // included. So 'foo' alone fails on the name instead of being reported as unknown.
    if (action != QLatin1String("list") && (args.size() < 2 || !validName(args.at(1))))
        return BatchCommand::usageError(parser, QStringLiteral("A user name of 1 to 32 letters, digits, '_', "
                                                               "'.' or '-' is needed"));

    // The database is opened before the action is chosen, so any action fails here if it cannot be
    // opened.
    TeamDatabase database(QFileInfo(parser.value(world)).absoluteFilePath());
    QString error;
    if (!database.open(&error)) {
        BatchCommand::printError(error);
        return BatchCommand::Failure;
    }
    auto failed = [&database] {
        BatchCommand::printError(database.lastError());
        return int(BatchCommand::Failure);
    };

    if (action == QLatin1String("list")) {
        for (const TeamDatabase::Account &account : database.accounts()) {
            QStringList areas;
            for (const TeamDatabase::Area &area : database.areas(account.name))
                areas << QStringLiteral("%1 %2,%3,%4,%5")
                             .arg(FacetNames::title(area.facet))
                             .arg(area.rect.x())
                             .arg(area.rect.y())
                             .arg(area.rect.width())
                             .arg(area.rect.height());
            // Prints one tab-separated line per account, such as 'builder\tedit\teverywhere'.
            // Areas read as '<facet title> 100,200,64,32' and are joined by '; '.
            BatchCommand::printOut(QStringLiteral("%1\t%2\t%3").arg(account.name, roleName(account.role),
                                                                   areas.isEmpty() ? QStringLiteral("everywhere")
                                                                                   : areas.join(QStringLiteral("; "))));
        }
        return BatchCommand::Success;
    }
    const QString user = args.at(1);
    if (action == QLatin1String("add-user")) {
        const std::optional<TeamMessage::Role> r = roleNamed(parser.value(role));
        if (!r || args.size() != 2)
            return BatchCommand::usageError(parser, QStringLiteral("add-user NAME --role view|edit|admin"));
        bool same = false;
        const QString password = readPassword(&same);
        if (!same) {
            BatchCommand::printError(QStringLiteral("The passwords differ."));
            return BatchCommand::Failure;
        }
        // The limit counts UTF-8 bytes, not characters, so a password of non-ASCII letters reaches
        // it sooner.
        if (password.isEmpty() || password.toUtf8().size() > TeamMessage::MaxPasswordBytes) {
            BatchCommand::printError(QStringLiteral("A password of 1 to %1 bytes is needed.")
                                         .arg(TeamMessage::MaxPasswordBytes));
            return BatchCommand::Failure;
        }
        return database.addUser(user, *r, password) ? int(BatchCommand::Success) : failed();
    }
    if (action == QLatin1String("remove-user")) {
        // Checked first so that a missing user gets this message instead of the database's error.
        if (!database.account(user)) {
            BatchCommand::printError(QStringLiteral("No such user: ") + user);
            return BatchCommand::Failure;
        }
        return database.removeUser(user) ? int(BatchCommand::Success) : failed();
    }
    if (action == QLatin1String("set-area")) {
        if (args.size() < 3)
            return BatchCommand::usageError(parser, QStringLiteral("set-area NAME FACET X,Y,W,H..."));
        if (!database.account(user)) {
            BatchCommand::printError(QStringLiteral("No such user: ") + user);
            return BatchCommand::Failure;
        }
        const int facet = FacetNames::index(args.at(2));
        if (facet < 0)
            return BatchCommand::usageError(parser, QStringLiteral("Unknown facet: ") + args.at(2));
        QList<QRect> rects;
        for (const QString &text : args.mid(3)) {
            const QStringList parts = text.split(u',');
            // Each area is one argument of four comma-separated integers, with spaces around them
            // allowed: '100,200,64,32' becomes QRect(100, 200, 64, 32).
            bool ok = parts.size() == 4;
            int values[4] = {};
            for (int i = 0; ok && i < 4; ++i)
                values[i] = parts.at(i).trimmed().toInt(&ok);
            // Any bad area ends the command before setAreas, so the stored areas stay unchanged. X
            // and Y may be 0, but width and height must be positive.
            if (!ok || values[0] < 0 || values[1] < 0 || values[2] <= 0 || values[3] <= 0)
                return BatchCommand::usageError(parser, QStringLiteral("An area is X,Y,W,H in cells: ") + text);
            rects.append(QRect(values[0], values[1], values[2], values[3]));
        }
        // With no rectangles the list is empty, which the help text describes as clearing the
        // user's areas on that facet.
        return database.setAreas(user, facet, rects) ? int(BatchCommand::Success) : failed();
    }
    return BatchCommand::usageError(parser, QStringLiteral("Unknown action: ") + action);
}
