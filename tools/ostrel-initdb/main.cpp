// ostrel-initdb: creates the library's database (or adds what a newer program needs), gives ROOT
// its first password and writes ostrel.ini into the program folder.
#include "InitDb.h"

#include "core/SysEnvironment.h"
#include "platform/db/DsnText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// The line typed after the prompt, without echo on a terminal; *ended is set when the input ended
// before a line came.
QString readSecret(const char* prompt, bool* ended = nullptr)
{
    // Prompts go to standard error, so standard output carries just the reports even when it is
    // redirected.
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios old {};
    // With input from a pipe or a file there is no echo to turn off: the terminal steps are
    // skipped and the line is read as it comes.
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops what was typed before the prompt, so stray earlier keys do not
        // become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char buf[512] = {};
    const bool got = std::fgets(buf, sizeof buf, stdin) != nullptr;
    if (tty) {
        // The saved settings go back whether or not a line came; otherwise the shell would be left
        // without echo after the tool ends.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        // The Enter that ended the line was not echoed either, so the cursor is moved to a new
        // line here.
        std::fputs("\n", stderr);
    }
    if (ended)
        *ended = !got;
    // Only the line ending is removed, spaces stay part of the password. A bare Enter and an ended
    // input both return an empty string; *ended is what tells them apart.
    return got ? QString::fromLocal8Bit(buf).remove(u'\n').remove(u'\r') : QString();
}

// ROOT's first password, typed twice. Two answers that differ are asked for again, up to three times:
// a slip of the finger should not end a set-up that has checked everything else. When the input ends
// or the third pair differs too, the refusal says why, and nothing is written.
QString askRootPassword(QString* refusal)
{
    // Being set is enough: a variable that is set but empty is returned as an empty password, with
    // no prompt.
    if (qEnvironmentVariableIsSet("OSTREL_ROOT_PASSWORD"))
        return qEnvironmentVariable("OSTREL_ROOT_PASSWORD");
    const QString differ = QStringLiteral("两次输入的密码不同：没有写入任何东西。");
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        bool ended = false;
        const QString first = readSecret("ROOT 的初始密码：", &ended);
        if (ended) {
            // Input that ends at the very first prompt leaves *refusal untouched, since no two
            // answers have differed yet. From the second round on, the earlier mismatch is the
            // reason given.
            if (attempt > 1)
                *refusal = differ;
            return QString();
        }
        const QString again = readSecret("再输入一次：", &ended);
        // Two empty answers match as well, so an empty string can come back with *refusal unset;
        // this function does not judge the password itself.
        if (!ended && again == first)
            return first;
        // Input that ends at the second prompt is treated as a mismatch at once, without another
        // round, as no further answer can come.
        if (ended || attempt == kTries) {
            *refusal = differ;
            return QString();
        }
        std::fputs("两次输入的密码不同，请重新输入。\n", stderr);
    }
}

} // namespace

// Exit codes: 0 done, 1 nothing or not everything done (the reason on standard error), 2 done, but an
// upgrade held rows back that the library must look at.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-initdb"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates the library's database and writes ostrel.ini."));
    parser.addHelpOption();
    QCommandLineOption home(
        QStringLiteral("home"), QStringLiteral("Program folder (default: OSTREL_HOME)."), QStringLiteral("folder"));
    QCommandLineOption dsn(QStringLiteral("dsn"),
        QStringLiteral("PostgreSQL connection (a postgresql:// URI or a key=value string), or a SQLite file relative "
                       "to the program folder (default: the database ostrel.ini names, else ostrel.db)."),
        QStringLiteral("dsn"));
    QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("PostgreSQL user (default: the one the URI names, else the one ostrel.ini holds)."),
        QStringLiteral("name"));
    QCommandLineOption changeBackend(QStringLiteral("change-backend"),
        QStringLiteral("Let --dsn name another kind of database (SQLite or PostgreSQL) than ostrel.ini does."));
    QCommandLineOption wide(QStringLiteral("wide-marc"), QStringLiteral("Store MARC text in wide columns."));
    QCommandLineOption newDatabase(QStringLiteral("new-database"),
        QStringLiteral("Make a new, empty SQLite database when the file ostrel.ini names is missing."));
    QCommandLineOption moveFrom(QStringLiteral("move-from"),
        QStringLiteral("Move the embedded database (a SQLite file, or a program folder whose ostrel.ini names one), "
                       "every table and row, into the new, empty PostgreSQL database --dsn names; then write "
                       "ostrel.ini for the server as --change-backend does."),
        QStringLiteral("file or folder"));
    QCommandLineOption grantTo(QStringLiteral("grant-to"),
        QStringLiteral("Give the PostgreSQL role a workstation's rights on the system's tables (run as their owner), "
                       "and list what it holds beyond them; nothing else is done."),
        QStringLiteral("role"));
    QCommandLineOption databaseOnly(QStringLiteral("database-only"),
        QStringLiteral("Build or upgrade the database only, and write nothing into the program folder (an owner's "
                       "upgrade at a workstation, whose folder keeps its own role)."));
    // Options declared with a third argument (home, dsn, user, move-from, grant-to) take a value;
    // the others are plain switches, read below with isSet().
    parser.addOptions({ home, dsn, user, changeBackend, wide, newDatabase, moveFrom, grantTo, databaseOnly });
    // process() ends the program itself on --help or an unknown option, so nothing below runs
    // then.
    parser.process(app);

    // Every user of the machine reads a command line (ps, /proc) for as long as the tool runs, which is
    // while it waits at a prompt too: a password there is refused before anything is done.
    if (db::dsnHoldsPassword(parser.value(dsn))) {
        std::fputs("ostrel-initdb: --dsn 中有密码（URI 的“用户:密码@”、password= 或 sslpassword=）。命令行上的内容"
                   "本机的每个用户都能看到，没有做任何事情。请从 DSN 中去掉密码，在提示时输入，或放在环境变量 "
                   "OSTREL_DB_PASSWORD（客户端密钥的密码放在 OSTREL_DB_SSLPASSWORD）中。\n",
            stderr);
        return 1;
    }

    InitDbOptions options;
    // A relative --home is resolved against the current directory here, so the messages below show
    // the full path.
    options.programFolder = parser.isSet(home) ? QDir(parser.value(home)).absolutePath() : ProgramFolder();
    // An option that was not given yields an empty string, so leaving out --dsn and giving it an
    // empty value look the same from here on. The same holds for user, moveFrom and grantTo.
    options.dsn = parser.value(dsn);
    options.user = parser.value(user);
    options.changeBackend = parser.isSet(changeBackend);
    options.wideMarc = parser.isSet(wide);
    options.newDatabase = parser.isSet(newDatabase);
    options.moveFrom = parser.value(moveFrom);
    options.grantTo = parser.value(grantTo);
    options.databaseOnly = parser.isSet(databaseOnly);
    // The database password: in the URI, in the environment, kept from ostrel.ini, or asked.
    options.dbPassword = qEnvironmentVariable("OSTREL_DB_PASSWORD");
    // The prompts are handed over as callbacks, so a question appears only if InitializeDatabase
    // calls for it. This one does not pass on whether the input ended: that reads as "no
    // password", like a bare Enter.
    options.askDbPassword = [] { return readSecret("数据库密码（没有密码就直接回车）："); };
    options.dbKeyPassword = qEnvironmentVariable("OSTREL_DB_SSLPASSWORD");
    options.rootPassword = qEnvironmentVariable("OSTREL_ROOT_PASSWORD");
    options.askRootPassword = askRootPassword;

    const InitDbResult result = InitializeDatabase(options);
    // Warnings are printed before the result is looked at, so they appear on a failed run too.
    for (const QString& warning : result.warnings)
        std::fprintf(stderr, "ostrel-initdb: %s\n", warning.toLocal8Bit().constData());
    if (!result.ok) {
        std::fprintf(stderr, "ostrel-initdb: %s\n", result.message.toLocal8Bit().constData());
        return 1;
    }
    // The reports are tried in a fixed order, grant, move, then set-up, and the first two return
    // at once. Only the set-up report can therefore end with exit code 2.
    if (!options.grantTo.isEmpty()) {
        std::printf("%s\n",
            QStringLiteral("已给数据库用户 %1 授予工作站所需的权限（%2）。").arg(options.grantTo, result.dsn)
                .toLocal8Bit()
                .constData());
        if (result.beyond.isEmpty())
            std::printf("%s\n", QStringLiteral("它没有别的权限。").toLocal8Bit().constData());
        else
            std::printf("%s\n",
                QStringLiteral("它另有工作站用不到的权限（要收回请看 docs/postgresql.md）：\n  %1")
                    .arg(result.beyond.join(QStringLiteral("\n  ")))
                    .toLocal8Bit()
                    .constData());
        return 0;
    }
    if (!options.moveFrom.isEmpty()) {
        // The total is summed over the tables in the result: three tables of 10, 0 and 5 rows are
        // reported as 3 tables and 15 rows.
        qint64 rows = 0;
        for (const MovedTable& table : std::as_const(result.moved))
            rows += table.rows;
        const QString source = QDir::toNativeSeparators(options.moveFrom);
        // Both texts are filled by a single arg() call with all the values. Chained calls would
        // scan text already inserted, and a path holding "%2" would then be taken for a place
        // marker.
        const QString done = result.moveFinishedBefore
            ? QStringLiteral(
                "%1 已在上一次运行中整个搬到 %2（服务器上的数据库带着那次搬移的记号，和这个文件现在的 %3 个表、"
                "共 %4 行一致）：这次写好了程序文件夹。")
                  .arg(source, result.dsn, QString::number(result.moved.size()), QString::number(rows))
            : QStringLiteral("已把 %1 整个搬到 %2%3：%4 个表，共 %5 行；每个表在两边的行数和摘要都一致。")
                  .arg(source, result.dsn,
                      result.user.isEmpty() ? QString() : QStringLiteral("（用户 %1）").arg(result.user),
                      QString::number(result.moved.size()), QString::number(rows));
        std::printf("%s\n", done.toLocal8Bit().constData());
        std::printf("配置文件：%s/ostrel.ini\n", options.programFolder.toLocal8Bit().constData());
        return 0;
    }
    // The bracket opened here stays open while the optional parts are added; the printf below
    // closes it.
    QString done
        = QStringLiteral("%1：%2（")
              .arg(result.keptDatabase ? QStringLiteral("沿用 ostrel.ini 中的数据库") : QStringLiteral("数据库已就绪"),
                  result.dsn);
    // The user clause is left out when the result names no user, so the bracket then starts with
    // the count of new tables.
    if (!result.user.isEmpty())
        done += QStringLiteral("用户 %1；").arg(result.user);
    done += QStringLiteral("新建表 %1 个").arg(result.createdTables.size());
    if (result.rootCreated)
        done += QStringLiteral("，已设置 ROOT 密码");
    std::printf("%s）\n", done.toLocal8Bit().constData());
    if (!result.regranted.isEmpty())
        std::printf("%s\n",
            QStringLiteral("已给工作站的数据库用户 %1 重新授予工作站所需的权限（升级新建的表也在内）。")
                .arg(result.regranted.join(QStringLiteral("、")))
                .toLocal8Bit()
                .constData());
    // Exactly one of three endings is printed: the folder keeps another role, the folder was left
    // alone, or the path of its ostrel.ini. A kept role comes first, so it is the one reported
    // when folderLeft is set as well.
    if (!result.keptRole.isEmpty())
        std::printf("%s\n",
            QStringLiteral(
                "程序文件夹的 ostrel.ini 仍用数据库用户 %1，没有改成 %2：%2 是本系统的表的所有者，只用来建立和"
                "升级数据库，工作站不用它。")
                .arg(result.keptRole, result.user)
                .toLocal8Bit()
                .constData());
    else if (result.folderLeft)
        std::printf("%s\n", QStringLiteral("程序文件夹没有改动（--database-only）。").toLocal8Bit().constData());
    else
        std::printf("配置文件：%s/ostrel.ini\n", options.programFolder.toLocal8Bit().constData());
    // Held-back rows go to standard error after the normal report, one message for each entry, so
    // they are still seen when standard output is redirected.
    for (const server::HeldBackRows& held : result.heldBack)
        std::fprintf(stderr, "ostrel-initdb: %s\n", server::HeldBackRowsText(held).toLocal8Bit().constData());
    // The database is ready in both cases; 2 lets a calling script notice that rows are waiting
    // for someone to look at them.
    return result.heldBack.isEmpty() ? 0 : 2;
}
