// The backup page's commands, run as it writes them, on both backends: every copy they make is a file
// only its owner reads, or stands in a folder only its owner enters, under the umask 022 a user's shell
// usually has.
#include "PageBlocks.h"

#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString kPage = QStringLiteral(OSTREL_CHECKOUT "/docs/backup-and-restore.md");

constexpr QFile::Permissions kOthers
    = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QSet<QString> filesBelow(const QString& folder)
{
    QSet<QString> files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    return files;
}

// Whether only the owner reads the file: by its own permissions, or a folder between it and root that no
// one else may enter.
bool ownerOnly(const QString& file, const QString& root)
{
    if (!(QFileInfo(file).permissions() & kOthers))
        return true;
    for (QDir folder = QFileInfo(file).dir(); folder.absolutePath().size() > QDir(root).absolutePath().size();
         folder.cdUp()) {
        if (!(QFileInfo(folder.absolutePath()).permissions() & kOthers))
            return true;
    }
    return false;
}

// The section's blocks, in the page's order, with the placeholders replaced; a line that starts the
// program is left out (the test runs no window).
QList<QStringList> sectionBlocks(const QString& section, const QList<QPair<QString, QString>>& names)
{
    QList<QStringList> blocks;
    for (const PageBlock& block : BlocksUnder(FencedBlocks(kPage), section)) {
        QStringList lines;
        for (const QString& line : block.lines) {
            if (!line.contains(QLatin1String("scripts/run")))
                lines << WithNames(line, names);
        }
        blocks << lines;
    }
    return blocks;
}

class BackupPage : public ::testing::TestWithParam<TestBackend>
{
};

} // namespace

TEST_P(BackupPage, EveryCopyTheCommandsMakeOnlyItsOwnerReads)
{
    if (GetParam() == TestBackend::Postgres && TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    // The page's program folder (the embedded database) or the folder its server commands run in.
    std::unique_ptr<TestDatabase> database = GetParam() == TestBackend::Postgres
        ? TestDatabase::postgresWithSettings({})
        : std::make_unique<TestDatabase>(TestBackend::Sqlite);
    ASSERT_TRUE(database->ok()) << database->error().toStdString();
    QTemporaryDir scratch;
    const QString folder = GetParam() == TestBackend::Postgres ? scratch.path() : database->folder().path();
    QList<QStringList> blocks;
    QProcessEnvironment environment;
    if (GetParam() == TestBackend::Postgres) {
        const QString name = QUrl(database->connectInfo().dsn).path().mid(1);
        blocks = sectionBlocks(QStringLiteral("A PostgreSQL server"),
            { { QStringLiteral("library"), name }, { QStringLiteral("library_check"), name + QStringLiteral("_check") },
                { QStringLiteral("librarian"), TestOwnerRole() } });
        environment = TestServerEnvironment();
    } else {
        blocks
            = sectionBlocks(QStringLiteral("The embedded database"), { { QStringLiteral("/path/to/home"), folder } });
    }
    int copies = 0;
    for (const QStringList& lines : blocks)
        copies += lines.filter(QRegularExpression(QStringLiteral("\\b(sqlite3|pg_dump|pg_dumpall|cp)\\b"))).size();
    ASSERT_GE(copies, 2) << "the page's copy commands were not found";

    // Block by block, as a reader runs them: a copy readable by others until a later block closes its
    // folder was readable meanwhile.
    const QSet<QString> before = filesBelow(folder);
    for (const QStringList& lines : blocks) {
        const ShellRun run = RunShellLines(lines, folder, environment);
        if (GetParam() == TestBackend::Postgres && !(run.finished && run.exitCode == 0)) {
            // The scratch database the page's check makes, left by a block that stopped before its dropdb.
            db::ConnectInfo admin;
            admin.dsn = TestPostgresUri();
            QString error;
            if (auto conn = db::Connection::open(admin, &error))
                conn->execScript(QStringLiteral("DROP DATABASE IF EXISTS %1_check")
                                     .arg(QUrl(database->connectInfo().dsn).path().mid(1)));
        }
        ASSERT_TRUE(run.finished && run.exitCode == 0) << lines.join(u'\n').toStdString() << "\n"
                                                       << run.output.toStdString();
        for (const QString& file : filesBelow(folder) - before)
            EXPECT_TRUE(ownerOnly(file, folder)) << file.toStdString() << " is readable by others after\n"
                                                 << lines.join(u'\n').toStdString();
    }
    EXPECT_FALSE((filesBelow(folder) - before).isEmpty());
    if (GetParam() == TestBackend::Sqlite) {
        const QFileInfo restored(QDir(folder).filePath(QStringLiteral("ostrel.db")));
        EXPECT_TRUE(restored.exists());
        EXPECT_FALSE(restored.permissions() & kOthers) << "the restored database";
    }
}

OSTREL_BOTH_BACKENDS(BackupPage);
