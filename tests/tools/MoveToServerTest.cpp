// A library moves from the embedded database onto the server whole: every table, row for row, with the
// operators logging in as before and the program showing the same windows; a move that cannot be made (a server database that is not empty, a
// source of another version or open in a program) writes nothing anywhere, and one killed in the middle
// of its copy leaves the server's database empty.
#include "InitDb.h"
#include "PageBlocks.h"
#include "MoveSource.h"
#include "TableDigest.h"

#include "MarcSamples.h"
#include "app/ByHandSupport.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "marc/IndexParams.h"
#include "marc/Iso2709.h"
#include "marc/RecordSaving.h"
#include "platform/files/SharedFileLock.h"
#include "platform/grid/DataGrid.h"
#include "shell/ModuleWindow.h"
#include "shell/OperatorLogin.h"
#include "shell/frmMain.h"
#include "support/KilledSessions.h"
#include "support/ScriptedMessages.h"
#include "support/ServerRole.h"
#include "support/TestDatabase.h"
#include "support/TestProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A new database on the test server with nothing in it, dropped at the end.
class EmptyServerDatabase
{
public:
    // made: what CREATE DATABASE is given beside the name (an encoding, a locale).
    explicit EmptyServerDatabase(const QString& made = QString())
    {
        if (TestPostgresUri().isEmpty())
            return;
        m_name = QStringLiteral("ostrel_mv_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        auto conn = admin();
        if (!conn || !conn->execScript(QStringLiteral("CREATE DATABASE %1 %2").arg(m_name, made))) {
            m_name.clear();
            return;
        }
        QUrl url(TestPostgresUri());
        url.setPath(u'/' + m_name);
        m_uri = url.toString(QUrl::FullyEncoded);
    }
    ~EmptyServerDatabase()
    {
        if (auto conn = m_name.isEmpty() ? nullptr : admin())
            conn->execScript(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_name));
    }
    bool ok() const { return !m_uri.isEmpty(); }
    const QString& uri() const { return m_uri; }
    const QString& name() const { return m_name; }
    std::unique_ptr<db::Connection> connect() const
    {
        db::ConnectInfo info;
        info.dsn = m_uri;
        QString error;
        return db::Connection::open(info, &error);
    }
    static std::unique_ptr<db::Connection> admin()
    {
        db::ConnectInfo info;
        info.dsn = TestPostgresUri();
        QString error;
        return db::Connection::open(info, &error);
    }
    // Every table, view, sequence and schema anyone made in it: "" for a database as createdb leaves it.
    QString contents() const
    {
        auto conn = connect();
        if (!conn)
            return QStringLiteral("(no connection)");
        db::RowSet rs;
        if (!conn->query(QStringLiteral("SELECT string_agg(n.nspname || '.' || c.relname, ',' ORDER BY 1) "
                                        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                        "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') "
                                        "AND n.nspname NOT LIKE 'pg\\_toast%'"),
                rs))
            return conn->lastError();
        db::RowSet schemas;
        conn->query(QStringLiteral("SELECT string_agg(nspname, ',') FROM pg_namespace WHERE nspname NOT IN "
                                   "('pg_catalog', 'information_schema', 'public') AND nspname NOT LIKE 'pg\\_%'"),
            schemas);
        return rs.rows.value(0).value(0).toString() + schemas.rows.value(0).value(0).toString();
    }
    // Waits until no session but the test's own is connected (a killed client's session ends a moment
    // after its socket closes, and its transaction with it).
    bool awaitNoSessions() const
    {
        auto conn = admin();
        QElapsedTimer clock;
        clock.start();
        while (conn && clock.elapsed() < 20000) {
            db::RowSet rs;
            if (!conn->query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ?"), rs, { m_name }))
                return false;
            if (rs.rows.value(0).value(0).toLongLong() == 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

private:
    QString m_name;
    QString m_uri;
};

// Text at the edges of what the program stores: the first and last characters of GBK's areas, the euro
// sign at 0x80, a character of the private area, one beyond GBK, and the characters that the server's
// bulk copy writes with a backslash (and its own NULL mark as text).
const QStringList kEdges { QStringLiteral("丂"), QStringLiteral("齄"), QStringLiteral("〇"), QStringLiteral("€"),
    QStringLiteral("﨩"), QStringLiteral("ｗ"), QStringLiteral("·"), QStringLiteral("—"), QStringLiteral("ˉ"),
    QString(QChar(0xE4C5)), QStringLiteral("𠀀"), QStringLiteral("\\N"), QStringLiteral("\t"), QStringLiteral("\n"),
    QStringLiteral("\r"), QStringLiteral("\\"), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(" ") };

// A text of exactly width characters (code points) from the edges, starting at the edge given.
QString edgeText(int width, int start)
{
    QString text;
    int chars = 0;
    for (int i = start; chars < width; ++i) {
        const QString edge = kEdges[i % kEdges.size()];
        const int n = int(edge.toUcs4().size());
        if (chars + n > width) {
            text += u'x';
            ++chars;
            continue;
        }
        text += edge;
        chars += n;
    }
    return text;
}

struct SourceColumn
{
    QString name;
    QString type; // as declared, upper case
    bool notNull = false;
};

QVector<SourceColumn> sourceColumns(db::Connection& conn, const QString& table)
{
    db::RowSet rs;
    conn.query(QStringLiteral("SELECT name, upper(type), \"notnull\" FROM pragma_table_info('%1') ORDER BY cid").arg(table),
        rs);
    QVector<SourceColumn> out;
    for (const auto& row : std::as_const(rs.rows))
        out.append({ row[0].toString(), row[1].toString(), row[2].toInt() != 0 });
    return out;
}

// The value a row of the given shape stores in the column: 'A' at the upper limits with text of the
// edges, 'B' NULL wherever NULL may stand, 'C' at the lower limits with other text.
QVariant limitValue(const SourceColumn& column, char row)
{
    static const QRegularExpression width(QStringLiteral("\\((\\d+)(?:,(\\d+))?\\)"));
    const QRegularExpressionMatch m = width.match(column.type);
    const int size = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int scale = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (row == 'B' && !column.notNull)
        return QVariant();
    if (column.type.startsWith(QLatin1String("BIGINT")))
        return row == 'A' ? QVariant(std::numeric_limits<qint64>::max())
            : row == 'C'  ? QVariant(std::numeric_limits<qint64>::min())
                          : QVariant(qint64(0));
    if (column.type.startsWith(QLatin1String("INT")))
        return row == 'A' ? QVariant(qint64(2147483647)) : row == 'C' ? QVariant(qint64(-2147483648LL)) : QVariant(qint64(0));
    if (column.type.startsWith(QLatin1String("NUMERIC"))) {
        const QString nines = QString(size - scale, u'9') + (scale ? u'.' + QString(scale, u'9') : QString());
        return row == 'A' ? nines : row == 'C' ? QStringLiteral("-") + nines : QStringLiteral("0.5");
    }
    if (row == 'B')
        return QStringLiteral("b");
    if (row == 'A')
        return edgeText(size, 0);
    // Another text of the edges, ending in a space the server must keep.
    QString text = edgeText(size, 11);
    if (size >= 2)
        text = text.left(text.size() - (text.endsWith(QChar(0xDC00)) ? 2 : 1)) + u' ';
    return text;
}

// Rows at the limits in every table but the version's mark.
void fillEveryTable(db::Connection& conn)
{
    for (const QString& table : conn.tableNames()) {
        if (table == QLatin1String("sys_schema_version"))
            continue;
        const QVector<SourceColumn> columns = sourceColumns(conn, table);
        for (const char row : { 'A', 'B', 'C' }) {
            QStringList names;
            QStringList marks;
            QVariantList values;
            for (const SourceColumn& c : columns) {
                names << c.name;
                marks << QStringLiteral("?");
                values << limitValue(c, row);
            }
            ASSERT_TRUE(conn.exec(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u',')), values))
                << table.toStdString() << " row " << row << ": " << conn.lastError().toStdString();
        }
    }
}

// LIB1 with a hashed password, allowed on this computer with the right to log in, beside ROOT.
void addOperator(db::Connection& conn)
{
    const QString computer = GetComputerNameText();
    for (const auto& [sql, params] : std::initializer_list<std::pair<QString, QVariantList>> {
             { QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, code2, wkr_flag) "
                              "VALUES ('ROOT', ?, '系统管理员', '6', '1', '1')"),
                 { HashPassword("root-pw") } },
             { QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code2, wkr_flag) "
                              "VALUES ('LIB1', ?, '甲乙', '1', '1')"),
                 { HashPassword("秘密 pw") } },
             { QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name) VALUES ('A01', ?)"), { computer } },
             { QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('LIB1', ?)"), { computer } },
             { QStringLiteral("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6000', 'LIB1')"), {} },
             { QStringLiteral("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6001', 'LIB1')"), {} },
             { QStringLiteral("INSERT INTO user_location (wkr_no, location) VALUES ('LIB1', 'A')"), {} } })
        ASSERT_TRUE(conn.exec(sql, params)) << sql.toStdString() << ": " << conn.lastError().toStdString();
}

// Every row of a table as text, each value as the database writes it (a number of a NUMERIC column as
// the number it is), sorted.
QStringList tableRows(db::Connection& conn, const QString& table, const QStringList& columns,
    const QStringList& numericColumns)
{
    QStringList values;
    for (const QString& c : columns)
        values << (conn.backend() == db::Backend::Postgres ? c + QStringLiteral("::text")
                                                           : QStringLiteral("CAST(%1 AS TEXT)").arg(c));
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT %1 FROM %2").arg(values.join(u','), table), rs))
        return { conn.lastError() };
    QStringList rows;
    for (const auto& row : std::as_const(rs.rows)) {
        QStringList cells;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (row[c].isNull())
                cells << QStringLiteral("<NULL>");
            else if (numericColumns.contains(columns[c]))
                cells << QString::fromUtf8(CanonicalDecimal(row[c].toString().toUtf8()));
            else
                cells << u'[' + row[c].toString() + u']';
        }
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

struct SessionSeen
{
    short status = -1;
    QStringList rights;
    QStringList locations;
    QString workLocation;
    QStringList boxes; // the boxes the check showed
};

SessionSeen logIn(const QString& id, const QString& password)
{
    ScriptedMessages messages;
    OperatorSessionData session;
    SessionSeen seen;
    seen.status = CheckOperatorLogin(id, password, session).status;
    for (int r = 0; r < session.rights.recordCount(); ++r)
        seen.rights << session.rights.text(r, 0);
    for (int r = 0; r < session.userLocations.recordCount(); ++r)
        seen.locations << session.userLocations.text(r, 0);
    seen.rights.sort();
    seen.locations.sort();
    seen.workLocation = session.workLocation;
    for (const MessagePrompt& box : messages.shown())
        seen.boxes << box.text;
    return seen;
}

// A record saved as the cataloguer saves it, its number given back.
QString saveSampleRecord(int n)
{
    MarcRecord r;
    EXPECT_GE(IsoBytesToMarc(marcsamples::GenerateRecord(97, n), r), 0);
    r.kind = 0;
    r.marc_type = QStringLiteral("C");
    r.doc_type = QStringLiteral("01");
    r.lang = QStringLiteral("chi");
    r.country = QStringLiteral("cn");
    r.use_flag = QStringLiteral("3");
    EXPECT_EQ(SaveMarc(r, 0), 0);
    return r.recno;
}

// A small library as its librarians keep it, beside the operators of addOperator: locations, reader
// types and a document type of their own, and the right to the operators' list for LIB1.
void addLibraryRows(db::Connection& conn)
{
    for (const QString& sql : {
             QStringLiteral("INSERT INTO location_lst (location, location_name, short_loca_name, location_dept, "
                            "location_property, circ_type) VALUES ('A01', '东区书库', '东库', '总馆', '00', '0')"),
             QStringLiteral("INSERT INTO location_lst (location, location_name, short_loca_name, location_dept, "
                            "location_property, circ_type, lend_location) "
                            "VALUES ('B02', '西区 \"期刊\" 阅览室', '西刊', '总馆', '00', '0', 'A01,B02')"),
             QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name, max_lend_qty, max_debt_amt, "
                            "max_preg_qty, max_preg_days, remark, code_use_flag, chk_validity_period, redr_attr_1, "
                            "redr_attr_2) VALUES ('01', '教师', 30, 150.5, 5, 7, '可预约', '1', '1', '1', '0')"),
             QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name, max_lend_qty, max_debt_amt, "
                            "max_preg_qty, max_preg_days, code_use_flag, chk_validity_period) "
                            "VALUES ('02', '学生', 10, 0, 0, 0, '1', '0')"),
             QStringLiteral("INSERT INTO doc_type_code (doc_type_code, doc_type_name, code_use_flag) "
                            "VALUES ('Q9', '古籍善本', '1')"),
             QStringLiteral("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6007', 'LIB1')") })
        ASSERT_TRUE(conn.exec(sql)) << sql.toStdString() << ": " << conn.lastError().toStdString();
}

// What a module window shows: each row of its grids, cell by cell, and each entry of its trees.
QStringList shownRows(QWidget* window)
{
    QStringList rows;
    for (const DataGrid* grid : window->findChildren<DataGrid*>()) {
        for (int r = 1; r <= grid->maxRows(); ++r) {
            QStringList cells;
            for (int c = 1; c <= grid->maxCols(); ++c)
                cells << grid->text(r, c);
            rows << grid->objectName() + u':' + cells.join(u'|');
        }
    }
    for (QTreeWidget* tree : window->findChildren<QTreeWidget*>())
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            rows << tree->objectName() + u':' + (*it)->text(0);
    return rows;
}

// The operators' list, the locations, the document types and the reader types, each opened by a click on
// its node of the side bar: what each window shows, by node.
QMap<QString, QStringList> openWindows(frmMain* main)
{
    const std::pair<NavigationTree* frmMain::*, QString> nodes[] = {
        { &frmMain::tvBaseSet, QStringLiteral("SystemUser") },
        { &frmMain::tvBaseSet, QStringLiteral("SystemLocation") },
        { &frmMain::tvBaseSet, QStringLiteral("SystemBaseCode") },
        { &frmMain::tvRecycleParam, QStringLiteral("CirculateReaderType") },
    };
    QMap<QString, QStringList> shown;
    for (const auto& [tree, key] : nodes) {
        ClickSideBarNode(main->*tree, key);
        ModuleWindow* window = main->ActiveChildForm();
        if (!window) {
            ADD_FAILURE() << key.toStdString() << " did not open";
            continue;
        }
        shown[key] = shownRows(window);
    }
    return shown;
}

// The tool started as an administrator starts it, nothing on its standard input.
class ToolRun
{
public:
    explicit ToolRun(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "OSTREL_HOME", "OSTREL_ROOT_PASSWORD", "OSTREL_DB_PASSWORD" })
            env.remove(QString::fromLatin1(name));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(OSTREL_INITDB_PROGRAM), arguments);
        m_process.closeWriteChannel();
    }
    bool running() { return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(1); }
    void kill()
    {
        QString why;
        EXPECT_TRUE(KillAndAwaitItsSessions(m_process, &why)) << why.toStdString();
    }
    int finish()
    {
        m_process.waitForFinished(300000);
        m_out = QString::fromLocal8Bit(m_process.readAllStandardOutput());
        m_err = QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    const QString& out() const { return m_out; }
    const QString& err() const { return m_err; }

private:
    QProcess m_process;
    QString m_out;
    QString m_err;
};

// The move of the library in the file "from" onto the server database "dsn", writing the program
// folder's ostrel.ini: as the tool's options, and as its command line.
InitDbOptions moveOptions(const QString& folder, const QString& from, const QString& dsn)
{
    InitDbOptions options;
    options.programFolder = folder;
    options.moveFrom = from;
    options.dsn = dsn;
    return options;
}

QStringList moveArguments(const QString& folder, const QString& from, const QString& dsn)
{
    return { QStringLiteral("--home"), folder, QStringLiteral("--move-from"), from, QStringLiteral("--dsn"), dsn };
}

// A refused move wrote nothing: the server database holds what it held before (nothing: as createdb
// made it), and the program folder has no ostrel.ini.
void expectNothingWritten(
    const EmptyServerDatabase& target, const TestProgramFolder& folder, const QString& before = QString())
{
    EXPECT_EQ(target.contents(), before);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("ostrel.ini"))));
}

class MoveToServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TestPostgresUri().isEmpty())
            GTEST_SKIP() << "OSTREL_TEST_PG is not set";
        source = std::make_unique<TestDatabase>(TestBackend::Sqlite);
        ASSERT_TRUE(source->ok()) << source->error().toStdString();
        ASSERT_TRUE(target.ok());
        auto conn = source->openConnection();
        ASSERT_TRUE(conn);
        fillEveryTable(*conn);
        addOperator(*conn);
    }
    void TearDown() override
    {
        gOraDatabase.reset();
        gOraSession.reset();
    }

    InitDbOptions moveOptions(const QString& folder) const
    {
        return ::moveOptions(folder, source->sqliteFile(), target.uri());
    }

    std::unique_ptr<TestDatabase> source;
    EmptyServerDatabase target;
};

} // namespace

TEST_F(MoveToServerTest, EveryTableArrivesRowForRowAndTheOperatorsLogInAsBefore)
{
    // What the operators see on the embedded database.
    ASSERT_TRUE(source->connectProgram()) << gErrDesc.toStdString();
    const SessionSeen lib1Before = logIn(QStringLiteral("LIB1"), QStringLiteral("秘密 pw"));
    const SessionSeen rootBefore = logIn(QStringLiteral("ROOT"), QStringLiteral("root-pw"));
    ASSERT_EQ(lib1Before.status, 0) << lib1Before.boxes.join(u'\n').toStdString();
    ASSERT_EQ(rootBefore.status, 0) << rootBefore.boxes.join(u'\n').toStdString();
    gOraDatabase.reset();
    gOraSession.reset();
    const QByteArray sourceBefore = fileDigest(source->sqliteFile());
    const QStringList filesBefore = QDir(source->folder().path()).entryList(QDir::Files);

    TestProgramFolder folder; // the new folder, the program's from here on
    const InitDbResult moved = InitializeDatabase(moveOptions(folder.path()));
    ASSERT_TRUE(moved.ok) << moved.message.toStdString();

    // The embedded database as it was, nothing made beside it.
    EXPECT_EQ(fileDigest(source->sqliteFile()), sourceBefore);
    EXPECT_EQ(QDir(source->folder().path()).entryList(QDir::Files), filesBefore);

    // Every table, row for row.
    auto here = source->openConnection();
    auto there = target.connect();
    ASSERT_TRUE(here && there);
    QStringList tables = here->tableNames();
    tables.sort();
    ASSERT_EQ(moved.moved.size(), tables.size());
    for (const QString& table : std::as_const(tables)) {
        SCOPED_TRACE(table.toStdString());
        db::RowSet shape;
        ASSERT_TRUE(there->query(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                                "WHERE table_schema = current_schema() AND table_name = ?"),
            shape, { table }));
        QStringList columns;
        QStringList numeric;
        for (const auto& row : std::as_const(shape.rows)) {
            columns << row[0].toString();
            if (row[1].toString() == QLatin1String("numeric"))
                numeric << row[0].toString();
        }
        ASSERT_FALSE(columns.isEmpty());
        const QStringList ours = tableRows(*here, table, columns, numeric);
        if (table != QLatin1String("sys_schema_version")) {
            EXPECT_GE(ours.size(), 3);
        }
        EXPECT_EQ(tableRows(*there, table, columns, numeric), ours);
    }
    here.reset();
    // The server keeps the rule the embedded database kept: a record stored new under a number, by any
    // client, takes away the import origin the number held.
    db::RowSet left;
    ASSERT_TRUE(there->exec(QStringLiteral("INSERT INTO marc_origin (marc_rec_no, origin) VALUES ('0000009901', 'x')"))
        && there->exec(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type) VALUES ('0000009901', 'C')"))
        && there->query(QStringLiteral("SELECT count(*) FROM marc_origin WHERE marc_rec_no = '0000009901'"), left))
        << there->lastError().toStdString();
    EXPECT_EQ(left.rows.value(0).value(0).toInt(), 0) << "the new record left its number's import origin";

    // The new folder names the server, and the operators log in there as before.
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_TRUE(db::Connection::isPostgresDsn(gDbName)) << gDbName.toStdString();
    ASSERT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    EXPECT_EQ(gOraDatabase->connection().backend(), db::Backend::Postgres);
    ASSERT_EQ(InitBaseData(), 0);
    ASSERT_EQ(LoadCodeTables(), 0);
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    const SessionSeen lib1After = logIn(QStringLiteral("LIB1"), QStringLiteral("秘密 pw"));
    const SessionSeen rootAfter = logIn(QStringLiteral("ROOT"), QStringLiteral("root-pw"));
    EXPECT_EQ(lib1After.status, 0);
    EXPECT_EQ(lib1After.rights, lib1Before.rights);
    EXPECT_EQ(lib1After.locations, lib1Before.locations);
    EXPECT_EQ(lib1After.workLocation, lib1Before.workLocation);
    EXPECT_EQ(rootAfter.status, 0);
    EXPECT_EQ(rootAfter.rights, rootBefore.rights);
    EXPECT_EQ(logIn(QStringLiteral("LIB1"), QStringLiteral("wrong")).status, -1);
}

// Each refusal says why and leaves the server's database, the program folder and the source as they were.
TEST_F(MoveToServerTest, AMoveThatCannotBeMadeWritesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(TestDatabase& source, EmptyServerDatabase& target)> arrange;
        const char* says;
        QString dsn; // "" for the server's database
    };
    std::unique_ptr<db::Connection> holder;
    const Case cases[] = {
        { "a server database with the system's tables",
            [](TestDatabase&, EmptyServerDatabase& target) {
                auto conn = target.connect();
                ASSERT_TRUE(server::BuildDatabase(*conn, {})) << conn->lastError().toStdString();
            },
            "已经有本系统的表", QString() },
        { "a server database with another program's table",
            [](TestDatabase&, EmptyServerDatabase& target) {
                ASSERT_TRUE(target.connect()->exec(QStringLiteral("CREATE TABLE public.orders (id INTEGER)")));
            },
            "另一个程序的表", QString() },
        { "a server database holding only a view",
            [](TestDatabase&, EmptyServerDatabase& target) {
                ASSERT_TRUE(target.connect()->exec(QStringLiteral("CREATE VIEW public.today AS SELECT 1 AS one")));
            },
            "不是空的", QString() },
        { "a server database holding only a sequence",
            [](TestDatabase&, EmptyServerDatabase& target) {
                ASSERT_TRUE(target.connect()->exec(QStringLiteral("CREATE SEQUENCE public.tickets")));
            },
            "不是空的", QString() },
        { "a source of an older version",
            [](TestDatabase& source, EmptyServerDatabase&) {
                ASSERT_TRUE(MarkSchemaVersion(*source.openConnection(), server::SchemaVersion() - 1));
            },
            "请先升级它", QString() },
        { "a source made before databases held their version",
            [](TestDatabase& source, EmptyServerDatabase&) { ASSERT_TRUE(ForgetSchemaVersion(*source.openConnection())); },
            "请先升级它", QString() },
        { "a source of a newer version",
            [](TestDatabase& source, EmptyServerDatabase&) {
                ASSERT_TRUE(MarkSchemaVersion(*source.openConnection(), server::SchemaVersion() + 1));
            },
            "比这个 ostrel-initdb", QString() },
        { "a source the program has open",
            [](TestDatabase& source, EmptyServerDatabase&) { ASSERT_TRUE(source.connectProgram()); },
            "正被一个程序打开着", QString() },
        { "a source another connection is reading",
            [&holder](TestDatabase& source, EmptyServerDatabase&) {
                holder = source.openConnection();
                ASSERT_TRUE(holder->begin());
                db::RowSet rs;
                ASSERT_TRUE(holder->query(QStringLiteral("SELECT count(*) FROM lib_worker"), rs));
            },
            "正被一个程序打开着", QString() },
        { "a target that is an embedded database", [](TestDatabase&, EmptyServerDatabase&) {}, "--dsn 给出服务器",
            QStringLiteral("other.db") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase source(TestBackend::Sqlite);
        ASSERT_TRUE(source.ok());
        fillEveryTable(*source.openConnection());
        EmptyServerDatabase target;
        ASSERT_TRUE(target.ok());
        c.arrange(source, target);
        if (HasFatalFailure())
            return;
        const QString before = target.contents();
        const QByteArray sourceBefore = fileDigest(source.sqliteFile());
        TestProgramFolder folder;
        const InitDbResult result = InitializeDatabase(
            ::moveOptions(folder.path(), source.sqliteFile(), c.dsn.isEmpty() ? target.uri() : c.dsn));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.says))) << result.message.toStdString();
        expectNothingWritten(target, folder, before);
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("other.db"))));
        holder.reset();
        gOraDatabase.reset();
        gOraSession.reset();
        EXPECT_EQ(fileDigest(source.sqliteFile()), sourceBefore);
    }
}

// The real tool refuses a source the program holds open, and writes nothing.
TEST_F(MoveToServerTest, TheToolRefusesASourceTheProgramHasOpen)
{
    ASSERT_TRUE(source->connectProgram()) << gErrDesc.toStdString();
    TestProgramFolder folder;
    ToolRun tool(moveArguments(folder.path(), source->folder().path(), target.uri()));
    EXPECT_EQ(tool.finish(), 1) << tool.err().toStdString();
    EXPECT_TRUE(tool.err().contains(QStringLiteral("正被一个程序打开着"))) << tool.err().toStdString();
    expectNothingWritten(target, folder);
}

// The real tool moves a database file named like its message's places ("lib%4%5.db") and its last line
// names the file whole, with the number of tables: the numbers never land in the name.
TEST_F(MoveToServerTest, TheToolNamesAFileNamedLikeItsMessagesPlacesWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("lib%4%5.db"));
    int tables = 0;
    {
        auto conn = source->openConnection();
        ASSERT_TRUE(conn);
        tables = int(conn->tableNames().size());
        ASSERT_TRUE(conn->exec(QStringLiteral("VACUUM INTO ") + QuoteSqlText(file))) << conn->lastError().toStdString();
    }
    TestProgramFolder folder;
    ToolRun tool(moveArguments(folder.path(), file, target.uri()));
    ASSERT_EQ(tool.finish(), 0) << tool.err().toStdString();
    EXPECT_TRUE(tool.out().contains(QStringLiteral("已把 %1 整个搬到 ").arg(QDir::toNativeSeparators(file))))
        << tool.out().toStdString();
    EXPECT_TRUE(tool.out().contains(QStringLiteral("：%1 个表，共 ").arg(tables))) << tool.out().toStdString();
}

// The real tool killed while it copies rows leaves the server's database as createdb made it; run again,
// it moves the library.
TEST_F(MoveToServerTest, AKillDuringTheCopyLeavesTheServerDatabaseEmpty)
{
    {
        auto conn = source->openConnection();
        ASSERT_TRUE(conn->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
            "INSERT INTO word_lst (id, zw, py) SELECT 'w' || i, '字' || i, 'zi' || i FROM n")))
            << conn->lastError().toStdString();
    }
    TestProgramFolder folder;
    const QStringList arguments = moveArguments(folder.path(), source->sqliteFile(), target.uri());
    auto watcher = EmptyServerDatabase::admin();
    ASSERT_TRUE(watcher);
    {
        ToolRun tool(arguments);
        bool copying = false;
        while (!copying && tool.running()) {
            db::RowSet rs;
            ASSERT_TRUE(watcher->query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? "
                                                      "AND query LIKE 'COPY %'"),
                rs, { target.name() }));
            copying = rs.rows.value(0).value(0).toLongLong() > 0;
        }
        ASSERT_TRUE(copying) << "the tool ended before it copied: " << tool.finish() << tool.err().toStdString();
        tool.kill();
    }
    ASSERT_TRUE(target.awaitNoSessions());
    expectNothingWritten(target, folder);

    ToolRun again(arguments);
    ASSERT_EQ(again.finish(), 0) << again.err().toStdString();
    EXPECT_TRUE(again.out().contains(QStringLiteral("行数和摘要都一致"))) << again.out().toStdString();
    auto there = target.connect();
    db::RowSet rs;
    ASSERT_TRUE(there->query(QStringLiteral("SELECT count(*) FROM word_lst"), rs));
    EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), 200003);
}

// While the move holds the source, the program (its connection, as it opens the database at start-up)
// finds the file in use by another program and gets nothing from it; once the move lets go, it opens.
TEST_F(MoveToServerTest, TheProgramStartedDuringTheMoveFindsTheDatabaseInUse)
{
    {
        MoveSource held;
        QString message;
        ASSERT_TRUE(held.open(source->sqliteFile(), &message)) << message.toStdString();
        QString error;
        EXPECT_EQ(db::Connection::open(source->connectInfo(), &error), nullptr);
        EXPECT_EQ(db::oraCodeOf(error), 1102) << error.toStdString();
    }
    QString error;
    EXPECT_NE(db::Connection::open(source->connectInfo(), &error), nullptr) << error.toStdString();
}

// The registers move with the rows: a record saved on the server after the move takes the number after
// the moved ones, never one of theirs.
TEST(MoveToServer, ARecordSavedAfterTheMoveTakesTheNextNumber)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase source(TestBackend::Sqlite);
    ASSERT_TRUE(source.ok());
    ASSERT_TRUE(source.startProgram()) << gErrDesc.toStdString();
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    saveSampleRecord(0);
    EXPECT_EQ(saveSampleRecord(2), QStringLiteral("0000000002"));
    gOraDatabase.reset();
    gOraSession.reset();

    EmptyServerDatabase target;
    ASSERT_TRUE(target.ok());
    TestProgramFolder folder;
    const InitDbResult moved = InitializeDatabase(moveOptions(folder.path(), source.sqliteFile(), target.uri()));
    ASSERT_TRUE(moved.ok) << moved.message.toStdString();
    ASSERT_EQ(GetSysEnvironment(), 0);
    ASSERT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(InitBaseData(), 0);
    ASSERT_EQ(LoadCodeTables(), 0);
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    EXPECT_EQ(saveSampleRecord(4), QStringLiteral("0000000003"));
    gOraDatabase.reset();
    gOraSession.reset();
}

// The program itself, started on the moved library as a workstation starts it (a folder the tool wrote for
// a workstation's role that holds the rights on the rows only), takes LIB1 with the password it had through the login window, refuses a wrong one as before, and
// shows in its operators' list, locations, document types and reader types the rows it showed on the
// embedded database.
TEST(MoveToServer, TheProgramLogsInOnTheServerAsBeforeAndShowsTheSameWindows)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase source(TestBackend::Sqlite);
    ASSERT_TRUE(source.ok()) << source.error().toStdString();
    {
        auto conn = source.openConnection();
        ASSERT_TRUE(conn);
        addOperator(*conn);
        addLibraryRows(*conn);
        if (HasFatalFailure())
            return;
    }
    ASSERT_TRUE(source.startProgram()) << gErrDesc.toStdString();
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    const QString recno = saveSampleRecord(0);
    gOraDatabase.reset();
    gOraSession.reset();

    const ProgramByHand::LoginAs lib1 { QStringLiteral("LIB1"), QStringLiteral("秘密 pw"), QStringLiteral("秘密 px") };
    QMap<QString, QStringList> before;
    {
        ProgramByHand program(ProgramByHand::FolderDatabase {}, lib1);
        ASSERT_NE(program.main(), nullptr);
        EXPECT_EQ(program.messages.arguments(), QStringList { QStringLiteral("ECM502") });
        EXPECT_EQ(gOraDatabase->connection().backend(), db::Backend::Sqlite);
        EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
        before = openWindows(program.main());
        EXPECT_TRUE(program.exits.empty());
    }
    gOraDatabase.reset();
    gOraSession.reset();
    // The windows show the library's rows, so that the comparison below compares something.
    EXPECT_TRUE(before.value(QStringLiteral("SystemUser")).join(u'\n').contains(QStringLiteral("甲乙")));
    EXPECT_TRUE(before.value(QStringLiteral("SystemLocation")).join(u'\n').contains(QStringLiteral("西区 \"期刊\" 阅览室")));
    EXPECT_TRUE(before.value(QStringLiteral("SystemBaseCode")).join(u'\n').contains(QStringLiteral("古籍善本")));
    EXPECT_TRUE(before.value(QStringLiteral("CirculateReaderType")).join(u'\n').contains(QStringLiteral("教师")));

    // Moved by the owner; the workstation then set up as the page says, with a role that holds the rights
    // on the rows only, its folder written by the tool run with that role.
    ServerRole desk("ostrel_desk_", "LOGIN");
    ASSERT_EQ(desk.error(), QString());
    EmptyServerDatabase target;
    ASSERT_TRUE(target.ok());
    TestProgramFolder moveFolder;
    ToolRun move(moveArguments(moveFolder.path(), source.sqliteFile(), target.uri()));
    ASSERT_EQ(move.finish(), 0) << move.err().toStdString();
    ASSERT_TRUE(desk.grantWorkstationRights(*target.connect())) << desk.error().toStdString();
    TestProgramFolder deskFolder; // the workstation's folder from here on
    ToolRun workstation({ QStringLiteral("--home"), deskFolder.path(), QStringLiteral("--dsn"), target.uri(),
        QStringLiteral("--user"), desk.name() });
    ASSERT_EQ(workstation.finish(), 0) << workstation.err().toStdString();

    {
        ProgramByHand program(ProgramByHand::FolderDatabase {}, lib1);
        ASSERT_NE(program.main(), nullptr);
        EXPECT_EQ(program.messages.arguments(), QStringList { QStringLiteral("ECM502") });
        EXPECT_EQ(gOraDatabase->connection().backend(), db::Backend::Postgres);
        EXPECT_EQ(StoredValue(QStringLiteral("SELECT current_user")), desk.name());
        EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
        const QMap<QString, QStringList> after = openWindows(program.main());
        EXPECT_EQ(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(StoredValue(QStringLiteral("SELECT count(*) FROM marc WHERE marc_rec_no = '%1'").arg(recno)),
            QStringLiteral("1"));
        EXPECT_TRUE(program.exits.empty());
    }
    gOraDatabase.reset();
    gOraSession.reset();
}

// Rows that join to the same text differ: each value's length is in the digest, so that a server that
// moved a character from one value to the next would not pass for the embedded database.
TEST(TableDigestTest, ValuesThatJoinToTheSameTextDiffer)
{
    const auto digest = [](const QList<QByteArray>& values) {
        TableDigest d;
        for (const QByteArray& v : values)
            d.addValue(TableDigest::Kind::Exact, v.constData(), v.size());
        d.endRow();
        return d;
    };
    EXPECT_NE(digest({ "ab", "c" }), digest({ "a", "bc" }));
    // Values that hold what stands between two values in the digest's text.
    EXPECT_NE(digest({ "aV:b", "c" }), digest({ "a", "bV:c" }));
    EXPECT_NE(digest({ "aV1:b", "c" }), digest({ "a", "bV1:c" }));
    EXPECT_NE(digest({ "", "x" }), digest({ "x", "" }));
    EXPECT_EQ(digest({ "ab", "c" }), digest({ "ab", "c" }));
    // NULL is no text, not even the empty one.
    TableDigest withNull;
    withNull.addNull();
    withNull.endRow();
    EXPECT_NE(withNull, digest({ "" }));
}

// A writer of a database in rollback-journal mode (as a backup made by VACUUM INTO is) killed in the middle
// of an update, after its cache spilled half the update into the file: the real tool refuses the file,
// which SQLite would roll back before it showed it, and writes nothing on the server or in the folder.
TEST_F(MoveToServerTest, AHotJournalLeftByAKilledWriterIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("backup.db"));
    {
        auto conn = source->openConnection();
        ASSERT_TRUE(conn->exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "INSERT INTO word_lst (id, zw, py) SELECT 'w' || i, '字' || i, 'zi' || i FROM n")))
            << conn->lastError().toStdString();
        ASSERT_TRUE(conn->exec(QStringLiteral("VACUUM INTO ") + QuoteSqlText(file))) << conn->lastError().toStdString();
    }
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start(QStringLiteral("sqlite3"), { file });
    ASSERT_TRUE(writer.waitForStarted()) << "the sqlite3 tool (scripts/install-deps --test)";
    writer.write("PRAGMA journal_mode;\nPRAGMA cache_size = 5;\nBEGIN;\n"
                 "UPDATE word_lst SET zw = zw || '改';\nSELECT 'updated';\n");
    QElapsedTimer clock;
    clock.start();
    QByteArray said;
    while (!said.contains("updated") && clock.elapsed() < 60000 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(100);
        said += writer.readAll();
    }
    ASSERT_TRUE(said.contains("updated")) << said.toStdString();
    EXPECT_TRUE(said.startsWith("delete")) << "the backup is in rollback-journal mode: " << said.toStdString();
    writer.kill(); // SIGKILL: the transaction neither committed nor rolled back
    writer.waitForFinished();
    const QFileInfo journal(file + QStringLiteral("-journal"));
    ASSERT_TRUE(journal.exists() && journal.size() > 0);
    const QByteArray fileBefore = fileDigest(file);

    TestProgramFolder folder;
    ToolRun tool(moveArguments(folder.path(), file, target.uri()));
    EXPECT_EQ(tool.finish(), 1) << tool.out().toStdString();
    EXPECT_TRUE(tool.err().contains(QStringLiteral("backup.db-journal"))) << tool.err().toStdString();
    EXPECT_TRUE(tool.err().contains(QStringLiteral("日志写回后再搬"))) << tool.err().toStdString();
    expectNothingWritten(target, folder);
    EXPECT_EQ(fileDigest(file), fileBefore);
    EXPECT_TRUE(journal.exists());

    // SQLite, opening it, rolls the update back: then the file moves, without the half update.
    {
        QProcess reader;
        reader.start(
            QStringLiteral("sqlite3"), { file, QStringLiteral("SELECT count(*) FROM word_lst WHERE zw LIKE '%改'") });
        ASSERT_TRUE(reader.waitForFinished());
        EXPECT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray("0"));
    }
    ToolRun again(moveArguments(folder.path(), file, target.uri()));
    ASSERT_EQ(again.finish(), 0) << again.err().toStdString();
    db::RowSet rs;
    ASSERT_TRUE(target.connect()->query(QStringLiteral("SELECT count(*) FROM word_lst WHERE zw LIKE '%改'"), rs));
    EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), 0);
}

// Each value the embedded database holds and the server cannot hold as it is: the move is refused naming
// the table, the row by its place and key, the column and the value as stored (escaped, and never a
// password), and writes nothing; a value the server would change (a fraction past its places, a blank
// past the width) is found by the comparison, which names the first row that differs and both values.
TEST(MoveToServer, AValueTheServerCannotHoldIsRefusedNamingItsRowAndColumn)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    struct Case
    {
        const char* name;
        const char* table;
        const char* update; // on the second row of the table
        QStringList says;
        const char* neverSays = nullptr;
    };
    const QString row = QStringLiteral("第 2 行（redr_type_code = '01'）");
    const Case cases[] = {
        { "money of three places", "reader_type", "max_debt_amt = 12.345",
            { row, QStringLiteral("列 max_debt_amt 在嵌入式数据库中是 '12.345'，服务器上是 '12.35'") } },
        { "money of four places", "reader_type", "max_debt_amt = 0.0051",
            { row, QStringLiteral("列 max_debt_amt 在嵌入式数据库中是 '0.0051'，服务器上是 '0.01'") } },
        { "text in a whole-number column", "reader_type", "max_lend_qty = 'ten'",
            { row, QStringLiteral("列 max_lend_qty 的值 'ten'") } },
        { "a fraction in a whole-number column", "reader_type", "max_lend_qty = 2.5",
            { row, QStringLiteral("列 max_lend_qty 的值 '2.5'") } },
        { "text in a money column", "reader_type", "max_debt_amt = '十元'",
            { row, QStringLiteral("列 max_debt_amt 的值 '十元'") } },
        { "a NUL byte", "reader_type", "redr_type_name = CAST(x'e69599004142' AS TEXT)",
            { row, QStringLiteral("列 redr_type_name 的值 '教\\x00AB'"), QStringLiteral("NUL") } },
        { "bytes that are not UTF-8", "reader_type", "redr_type_name = CAST(x'41ff0a42' AS TEXT)",
            { row, QStringLiteral("列 redr_type_name 的值 'A\\xff\\nB'"), QStringLiteral("UTF-8") } },
        { "a number past INTEGER", "reader_type", "max_lend_qty = 2147483648",
            { row, QStringLiteral("列 max_lend_qty 的值 '2147483648'") } },
        { "a day a blank too long", "reader_type", "reg_day = '2026-12-16 '",
            { row, QStringLiteral("列 reg_day 在嵌入式数据库中是 '2026-12-16 '，服务器上是 '2026-12-16'") } },
        { "a day too wide", "reader_type", "reg_day = '2026-12-16T08'",
            { row, QStringLiteral("列 reg_day 的值 '2026-12-16T08'") } },
        { "a password that is not UTF-8", "lib_worker", "password = CAST(x'736563726574ff' AS TEXT)",
            { QStringLiteral("第 2 行（wkr_no = 'LIB1'）"), QStringLiteral("列 password 的值 （密码，不显示）") },
            "secret" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase source(TestBackend::Sqlite);
        ASSERT_TRUE(source.ok());
        {
            auto conn = source.openConnection();
            ASSERT_TRUE(conn);
            addOperator(*conn);
            for (const char* code : { "00", "01", "02" })
                ASSERT_TRUE(conn->exec(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name, "
                                                      "max_lend_qty, max_debt_amt, reg_day) VALUES (?, '教师', 3, 1.5, "
                                                      "'2026-12-16')"),
                    { QString::fromLatin1(code) }));
            const QString key = QLatin1String(c.table) == QLatin1String("lib_worker")
                ? QStringLiteral("wkr_no = 'LIB1'")
                : QStringLiteral("redr_type_code = '01'");
            ASSERT_TRUE(conn->exec(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(QLatin1String(c.table), QString::fromUtf8(c.update), key)))
                << conn->lastError().toStdString();
        }
        EmptyServerDatabase target;
        ASSERT_TRUE(target.ok());
        TestProgramFolder folder;
        const InitDbResult result = InitializeDatabase(moveOptions(folder.path(), source.sqliteFile(), target.uri()));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.contains(QStringLiteral("表 %1 ").arg(QLatin1String(c.table))))
            << result.message.toStdString();
        for (const QString& words : c.says)
            EXPECT_TRUE(result.message.contains(words)) << result.message.toStdString();
        if (c.neverSays) {
            EXPECT_FALSE(result.message.contains(QLatin1String(c.neverSays))) << result.message.toStdString();
        }
        expectNothingWritten(target, folder);
        gOraDatabase.reset();
        gOraSession.reset();
    }
}

// A server that changes the tables the move builds, by an event trigger of the database that adds a
// trigger (one that changes every row stored) or a default to each table made: the move is refused
// naming a table of the system's, and the database is left as createdb made it.
TEST_F(MoveToServerTest, AServerThatChangesTheTablesItBuildsIsRefused)
{
    struct Case
    {
        const char* name;
        const char* added; // what the event trigger does to each new table, %s its name
        const char* says;
    };
    const Case cases[] = {
        { "a trigger",
            "EXECUTE format('CREATE TRIGGER mark_rows BEFORE INSERT OR UPDATE ON %s FOR EACH ROW "
            "EXECUTE FUNCTION public.mark_row()', obj.object_identity);",
            "加上了触发器 mark_rows" },
        { "a default",
            "FOR col IN SELECT attname FROM pg_attribute WHERE attrelid = obj.objid AND attnum > 0 "
            "AND atttypid = 'varchar'::regtype AND NOT attisdropped ORDER BY attnum LIMIT 1 LOOP "
            "EXECUTE format('ALTER TABLE %s ALTER COLUMN %I SET DEFAULT %L', obj.object_identity, "
            "col.attname, '?'); END LOOP;",
            "加上了默认值 '?'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyServerDatabase changing;
        ASSERT_TRUE(changing.ok());
        {
            // Event triggers are the superuser's: made on the database by the administrator.
            QUrl url(TestPostgresUri());
            url.setPath(u'/' + changing.name());
            db::ConnectInfo info;
            info.dsn = url.toString(QUrl::FullyEncoded);
            QString error;
            auto admin = db::Connection::open(info, &error);
            ASSERT_TRUE(admin) << error.toStdString();
            ASSERT_TRUE(admin->execScript(QStringLiteral(
                "CREATE FUNCTION public.mark_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;"
                "CREATE FUNCTION public.change_tables() RETURNS event_trigger LANGUAGE plpgsql AS $$ "
                "DECLARE obj record; col record; BEGIN "
                "FOR obj IN SELECT * FROM pg_event_trigger_ddl_commands() WHERE command_tag = 'CREATE TABLE' LOOP "
                "%1 END LOOP; END $$;"
                "CREATE EVENT TRIGGER change_tables ON ddl_command_end WHEN TAG IN ('CREATE TABLE') "
                "EXECUTE FUNCTION public.change_tables();")
                                              .arg(QLatin1String(c.added))))
                << admin->lastError().toStdString();
        }
        const QString before = changing.contents();
        TestProgramFolder folder;
        InitDbOptions options = moveOptions(folder.path());
        options.dsn = changing.uri();
        const InitDbResult result = InitializeDatabase(options);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.says))) << result.message.toStdString();
        static const QRegularExpression table(QStringLiteral("给表 (\\w+)"));
        const QRegularExpressionMatch named = table.match(result.message);
        ASSERT_TRUE(named.hasMatch()) << result.message.toStdString();
        EXPECT_TRUE(source->openConnection()->tableNames().contains(named.captured(1))) << result.message.toStdString();
        expectNothingWritten(changing, folder, before);
        gOraDatabase.reset();
        gOraSession.reset();
    }
}

// The real tool killed after its commit, before the folder's file: the server's database holds the library
// and the move's mark. The same command again finishes the move: it writes the folder and says the move
// was done; run with another source file it is refused, and writes nothing.
TEST_F(MoveToServerTest, AKillAfterTheCommitIsFinishedByTheSameCommand)
{
    TestProgramFolder folder;
    const QStringList arguments = moveArguments(folder.path(), source->sqliteFile(), target.uri());
    auto watcher = target.connect();
    ASSERT_TRUE(watcher);
    {
        // The folder's ostrel.ini held by another program: the tool, its move committed, waits for it.
        std::unique_ptr<SharedFileLock> held
            = std::make_unique<SharedFileLock>(folder.filePath(QStringLiteral("ostrel.ini")));
        ASSERT_TRUE(held->held());
        ToolRun tool(arguments);
        bool committed = false;
        while (!committed && tool.running()) {
            db::RowSet rs;
            ASSERT_TRUE(watcher->query(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'ostrel' "
                                                      "AND obj_description(oid, 'pg_namespace') LIKE 'ostrel-initdb%'"),
                rs));
            committed = rs.rows.value(0).value(0).toLongLong() > 0;
        }
        ASSERT_TRUE(committed) << "the tool ended before its commit: " << tool.finish() << tool.err().toStdString();
        tool.kill();
    }
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("ostrel.ini"))));
    db::RowSet operators;
    ASSERT_TRUE(watcher->query(QStringLiteral("SELECT count(*) FROM lib_worker"), operators));
    const qint64 moved = operators.rows.value(0).value(0).toLongLong();
    EXPECT_GT(moved, 3);

    // Another file (a copy of the library as it is now) is not what the database holds.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    ASSERT_TRUE(source->openConnection()->exec(QStringLiteral("VACUUM INTO ") + QuoteSqlText(copy)));
    ToolRun refused(moveArguments(folder.path(), copy, target.uri()));
    EXPECT_EQ(refused.finish(), 1);
    EXPECT_TRUE(refused.err().contains(QStringLiteral("搬自 %1").arg(source->sqliteFile())))
        << refused.err().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("ostrel.ini"))));

    ToolRun again(arguments);
    ASSERT_EQ(again.finish(), 0) << again.err().toStdString();
    EXPECT_TRUE(again.out().contains(QStringLiteral("已在上一次运行中整个搬到"))) << again.out().toStdString();
    QFile ini(folder.filePath(QStringLiteral("ostrel.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("DSN=postgresql://"));
    ASSERT_TRUE(watcher->query(QStringLiteral("SELECT count(*) FROM lib_worker"), operators));
    EXPECT_EQ(operators.rows.value(0).value(0).toLongLong(), moved);

    // A library changed since its move is not taken for it.
    ASSERT_TRUE(source->openConnection()->exec(
        QStringLiteral("UPDATE lib_worker SET wkr_name = '改过' WHERE wkr_no = 'LIB1'")));
    TestProgramFolder later;
    ToolRun stale(moveArguments(later.path(), source->sqliteFile(), target.uri()));
    EXPECT_EQ(stale.finish(), 1);
    EXPECT_TRUE(stale.err().contains(QStringLiteral("改动过"))) << stale.err().toStdString();
    EXPECT_FALSE(QFileInfo::exists(later.filePath(QStringLiteral("ostrel.ini"))));
}

// A server database that does not keep its text in UTF-8 is refused at the start by the tool, building or
// moving, naming its encoding and the createdb line that makes one that does; nothing is written.
TEST(MoveToServer, ADatabaseNotInUtf8IsRefusedAtTheStart)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase source(TestBackend::Sqlite);
    ASSERT_TRUE(source.ok());
    for (const char* encoding : { "SQL_ASCII", "EUC_CN", "LATIN1" }) {
        for (const bool move : { false, true }) {
            SCOPED_TRACE(std::string(encoding) + (move ? " move" : " build"));
            EmptyServerDatabase target(QStringLiteral("ENCODING '%1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0")
                                           .arg(QLatin1String(encoding)));
            ASSERT_TRUE(target.ok());
            TestProgramFolder folder;
            ToolRun tool(move
                    ? moveArguments(folder.path(), source.sqliteFile(), target.uri())
                    : QStringList { QStringLiteral("--home"), folder.path(), QStringLiteral("--dsn"), target.uri() });
            EXPECT_EQ(tool.finish(), 1) << tool.out().toStdString();
            EXPECT_TRUE(tool.err().contains(QStringLiteral("的编码是 %1，不是 UTF8").arg(QLatin1String(encoding))))
                << tool.err().toStdString();
            EXPECT_TRUE(tool.err().contains(QStringLiteral("createdb -E UTF8 --locale=C.UTF-8 --template=template0")))
                << tool.err().toStdString();
            EXPECT_FALSE(tool.err().contains(QStringLiteral("ORA-"))) << tool.err().toStdString();
            expectNothingWritten(target, folder);
        }
    }
}

// docs/moving-to-a-server.md's steps, run as written (the names made the test's: its database, its owner
// and workstations' roles, its folders): the empty UTF-8 database, the move into the owner's folder, the
// library's time zone, the workstations' role of docs/postgresql.md, and the old computer set up on that
// role. The program then starts on the old folder as the workstations' role, LIB1 logs in with the
// password it had, and the server stamps days in the library's zone.
TEST(MoveToServer, ThePagesStepsMoveTheLibraryAndLeaveEveryComputerOnAWorkstationsRole)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    if (TestOwnerRole().isEmpty() || TestDeskRole().isEmpty())
        GTEST_SKIP() << "the test server has not the pages' roles (scripts/pg-test-server makes them)";
    TestDatabase source(TestBackend::Sqlite);
    ASSERT_TRUE(source.ok());
    {
        auto conn = source.openConnection();
        addOperator(*conn);
        addLibraryRows(*conn);
        if (HasFatalFailure())
            return;
    }
    ASSERT_TRUE(source.connectProgram()) << gErrDesc.toStdString(); // its ostrel.ini names the file
    gOraDatabase.reset();
    gOraSession.reset();

    const QUrl server(TestPostgresUri());
    const QString database = QStringLiteral("ostrel_pg_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QTemporaryDir ownerHome;
    ASSERT_TRUE(ownerHome.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), server.host());
    env.insert(QStringLiteral("PGPORT"), QString::number(server.port(5432)));
    env.insert(QStringLiteral("PGUSER"), server.userName()); // the server's administrator
    for (const char* name : { "PGDATABASE", "PGOPTIONS", "OSTREL_HOME", "OSTREL_ROOT_PASSWORD", "OSTREL_DB_PASSWORD" })
        env.remove(QString::fromLatin1(name));
    const auto named = [&](QString line) {
        static const QRegularExpression libraryWord(QStringLiteral("\\blibrary\\b"));
        static const QRegularExpression deskWord(QStringLiteral("\\bdesk\\b"));
        line.replace(QStringLiteral("build/tools/ostrel-initdb/ostrel-initdb"), QStringLiteral(OSTREL_INITDB_PROGRAM));
        line.replace(QStringLiteral("/path/to/owner-home"), ownerHome.path());
        line.replace(QStringLiteral("/path/to/home"), source.folder().path());
        line.replace(QStringLiteral("dbhost:5432"), QStringLiteral("%1:%2").arg(server.host()).arg(server.port(5432)));
        line.replace(QStringLiteral("librarian"), TestOwnerRole());
        line.replace(libraryWord, database);
        line.replace(deskWord, TestDeskRole());
        return line;
    };
    // A block of commands as the administrator types it in a shell, nothing on its standard input (the
    // tool's password prompt is answered by the end of it: the test server trusts its roles); the roles
    // the page makes with createuser are the test server's own, and the program is started below.
    const auto run = [&](const QStringList& block) {
        QStringList lines;
        for (const QString& line : block)
            if (!line.startsWith(QLatin1String("createuser")) && !line.contains(QLatin1String("scripts/run")))
                lines << named(line);
        QProcess shell;
        shell.setProcessEnvironment(env);
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-ec"), lines.join(u'\n') });
        shell.closeWriteChannel();
        const bool ended = shell.waitForFinished(180000) && shell.exitStatus() == QProcess::NormalExit;
        const QString said = QString::fromLocal8Bit(shell.readAll());
        EXPECT_TRUE(ended && shell.exitCode() == 0) << lines.join(u'\n').toStdString() << "\n" << said.toStdString();
        return said;
    };
    struct DropAtEnd
    {
        QString name;
        ~DropAtEnd()
        {
            if (auto conn = EmptyServerDatabase::admin())
                conn->execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        }
    } drop { database };

    const QList<QStringList> steps
        = codeBlocks(QStringLiteral("docs/moving-to-a-server.md"), QStringLiteral("## The move, step by step"));
    ASSERT_EQ(steps.size(), 5) << "the upgrade, the database, the move, the time zone, the computers";
    run(steps[0]);
    ASSERT_TRUE(steps[1].join(u' ').contains(QLatin1String("createdb -E UTF8")));
    run(steps[1]);
    const QString moved = run(steps[2]);
    EXPECT_TRUE(moved.contains(QStringLiteral("行数和摘要都一致"))) << moved.toStdString();
    run(steps[3]);
    const QList<QStringList> role
        = codeBlocks(QStringLiteral("docs/postgresql.md"), QStringLiteral("## A workstation's role"));
    ASSERT_FALSE(role.isEmpty());
    run(role[0]);
    run(steps[4]);
    if (HasFailure())
        return;

    // The old folder names the server and the workstations' role, never the owner.
    QFile ini(source.folder().filePath(QStringLiteral("ostrel.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.contains("DSN=postgresql://")) << settings.toStdString();
    EXPECT_TRUE(settings.contains("UID=" + TestDeskRole().toUtf8())) << settings.toStdString();

    const ProgramByHand::LoginAs lib1 { QStringLiteral("LIB1"), QStringLiteral("秘密 pw"), QString() };
    {
        ProgramByHand program(ProgramByHand::FolderDatabase {}, lib1);
        ASSERT_NE(program.main(), nullptr);
        EXPECT_EQ(gOraDatabase->connection().backend(), db::Backend::Postgres);
        EXPECT_EQ(StoredValue(QStringLiteral("SELECT current_user")), TestDeskRole());
        EXPECT_EQ(StoredValue(QStringLiteral("SELECT current_setting('TimeZone')")), QStringLiteral("Asia/Shanghai"));
        EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
        EXPECT_EQ(StoredValue(QStringLiteral("SELECT redr_type_name FROM reader_type WHERE redr_type_code = '01'")),
            QStringLiteral("教师"));
    }
    gOraDatabase.reset();
    gOraSession.reset();
}
