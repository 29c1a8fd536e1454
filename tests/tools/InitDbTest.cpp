#include "InitDb.h"

#include "core/LibDb.h"
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString rootPassword()
{
    ResultShape rs;
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'ROOT'"), rs), 0);
    return rs.text(0, 0);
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
    InitDbOptions options;
    options.programFolder = folder.path();
    options.dsn = QStringLiteral("lib.db");
    options.rootPassword = QStringLiteral("   ");
    const InitDbResult result = InitializeDatabase(options);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ostrel.ini"))));
}
