#include "InitDb.h"

#include "core/LibDb.h"
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "support/TestDatabase.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString rootPassword()
{
    ResultShape rs;
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'ROOT'"), rs), 0);
    return rs.text(0, 0);
}

// A run that creates a SQLite database in the folder.
InitDbOptions sqliteOptions(const TestProgramFolder& folder, const QString& rootPassword)
{
    InitDbOptions options;
    options.programFolder = folder.path();
    options.dsn = QStringLiteral("lib.db");
    options.rootPassword = rootPassword;
    return options;
}

} // namespace

TEST(InitDb, CreatesTheDatabaseFoldersAndConfiguration)
{
    TestProgramFolder folder;
    QDir(folder.filePath(QStringLiteral("LOG"))).removeRecursively();
    InitDbOptions options;
    options.programFolder = folder.path();
    options.dsn = QStringLiteral("lib.db");
    options.rootPassword = QStringLiteral("first");
    const InitDbResult result = InitializeDatabase(options);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(result.rootCreated);
    EXPECT_TRUE(result.createdTables.contains(QStringLiteral("lib_worker")));
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("LOG"))).exists());

    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbName, QStringLiteral("lib.db"));
    ASSERT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    const QString stored = rootPassword();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("FIRST"), stored));
    // ROOT is the only operator, with no workstation, right or location of its own.
    for (const char* table : { "lib_worker", "user_comp_lst", "loca_comp_lst", "user_auth_lst", "user_location" }) {
        ResultShape rs;
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table), rs), 0);
        EXPECT_EQ(rs.number(0, 0), QLatin1String(table) == QLatin1String("lib_worker") ? 1 : 0) << table;
    }

    // A second run keeps ROOT's password and the library's rows.
    options.rootPassword = QStringLiteral("second");
    const InitDbResult again = InitializeDatabase(options);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_FALSE(again.rootCreated);
    EXPECT_TRUE(again.createdTables.isEmpty());
    EXPECT_EQ(rootPassword(), stored);
    gOraDatabase.reset();
}

TEST(InitDb, RefusesAnEmptyRootPassword)
{
    TestProgramFolder folder;
    const InitDbResult result = InitializeDatabase(sqliteOptions(folder, QStringLiteral("   ")));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ostrel.ini"))));
}

TEST(InitDb, ARerunWithoutAPasswordKeepsTheStoredOne)
{
    TestProgramFolder folder;
    InitDbOptions options = sqliteOptions(folder, QStringLiteral("first"));
    options.user = QStringLiteral("librarian");
    options.dbPassword = QStringLiteral("Db#secret");
    ASSERT_TRUE(InitializeDatabase(options).ok);
    // Only its owner reads the file that holds the password.
    EXPECT_FALSE(QFile::permissions(folder.filePath(QStringLiteral("ostrel.ini")))
        & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    options.dbPassword.clear();
    const InitDbResult again = InitializeDatabase(options);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbPassword, QStringLiteral("Db#secret"));
    // A new one given replaces it.
    options.dbPassword = QStringLiteral("other");
    ASSERT_TRUE(InitializeDatabase(options).ok);
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbPassword, QStringLiteral("other"));
    gOraDatabase.reset();
}

TEST(InitDb, APasswordInsideTheDsnIsMovedToTheScrambledPassword)
{
    struct Case
    {
        const char* dsn;
        const char* stored;
        const char* password;
    } cases[] = {
        { "postgresql://librarian:s3cr%23t@dbhost:5432/library", "postgresql://librarian@dbhost:5432/library",
            "s3cr#t" },
        { "postgresql://dbhost/library?password=pw2&sslmode=disable", "postgresql://dbhost/library?sslmode=disable",
            "pw2" },
        { "postgresql://dbhost/library", "postgresql://dbhost/library", "" },
        { "lib.db", "lib.db", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn);
        QString password;
        EXPECT_EQ(DsnWithoutPassword(QString::fromUtf8(c.dsn), &password), QString::fromUtf8(c.stored));
        EXPECT_EQ(password, QString::fromUtf8(c.password));
    }

    // On a server: ostrel.ini gets the DSN without it and the password scrambled.
    if (TestPostgresUri().isEmpty())
        return;
    const auto server = TestDatabase::postgresWithSettings({});
    ASSERT_TRUE(server->ok()) << server->error().toStdString();
    TestProgramFolder folder;
    QUrl withPassword(server->connectInfo().dsn);
    withPassword.setPassword(QStringLiteral("in-the-uri"));
    InitDbOptions options = sqliteOptions(folder, QStringLiteral("first"));
    options.dsn = withPassword.toString(QUrl::FullyEncoded);
    const InitDbResult result = InitializeDatabase(options);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_FALSE(result.dsn.contains(QLatin1String("in-the-uri")));
    QFile ini(folder.filePath(QStringLiteral("ostrel.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("in-the-uri"));
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbPassword, QStringLiteral("in-the-uri"));
    EXPECT_EQ(gDbName, result.dsn);
    gOraDatabase.reset();
}

// The program's own files reach the program folder once; a file changed there stays as it is.
TEST(InitDb, PutsTheProgramsFilesIntoTheFolderWithoutOverwritingThem)
{
    TestProgramFolder folder;
    const QString help = folder.filePath(QStringLiteral("CFG/sys/ruleedit.txt"));
    QFile::remove(help);
    const InitDbOptions options = sqliteOptions(folder, QStringLiteral("Secret-1"));
    ASSERT_TRUE(InitializeDatabase(options).ok);
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.readAll().startsWith("00"));
    file.resize(0);
    file.write("03\xa3\xba");
    file.close();
    ASSERT_TRUE(InitializeDatabase(options).ok);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("03\xa3\xba"));
}
