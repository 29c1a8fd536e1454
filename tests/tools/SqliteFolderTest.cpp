// The tool on a folder whose SQLite database is in use or gone: a re-run beside the running program
// leaves the program's log alone however the program's file lists have read the folder; another
// program writing in the database is waited for and then named; a database file that has gone is
// named, and made anew only when asked.
#include "InitDb.h"
#include "ToolRuns.h"

#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "platform/db/Connection.h"
#include "platform/widgets/PathChooser.h"
#include "support/FileProbes.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

InitDbOptions rerun(const TestProgramFolder& folder)
{
    InitDbOptions options;
    options.programFolder = folder.path();
    options.lockWaitMs = 300;
    return options;
}

int storedCount(db::Connection& conn, const QString& sql)
{
    db::RowSet rows;
    EXPECT_TRUE(conn.query(sql, rows)) << conn.lastError().toStdString();
    return rows.rows.value(0).value(0).toInt();
}

} // namespace

TEST(SqliteFolder, ARerunBesideTheRunningProgramLeavesItsLogAlone)
{
    TestProgramFolder folder;
    ASSERT_TRUE(InitializeDatabase(sqliteOptions(folder.path(), QStringLiteral("first"))).ok);
    ASSERT_EQ(GetSysEnvironment(), 0);
    ASSERT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO stopword (stopword_type, stopword_cont) VALUES (7, 'A')")), 0);
    const QString db = folder.filePath(QStringLiteral("lib.db"));

    // The file list shows the program folder.
    PathChooser lists;
    lists.show();
    ASSERT_TRUE(lists.setFolder(folder.path()));
    auto* model = static_cast<QFileSystemModel*>(lists.File1->model());
    for (const QString& file : { db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm") })
        QTRY_VERIFY(model->index(file).isValid() && !model->type(model->index(file)).isEmpty());
    lists.grab();

    // Another program opens and closes the database: it finds it in use and leaves its log.
    const ToolRun tool = runTool({}, { { "OSTREL_HOME", folder.path() } });
    EXPECT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    EXPECT_TRUE(QFile::exists(db + QStringLiteral("-wal")));
    EXPECT_TRUE(QFile::exists(db + QStringLiteral("-shm")));
    EXPECT_EQ(LockSeenByOtherProgram(db), OtherProgramSees::ReadLock);

    // What the program saves afterwards is in the database for everyone.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO stopword (stopword_type, stopword_cont) VALUES (8, 'B')")), 0);
    gOraDatabase.reset();
    const auto reader = openFolderDatabase(folder.path());
    ASSERT_TRUE(reader);
    EXPECT_EQ(storedCount(*reader, QStringLiteral("SELECT count(*) FROM stopword WHERE stopword_type IN (7, 8)")), 2);
}

TEST(SqliteFolder, AnotherProgramWritingIsWaitedForThenNamed)
{
    TestProgramFolder folder;
    ASSERT_TRUE(InitializeDatabase(sqliteOptions(folder.path(), QStringLiteral("first"))).ok);
    auto holder = openFolderDatabase(folder.path());
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->begin());
    ASSERT_TRUE(holder->exec(QStringLiteral("UPDATE lib_worker SET wkr_name = wkr_name WHERE wkr_no = 'ROOT'")));

    const InitDbResult refused = InitializeDatabase(rerun(folder));
    EXPECT_FALSE(refused.ok);
    const QString db = QFileInfo(folder.filePath(QStringLiteral("lib.db"))).absoluteFilePath();
    EXPECT_TRUE(refused.message.contains(db)) << refused.message.toStdString();
    EXPECT_TRUE(refused.message.contains(QStringLiteral("另一个程序"))) << refused.message.toStdString();
    EXPECT_TRUE(refused.message.contains(QStringLiteral("0.3 秒"))) << refused.message.toStdString();

    // Kept to itself by the other program: the same, in the program's words for a database in use.
    ASSERT_TRUE(holder->rollback());
    ASSERT_TRUE(holder->execScript(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE; "
                                                  "UPDATE lib_worker SET wkr_name = wkr_name; COMMIT;")));
    const InitDbResult excluded = InitializeDatabase(rerun(folder));
    EXPECT_FALSE(excluded.ok);
    EXPECT_TRUE(excluded.message.contains(db)) << excluded.message.toStdString();
    EXPECT_TRUE(excluded.message.contains(QStringLiteral("另一个程序"))) << excluded.message.toStdString();
    EXPECT_TRUE(excluded.message.contains(QStringLiteral("ORA-01102"))) << excluded.message.toStdString();

    holder.reset();
    const InitDbResult done = InitializeDatabase(rerun(folder));
    EXPECT_TRUE(done.ok) << done.message.toStdString();
}

TEST(SqliteFolder, ADatabaseFileThatHasGoneIsNamedAndMadeAnewOnlyWhenAsked)
{
    TestProgramFolder folder;
    ASSERT_TRUE(InitializeDatabase(sqliteOptions(folder.path(), QStringLiteral("first"))).ok);
    const QString db = folder.filePath(QStringLiteral("lib.db"));
    for (const QString& file : { db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm") })
        QFile::remove(file);

    InitDbOptions options = rerun(folder);
    options.rootPassword = QStringLiteral("second");
    const InitDbResult refused = InitializeDatabase(options);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(QFileInfo(db).absoluteFilePath())) << refused.message.toStdString();
    EXPECT_TRUE(refused.message.contains(QStringLiteral("--new-database"))) << refused.message.toStdString();
    EXPECT_FALSE(QFile::exists(db));

    // The tool itself, asked for a new one.
    const ToolRun tool = runTool({ QStringLiteral("--new-database") },
        { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "second" } });
    EXPECT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    EXPECT_TRUE(QFile::exists(db));
}
