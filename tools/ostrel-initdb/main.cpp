// ostrel-initdb: creates the library's database (or adds what a newer program needs), gives ROOT
// its first password and writes ostrel.ini into the program folder.
#include "InitDb.h"

#include "core/SysEnvironment.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

QString readSecret(const char* prompt)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios old {};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char buf[512] = {};
    const bool got = std::fgets(buf, sizeof buf, stdin) != nullptr;
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::fputs("\n", stderr);
    }
    return got ? QString::fromLocal8Bit(buf).remove(u'\n').remove(u'\r') : QString();
}

QString secret(const char* envName, const char* prompt, bool confirm)
{
    if (qEnvironmentVariableIsSet(envName))
        return qEnvironmentVariable(envName);
    const QString first = readSecret(prompt);
    if (confirm && readSecret("再输入一次：") != first) {
        std::fputs("两次输入的密码不同。\n", stderr);
        return QString();
    }
    return first;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-initdb"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates the library's database and writes ostrel.ini."));
    parser.addHelpOption();
    QCommandLineOption home(QStringLiteral("home"), QStringLiteral("Program folder (default: OSTREL_HOME)."),
                            QStringLiteral("folder"));
    QCommandLineOption dsn(QStringLiteral("dsn"),
                           QStringLiteral("postgresql:// URI, or a SQLite file relative to the program folder."),
                           QStringLiteral("dsn"), QStringLiteral("ostrel.db"));
    QCommandLineOption user(QStringLiteral("user"), QStringLiteral("PostgreSQL user."), QStringLiteral("name"));
    QCommandLineOption wide(QStringLiteral("wide-marc"), QStringLiteral("Store MARC text in wide columns."));
    parser.addOptions({home, dsn, user, wide});
    parser.process(app);

    InitDbOptions options;
    options.programFolder = parser.isSet(home) ? QDir(parser.value(home)).absolutePath() : ProgramFolder();
    options.dsn = parser.value(dsn);
    options.user = parser.value(user);
    options.wideMarc = parser.isSet(wide);
    QString dsnPassword;
    DsnWithoutPassword(options.dsn, &dsnPassword);
    if (options.dsn.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive) && !options.user.isEmpty()
        && dsnPassword.isEmpty())
        options.dbPassword = secret("OSTREL_DB_PASSWORD", "数据库密码（留空则保留 ostrel.ini 中已有的）：", false);
    options.rootPassword = qEnvironmentVariable("OSTREL_ROOT_PASSWORD");
    options.askRootPassword = [] { return secret("OSTREL_ROOT_PASSWORD", "ROOT 的初始密码：", true); };

    const InitDbResult result = InitializeDatabase(options);
    if (!result.ok) {
        std::fprintf(stderr, "ostrel-initdb: %s\n", result.message.toLocal8Bit().constData());
        return 1;
    }
    std::printf("数据库已就绪：%s（新建表 %d 个%s）\n", result.dsn.toLocal8Bit().constData(),
        int(result.createdTables.size()), result.rootCreated ? "，已设置 ROOT 密码" : "");
    std::printf("配置文件：%s/ostrel.ini\n", options.programFolder.toLocal8Bit().constData());
    return 0;
}
