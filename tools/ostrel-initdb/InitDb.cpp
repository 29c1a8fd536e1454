#include "InitDb.h"

#include "MoveSource.h"

#include "core/ErrorReporter.h"
#include "core/PasswordHash.h"
#include "core/ServerFaults.h"
#include "core/SysEnvironment.h"
#include "core/TableGroupFile.h"
#include "platform/db/Connection.h"
#include "platform/db/DsnText.h"
#include "platform/db/PgConnection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/SharedFileLock.h"
#include "platform/profile/PrivateProfile.h"
#include "server/DatabaseBuilder.h"
#include "server/ServerSetup.h"
#include "server/WorkstationRights.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kDefaultSection = QStringLiteral("OSTREL");
const QString kDefaultDsn = QStringLiteral("ostrel.db");

// What ostrel.ini holds for the connection, before this run.
struct StoredConnection
{
    QString section;
    QString dsn;
    QString user;
    QString password;
    QString keyPassword;
};

StoredConnection storedConnection(const InitDbOptions& options)
{
    const PrivateProfile ini(QDir(options.programFolder).filePath(QStringLiteral("ostrel.ini")));
    StoredConnection stored;
    stored.section = options.section;
    if (stored.section.isEmpty())
        stored.section = ini.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER")).trimmed();
    if (stored.section.isEmpty())
        stored.section = kDefaultSection;
    stored.dsn = ini.value(stored.section, QStringLiteral("DSN")).trimmed();
    stored.user = ini.value(stored.section, QStringLiteral("UID"));
    stored.password = UnscramblePassword(ini.value(stored.section, QStringLiteral("PWD")));
    stored.keyPassword = UnscramblePassword(ini.value(stored.section, QStringLiteral("SSLPWD")));
    return stored;
}

QString kindOf(const QString& dsn)
{
    return db::Connection::isPostgresDsn(dsn) ? QStringLiteral("PostgreSQL 数据库") : QStringLiteral("SQLite 文件");
}

// A failure of the database in the words the program uses for it, naming the file the tool works on
// (never the one the program folder's settings name), with the error that gives the server's words.
QString databaseFailure(const QString& error, const QString& file, const QString& serverDsn = QString())
{
    QString fault = serverDsn.isEmpty() ? QString() : ServerDatabaseFaultText(db::oraCodeOf(error), serverDsn);
    if (fault.isEmpty())
        fault = DatabaseFaultText(db::oraCodeOf(error), file);
    return fault.isEmpty() ? error : fault + u'\n' + error;
}

// Whether the DSN may be used at all: a connection string libpq cannot read is refused, whatever it
// holds, rather than taken for the name of a file to make (it may hold a password); only a file of that
// name that is there already is taken.
bool dsnReadable(const QString& dsn, const QString& programFolder, QString* message)
{
    QString why;
    if (db::dsnForm(dsn, &why) != db::DsnForm::UnreadableConnection
        || QFileInfo(QDir(programFolder).filePath(dsn)).isFile())
        return true;
    *message = QStringLiteral("DSN %1 不是 PostgreSQL 能读的连接地址（%2），也不是已有的数据库文件：没有写入任何东西。")
                   .arg(db::maskedDsn(dsn), why);
    return false;
}

// The user and password ostrel.ini holds go only to the database they were stored for: a DSN naming
// another server, port or database gets neither, and the password goes only with its own user.
void takeStoredCredentials(const StoredConnection& stored, const QString& dsn, QString* user, QString* password)
{
    const bool postgres = db::Connection::isPostgresDsn(dsn);
    const bool sameDatabase = postgres ? db::samePgDatabase(dsn, stored.dsn)
                                       : !stored.dsn.isEmpty() && !db::Connection::isPostgresDsn(stored.dsn);
    if (!sameDatabase)
        return;
    if (user->isEmpty())
        *user = stored.user;
    if (password->isEmpty() && *user == stored.user)
        *password = stored.password;
}

// The connection this run makes: the database, user and password, each given, found in the URI or kept
// from ostrel.ini. False, with the reason, when an input does not hold.
bool chooseConnection(
    const InitDbOptions& options, const StoredConnection& stored, db::ConnectInfo* info, InitDbResult* result)
{
    const QString given = options.dsn.trimmed();
    const QString dsn = !given.isEmpty() ? given : !stored.dsn.isEmpty() ? stored.dsn : kDefaultDsn;
    result->keptDatabase = given.isEmpty() && !stored.dsn.isEmpty();
    if (!dsnReadable(dsn, options.programFolder, &result->message))
        return false;
    const bool postgres = db::Connection::isPostgresDsn(dsn);
    if (!stored.dsn.isEmpty() && postgres != db::Connection::isPostgresDsn(stored.dsn) && !options.changeBackend) {
        result->message = QStringLiteral("ostrel.ini 现在使用%1 %2，--dsn 给的是%3 %4。要换用另一种数据库，请加上 "
                                         "--change-backend；否则不要给 --dsn，沿用原来的数据库。")
                              .arg(kindOf(stored.dsn), db::maskedDsn(stored.dsn), kindOf(dsn), db::maskedDsn(given));
        return false;
    }
    QString user = options.user;
    QString password = options.dbPassword;
    QString keyPassword = options.dbKeyPassword;
    info->dsn = dsn;
    if (postgres) {
        // libpq's own reading of the connection (a URI or a "key=value" string): a password anywhere in it
        // goes to PWD, a user to UID, and the rest is kept as a URI.
        const db::PgUriParts parts = db::splitPgUri(dsn, false);
        if (!parts.ok) {
            result->message = QStringLiteral("--dsn 不是 PostgreSQL 能读的连接地址：%1")
                                  .arg(db::maskDsnPasswords(parts.error, dsn));
            return false;
        }
        info->dsn = parts.uri;
        if (user.isEmpty())
            user = parts.user;
        if (!parts.password.isEmpty()) // written on the command line for this run: it stands first
            password = parts.password;
        if (!parts.sslPassword.isEmpty())
            keyPassword = parts.sslPassword;
        if (keyPassword.isEmpty() && db::samePgDatabase(dsn, stored.dsn))
            keyPassword = stored.keyPassword;
    }
    takeStoredCredentials(stored, dsn, &user, &password);
    if (password.isEmpty() && postgres && options.askDbPassword)
        password = options.askDbPassword();
    info->user = user;
    info->password = password;
    info->sslPassword = keyPassword;
    info->baseFolder = options.programFolder;
    result->dsn = info->dsn;
    result->user = user;
    return true;
}

// Whether ostrel.ini can hold what this run would write into it, checked before anything is written.
bool configStorable(const StoredConnection& stored, const db::ConnectInfo& info, QString* message)
{
    *message = ConfigFileProblem(stored.section, info.dsn, info.user, info.password);
    if (message->isEmpty())
        return true;
    *message += QStringLiteral("没有写入任何东西。");
    return false;
}

// Whether ROOT still needs its first password: a database to be made, or one where ROOT has none.
bool rootNeedsPassword(db::Connection* existing, bool* needs, QString* message)
{
    *needs = true;
    if (!existing)
        return true;
    server::DatabaseState state;
    if (!server::InspectDatabase(*existing, &state)) {
        *message = existing->lastError();
        return false;
    }
    // A database the build moves into the system's schema holds ROOT where it stands now.
    const QString workers = state.outsideSchema.isEmpty()
        ? QStringLiteral("lib_worker")
        : QStringLiteral("\"%1\".lib_worker").arg(state.outsideSchema);
    const QStringList tables = existing->tableNames();
    if (!existing->lastError().isEmpty()) {
        *message = existing->lastError();
        return false;
    }
    if (state.outsideSchema.isEmpty() && !tables.contains(QStringLiteral("lib_worker")))
        return true;
    db::RowSet rs;
    if (!existing->query(QStringLiteral("SELECT password FROM %1 WHERE wkr_no = 'ROOT'").arg(workers), rs)) {
        *message = existing->lastError();
        return false;
    }
    *needs = rs.rows.isEmpty() || rs.rows[0][0].toString().trimmed().isEmpty();
    return true;
}

// Takes what ROOT's row is read under until the transaction ends: the table's lock on the shared server,
// so that another program's change of ROOT, or its own first ROOT, is waited for and then seen; the
// database's write lock on the embedded one (a delete of no row takes it).
bool lockRootForCheck(db::Connection& conn)
{
    return conn.backend() == db::Backend::Postgres
        ? conn.exec(QStringLiteral("LOCK TABLE lib_worker IN SHARE ROW EXCLUSIVE MODE"))
        : conn.exec(QStringLiteral("DELETE FROM lib_worker WHERE 1 = 0"));
}

// ROOT exists with the password given (checked before anything was written) when it had none. ROOT is
// read again under the lock its write holds: a password another program gave it since the first reading
// stays, and a ROOT that lost its password since then is not given an empty one.
bool writeRoot(db::Connection& conn, const QString& rootPassword, bool* created, QString* message)
{
    db::RowSet rs;
    if (!lockRootForCheck(conn)
        || !conn.query(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'ROOT'"), rs)) {
        *message = conn.lastError();
        return false;
    }
    const bool exists = !rs.rows.isEmpty();
    if (exists && !rs.rows[0][0].toString().trimmed().isEmpty())
        return true;
    if (CanonicalPassword(rootPassword).isEmpty()) {
        *message = QStringLiteral("ROOT 在本次运行中失去了密码（另一个程序刚改动了它）：ROOT 没有被改动。请再运行一次，"
                                  "并给出 ROOT 的密码。");
        return false;
    }
    const QString hash = HashPassword(rootPassword);
    const bool ok = exists
        ? conn.exec(QStringLiteral("UPDATE lib_worker SET password = ? WHERE wkr_no = 'ROOT'"), { hash })
        : conn.exec(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, code2, wkr_flag) "
                                   "VALUES ('ROOT', ?, ?, '6', '1', '1')"),
            { hash, QStringLiteral("系统管理员") });
    if (!ok) {
        *message = conn.lastError();
        return false;
    }
    *created = true;
    return true;
}

bool ensureRoot(db::Connection& conn, const QString& rootPassword, bool* created, QString* message)
{
    if (!conn.begin()) {
        *message = conn.lastError();
        return false;
    }
    if (!writeRoot(conn, rootPassword, created, message)) {
        conn.rollback();
        *created = false;
        return false;
    }
    if (!conn.commit()) {
        *message = conn.lastError();
        *created = false;
        return false;
    }
    return true;
}

// Copies the program's own files (the field help of the loan-rule editor, the export wizard's search
// routes, the statistics tool's table groups) into the program folder where they are missing; a file
// the administrator has changed stays as it is. Each is looked for and put in place under its lock: a
// run beside this one (or a tool of the administrator's) that puts the file there meanwhile keeps it.
bool installProgramFiles(const QString& programFolder, QString* message)
{
    const QDir base(QStringLiteral(":/programfiles"));
    QDirIterator files(base.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = QDir(programFolder).filePath(base.relativeFilePath(source));
        if (!MakeFoldersForOwner(QFileInfo(target).absolutePath())) {
            *message = QStringLiteral("无法写入 %1").arg(target);
            return false;
        }
        const SharedFileLock lock(target);
        if (!lock.held()) {
            *message = lock.refusal();
            return false;
        }
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(source, target)
            || !QFile::setPermissions(target,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
            *message = QStringLiteral("无法写入 %1").arg(target);
            return false;
        }
    }
    return true;
}

// The statistics tool's table groups name every table of the schema: a folder whose copy was put there
// by an older program (never replaced, as the administrator may have changed it) gets the tables made
// since at the end of its default group, every line it had kept.
bool tableGroupsUpToDate(const QString& programFolder, QString* message)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("CFG/sys/TableOptimize.txt"));
    const SharedFileLock lock(path);
    if (!lock.held()) {
        *message = lock.refusal();
        return false;
    }
    return AddMissingTablesToGroupFile(path, server::SchemaTables(), message);
}

bool createFolders(const QString& programFolder, QString* message)
{
    for (const QString& f : BuildProgramPaths(programFolder)) {
        // Not writable by others whatever the umask: the add-ins and the updater run from below here.
        if (!MakeFoldersForOwner(f)) {
            *message = QStringLiteral("无法创建文件夹 %1").arg(f);
            return false;
        }
    }
    return true;
}

// The embedded database's file, "" for a PostgreSQL database.
QString sqliteFile(const db::ConnectInfo& info)
{
    if (db::Connection::isPostgresDsn(info.dsn) || info.dsn.startsWith(QLatin1String("file:")))
        return QString();
    return QDir::cleanPath(QDir(info.baseFolder).absoluteFilePath(info.dsn));
}

// A re-run whose ostrel.ini names a SQLite file that is not there: the library's database has gone
// (moved, deleted, a disk not mounted), and an empty one in its place would pass for it. Refused unless
// the administrator asks for a new one.
bool missingDatabaseRefused(const InitDbOptions& options, const InitDbResult& result, const QString& file)
{
    return result.keptDatabase && !options.newDatabase && !file.isEmpty() && !QFileInfo::exists(file);
}

QString missingDatabaseText(const QString& file)
{
    return QStringLiteral("ostrel.ini 指定的数据库文件 %1 不存在：没有写入任何东西。数据库文件如果是被移走了，"
                          "请把它放回去；确实要在这里新建一个空的数据库，请加上 --new-database。")
        .arg(file);
}

// Waits, as long as the run waits for a lock, until no other program is writing in the SQLite database
// (a write begun before its own would make its first write fail at once), and says so when one still
// is. The database file names the file.
bool otherWriterGone(db::Connection& conn, const QString& file, int waitMs, QString* message)
{
    if (file.isEmpty() || conn.execScript(QStringLiteral("BEGIN IMMEDIATE; COMMIT;")))
        return true;
    const QString error = conn.lastError();
    conn.execScript(QStringLiteral("ROLLBACK;"));
    *message = db::oraCodeOf(error) == 54
        ? QStringLiteral("数据库文件 %1 正被另一个程序使用（它正在写入），等了 %2 秒仍没有放开：没有写入任何东西。"
                         "请先关闭使用这个数据库的程序。\n%3")
              .arg(file, QString::number(waitMs / 1000.0, 'g', 3), error)
        : databaseFailure(error, file);
    return false;
}

// The database named is one the tool may build in: empty, or the system's own at a version no newer
// than the tool's, and (asked for wide MARC storage) one that has it.
bool buildable(db::Connection& conn, const InitDbOptions& options, const QString& database, QString* message)
{
    server::DatabaseState state;
    if (!server::InspectDatabase(conn, &state)) {
        *message = conn.lastError();
        return false;
    }
    server::SchemaOptions schema;
    schema.wideMarc = options.wideMarc;
    *message = server::BuildRefusal(state, schema, database);
    return message->isEmpty();
}

// Why the server's database cannot hold the library's text, "" when it can: only a database that keeps
// its text in UTF-8 holds every character the library's names, titles and readers hold, and the
// system's own first rows (SQL_ASCII counts a Chinese name's bytes against a column's width, EUC_CN and
// LATIN1 lack characters the library uses). The encoding is fixed when the database is made, so the
// refusal gives the createdb line that makes one that can.
QString serverEncodingRefusal(db::Connection& conn, const QString& database)
{
    if (conn.backend() != db::Backend::Postgres)
        return QString();
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_catalog.pg_database "
                                   "WHERE datname = current_database()"),
            rs))
        return conn.lastError();
    const QString encoding = rs.rows.value(0).value(0).toString();
    if (encoding == QLatin1String("UTF8"))
        return QString();
    return QStringLiteral(
        "数据库 %1 的编码是 %2，不是 UTF8：它存不下本系统的文本（中文的名称、题名、读者），没有写入任何"
        "东西。数据库的编码只能在新建时定下：请在服务器上新建一个 UTF8 的数据库，例如\n"
        "    createdb -E UTF8 --locale=C.UTF-8 --template=template0 --owner librarian library\n"
        "（所有者和数据库名换成你的），再用 --dsn 指向它（见 docs/postgresql.md）。")
        .arg(database, encoding);
}

// The program folder can take what the run writes there: the folder itself, or the nearest one above
// it that is there, is a folder that may be written.
bool folderWritable(const QString& programFolder, QString* message)
{
    QFileInfo folder(QDir::cleanPath(QDir(programFolder).absolutePath()));
    while (!folder.exists() && !folder.isRoot() && folder.absoluteFilePath() != folder.absolutePath())
        folder = QFileInfo(folder.absolutePath());
    if (folder.isDir() && folder.isWritable())
        return true;
    *message = QStringLiteral("程序文件夹 %1 不能写入（%2 不是可写的文件夹）：没有写入任何东西。")
                   .arg(QDir::toNativeSeparators(programFolder), QDir::toNativeSeparators(folder.absoluteFilePath()));
    return false;
}

// A new SQLite file and the folders made for it, taken away again when the build fails.
class NewFileUndo
{
public:
    void arm(const QString& file) { m_file = file; }
    void disarm() { m_file.clear(), m_folders.clear(); }
    // The file's folder (the program folder, which may not be there yet), noting each folder made.
    bool makeFolder()
    {
        QStringList missing;
        for (QString f = QFileInfo(m_file).absolutePath(); !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
            if (QFileInfo(f).isRoot())
                break;
            missing.prepend(f);
        }
        // Not writable by others whatever the umask, as every folder the tool makes.
        for (const QString& f : std::as_const(missing)) {
            if (!MakeFoldersForOwner(f))
                return false;
            m_folders.prepend(f);
        }
        return true;
    }
    void run()
    {
        if (m_file.isEmpty())
            return;
        for (const char* suffix : { "", "-wal", "-shm", "-journal" })
            QFile::remove(m_file + QLatin1String(suffix));
        for (const QString& f : std::as_const(m_folders))
            QDir().rmdir(f);
        disarm();
    }
    ~NewFileUndo() { run(); }

private:
    QString m_file;
    QStringList m_folders; // innermost first
};

// The warning for a DSN that reaches another computer without a verified TLS connection.
QStringList unverifiedTlsWarnings(const QString& dsn)
{
    QStringList warnings;
    if (const QStringList hosts = db::hostsReachedWithoutVerifiedTls(dsn); !hosts.isEmpty())
        warnings << QStringLiteral(
            "警告：DSN 指向另一台计算机（%1），却没有要求经过验证的 TLS 连接：谁能在这个地址上冒充服务器，谁就能拿到"
            "数据库密码（服务器要明文密码时，密码原样送出）。请在 DSN 中加上 sslmode=verify-full&sslrootcert=<签发"
            "服务器证书的 CA 证书文件>（见 docs/postgresql.md 的“跨网络连接”）。")
                               .arg(hosts.join(QStringLiteral("、")));
    return warnings;
}

// The connection the run is to use, as given or as ostrel.ini holds it, with the warnings it gives
// (a server whose certificate is not checked); false with result->message when it cannot be used or
// stored.
bool prepareConnection(
    const InitDbOptions& options, const StoredConnection& stored, db::ConnectInfo* info, InitDbResult* result)
{
    if (!chooseConnection(options, stored, info, result) || !configStorable(stored, *info, &result->message))
        return false;
    info->lockTimeoutMs = options.lockWaitMs;
    server::InstallServer();
    result->warnings << unverifiedTlsWarnings(info->dsn);
    return true;
}

// The program folder made ready once its database is: its folders, the program's files and ostrel.ini
// naming the database.
bool writeProgramFolder(
    const InitDbOptions& options, const StoredConnection& stored, const db::ConnectInfo& info, QString* message)
{
    return createFolders(options.programFolder, message) && installProgramFiles(options.programFolder, message)
        && tableGroupsUpToDate(options.programFolder, message)
        && WriteConfigFile(
            options.programFolder, stored.section, info.dsn, info.user, info.password, message, info.sslPassword);
}

// Whether the folder's ostrel.ini is a workstation's for this database, that this run as the owner of the
// system's tables must leave as it is (role: the folder's role, kept; "" when the folder takes this run's
// role): a workstation that ran as the owner could drop the tables or grant itself anything. False when
// the look-up failed.
bool folderRoleKept(db::Connection& conn, const StoredConnection& stored, const db::ConnectInfo& info, QString* role)
{
    role->clear();
    if (conn.backend() != db::Backend::Postgres || stored.user.isEmpty() || stored.user == info.user
        || !db::samePgDatabase(info.dsn, stored.dsn))
        return true;
    const auto* pg = dynamic_cast<const db::PgConnection*>(&conn);
    db::RowSet rs;
    if (!conn.query(
            QStringLiteral("SELECT pg_catalog.pg_has_role(t.relowner, 'USAGE'), "
                           "COALESCE(pg_catalog.pg_has_role(r.oid, t.relowner, 'MEMBER'), false) "
                           "FROM pg_catalog.pg_class t JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
                           "LEFT JOIN pg_catalog.pg_roles r ON r.rolname = ? "
                           "WHERE n.nspname = ? AND t.relname = 'sys_comm_para'"),
            rs, { stored.user, pg ? pg->systemSchema() : QString() }))
        return false;
    const QVector<QVariant> row = rs.rows.value(0);
    if (row.value(0).toBool() && !row.value(1).toBool())
        *role = stored.user;
    return true;
}

// A run after a move whose commit went through, and whose folder was not written (the tool killed or
// stopped in between, or the commit's answer lost): the database holds the move's mark. When the mark
// names this source, as it stands, the folder is written now and the move reported done; anything else
// is refused, and nothing written.
InitDbResult finishMove(const MoveSource& source, db::Connection& conn, const MoveMark& mark,
    const InitDbOptions& options, const StoredConnection& stored, const db::ConnectInfo& info, const QString& database,
    InitDbResult result)
{
    if (mark.file != source.file()) {
        result.message = QStringLiteral(
            "数据库 %1 里已经有一次搬移搬来的库，搬自 %2，不是 %3：没有写入任何东西。整库搬移只搬进"
            "一个新建的、空的数据库；要再搬，请在服务器上新建一个空的数据库（createdb），用 --dsn 指向它。")
                             .arg(database, mark.file, source.file());
        return result;
    }
    QVector<MovedTable> digests;
    if (!DigestSource(source, conn, &digests, &result.message)) {
        result.message = databaseFailure(result.message, QString(), info.dsn);
        return result;
    }
    if (SourceDigest(digests) != mark.digest) {
        result.message = QStringLiteral(
            "数据库 %1 里是以前从 %2 搬来的库，而这个文件从那以后改动过（两者的摘要不同）：没有写入任何"
            "东西。要搬它现在的内容，请在服务器上新建一个空的数据库（createdb），用 --dsn 指向它。")
                             .arg(database, source.file());
        return result;
    }
    if (!folderWritable(options.programFolder, &result.message))
        return result;
    result.moved = digests;
    result.moveFinishedBefore = true;
    result.ok = writeProgramFolder(options, stored, info, &result.message);
    return result;
}

// A move of the embedded database onto the server: every input checked (the source, the server's
// database, the folder) before the one transaction that builds and fills the server's database; the
// program folder and ostrel.ini only once it is committed.
InitDbResult moveIntoServer(const InitDbOptions& asked)
{
    InitDbResult result;
    if (!db::Connection::isPostgresDsn(asked.dsn.trimmed())) {
        result.message = QStringLiteral("--move-from 把嵌入式数据库整个搬到 PostgreSQL 服务器上：请用 --dsn 给出服务器上"
                                        "新建的空数据库（postgresql://...）。没有写入任何东西。");
        return result;
    }
    MoveSource source;
    if (!source.open(asked.moveFrom, &result.message))
        return result;
    if (asked.wideMarc && !source.wideMarc()) {
        result.message = QStringLiteral("--wide-marc 不能和 --move-from 一起用：服务器上的数据库沿用 %1 的 MARC 存储方式。"
                                        "没有写入任何东西。")
                             .arg(source.file());
        return result;
    }
    // The folder's ostrel.ini names the embedded database: the move changes the kind of database.
    InitDbOptions options = asked;
    options.changeBackend = true;
    const StoredConnection stored = storedConnection(options);
    db::ConnectInfo info;
    if (!prepareConnection(options, stored, &info, &result))
        return result;
    QString error;
    std::unique_ptr<db::Connection> conn = db::Connection::open(info, &error);
    if (!conn) {
        result.message = databaseFailure(error, QString(), info.dsn);
        return result;
    }
    const QString database = db::maskedDsn(info.dsn);
    if (const QString refusal = serverEncodingRefusal(*conn, database); !refusal.isEmpty()) {
        result.message = databaseFailure(refusal, QString(), info.dsn);
        return result;
    }
    MoveMark mark;
    if (!ReadMoveMark(*conn, &mark)) {
        result.message = databaseFailure(conn->lastError(), QString(), info.dsn);
        return result;
    }
    if (!mark.isEmpty())
        return finishMove(source, *conn, mark, options, stored, info, database, result);
    if (const QString refusal = MoveTargetRefusal(*conn, database); !refusal.isEmpty()) {
        result.message = databaseFailure(refusal, QString(), info.dsn);
        return result;
    }
    if (!folderWritable(options.programFolder, &result.message))
        return result;
    if (!MoveDatabase(source, *conn, &result.moved, &result.warnings, &result.message))
        return result;
    result.ok = writeProgramFolder(options, stored, info, &result.message);
    return result;
}

// --grant-to: a workstation's rights for a role, given by the owner of the system's tables on a database
// of this version; the program folder is left alone.
InitDbResult grantToWorkstationRole(const InitDbOptions& options)
{
    InitDbResult result;
    const StoredConnection stored = storedConnection(options);
    db::ConnectInfo info;
    if (!prepareConnection(options, stored, &info, &result))
        return result;
    if (!db::Connection::isPostgresDsn(info.dsn)) {
        result.message = QStringLiteral("--grant-to 给 PostgreSQL 服务器上的数据库用户授权：%1 是嵌入式数据库，"
                                        "没有数据库用户。没有做任何事情。")
                             .arg(info.dsn);
        return result;
    }
    QString error;
    std::unique_ptr<db::Connection> conn = db::Connection::open(info, &error);
    if (!conn) {
        result.message = databaseFailure(error, QString(), info.dsn);
        return result;
    }
    server::DatabaseState state;
    if (!server::InspectDatabase(*conn, &state)) {
        result.message = databaseFailure(conn->lastError(), QString(), info.dsn);
        return result;
    }
    if (const QString refusal = server::WorkRefusal(state); !refusal.isEmpty() || !state.outsideSchema.isEmpty()) {
        result.message = (refusal.isEmpty() ? QStringLiteral("数据库的表还在 public 中：请先运行 ostrel-initdb 升级数据库。")
                                            : refusal)
            + QStringLiteral("没有授予任何权限。");
        return result;
    }
    QString grantRefusal;
    if (!server::WorkstationGrantRefusal(*conn, options.grantTo, &grantRefusal)) {
        result.message = databaseFailure(conn->lastError(), QString(), info.dsn);
        return result;
    }
    if (!grantRefusal.isEmpty()) {
        result.message = grantRefusal + QStringLiteral("没有授予任何权限。");
        return result;
    }
    if (!server::GrantWorkstationRights(*conn, options.grantTo)) {
        result.message = QStringLiteral("没有给数据库用户 %1 授予任何权限：授权要由本系统的表的所有者运行。\n%2")
                             .arg(options.grantTo, conn->lastError());
        return result;
    }
    QString publicRights;
    if (!server::WorkstationRightsBeyond(*conn, options.grantTo, &result.beyond)
        || !server::PublicDatabaseRightsWarning(*conn, &publicRights)) {
        result.message = conn->lastError();
        return result;
    }
    if (!publicRights.isEmpty())
        result.warnings << publicRights;
    result.dsn = db::maskedDsn(info.dsn);
    result.user = info.user;
    result.ok = true;
    return result;
}

} // namespace

InitDbResult InitializeDatabase(const InitDbOptions& options)
{
    if (!options.grantTo.isEmpty())
        return grantToWorkstationRole(options);
    if (!options.moveFrom.isEmpty())
        return moveIntoServer(options);
    InitDbResult result;
    const StoredConnection stored = storedConnection(options);
    db::ConnectInfo info;
    if (!prepareConnection(options, stored, &info, &result))
        return result;

    // Every input is checked before anything is written: the database must answer (a new SQLite file
    // is made only once the rest holds), and ROOT's first password must be given when ROOT has none.
    std::unique_ptr<db::Connection> conn;
    const QString file = sqliteFile(info);
    const bool newFile = !file.isEmpty() && !QFileInfo::exists(file);
    if (missingDatabaseRefused(options, result, file)) {
        result.message = missingDatabaseText(file);
        return result;
    }
    if (newFile && QFileInfo(file).absolutePath() != QDir::cleanPath(QDir(options.programFolder).absolutePath())
        && !QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
        result.message = QStringLiteral("数据库文件 %1 的文件夹不存在：没有写入任何东西。").arg(file);
        return result;
    }
    if (!newFile) {
        QString error;
        conn = db::Connection::open(info, &error);
        if (!conn) {
            result.message = databaseFailure(error, file);
            return result;
        }
        if (!otherWriterGone(*conn, file, info.lockTimeoutMs, &result.message))
            return result;
    }
    // The database is empty or the system's own, of a version this tool can build on.
    const QString database = file.isEmpty() ? db::maskedDsn(info.dsn) : file;
    if (conn) {
        if (const QString refusal = serverEncodingRefusal(*conn, database); !refusal.isEmpty()) {
            result.message = databaseFailure(refusal, file, info.dsn);
            return result;
        }
    }
    if (conn && !buildable(*conn, options, database, &result.message)) {
        result.message = databaseFailure(result.message, file);
        return result;
    }
    if (!options.databaseOnly && !folderWritable(options.programFolder, &result.message))
        return result;
    if (const QString warning = ReadableDatabaseWarning(newFile ? QString() : file); !warning.isEmpty())
        result.warnings << warning;
    bool needsRoot = true;
    if (!rootNeedsPassword(conn.get(), &needsRoot, &result.message)) {
        result.message = databaseFailure(result.message, file);
        return result;
    }
    QString rootPassword;
    if (needsRoot) {
        rootPassword = options.rootPassword;
        QString refusal;
        if (rootPassword.isEmpty() && options.askRootPassword)
            rootPassword = options.askRootPassword(&refusal);
        if (CanonicalPassword(rootPassword).isEmpty()) {
            result.message = refusal.isEmpty() ? QStringLiteral("ROOT 的密码不能为空：没有写入任何东西。") : refusal;
            return result;
        }
    }

    // The database first: a build the database refuses (a user without the right to create tables, a
    // full disk) leaves the folder as it was, and a SQLite file made for it is taken away again.
    NewFileUndo undo;
    if (!conn) {
        undo.arm(file);
        info.createSqlite = true;
        QString error;
        if (undo.makeFolder())
            conn = db::Connection::open(info, &error);
        if (!conn) {
            result.message = databaseFailure(
                error.isEmpty() ? QStringLiteral("无法创建文件夹 %1").arg(QFileInfo(file).absolutePath()) : error,
                file);
            return result;
        }
    }
    server::SchemaOptions schema;
    schema.wideMarc = options.wideMarc;
    server::BuildReport report;
    if (!server::BuildDatabase(*conn, schema, &report)) {
        result.message = databaseFailure(conn->lastError(), file, file.isEmpty() ? info.dsn : QString());
        conn.reset();
        undo.run();
        return result;
    }
    undo.disarm();
    result.createdTables = report.createdTables;
    result.heldBack = report.heldBack;
    result.regranted = report.regranted;
    result.warnings << report.warnings;
    if (!ensureRoot(*conn, rootPassword, &result.rootCreated, &result.message)) {
        result.message = databaseFailure(result.message, file);
        return result;
    }
    if (!options.databaseOnly && !folderRoleKept(*conn, stored, info, &result.keptRole)) {
        result.message = databaseFailure(conn->lastError(), file, file.isEmpty() ? info.dsn : QString());
        return result;
    }
    result.folderLeft = options.databaseOnly || !result.keptRole.isEmpty();
    result.ok = result.folderLeft || writeProgramFolder(options, stored, info, &result.message);
    return result;
}
