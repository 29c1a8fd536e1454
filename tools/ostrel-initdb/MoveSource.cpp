#include "MoveSource.h"

#include "platform/db/Connection.h"
#include "platform/db/DsnText.h"
#include "platform/db/SqliteFiles.h"
#include "platform/profile/PrivateProfile.h"
#include "server/DatabaseBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SQLite's lock bytes in the database file (its unix file layer): the pending byte, the reserved byte
// and the range its readers take a share of. Every connection that has the file open in the log's
// mode holds a share of the range for as long as it is open; every other one while it reads or writes.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 2 + 510;
// The byte of the -shm file every connection in the log's mode holds a share of while it has the
// database open.
constexpr off_t kShmOpenByte = 128;

QString sqlName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Whether another open file, of this program or another, holds a lock of the byte range that a write
// lock would meet.
bool lockedElsewhere(int fd, off_t start, off_t length)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

QString inUseText(const QString& file)
{
    return QStringLiteral("数据库文件 %1 正被一个程序打开着（本系统的程序，或 sqlite3 等其他程序）：搬移要在它"
                          "没有被任何程序打开时进行，没有写入任何东西。请先在每台用它的计算机上退出程序，再运行一次。")
        .arg(file);
}

// The log beside the database that SQLite would recover from before it showed the database to anyone,
// "" when there is none. The file as it stands is then not the database: a write-ahead log holding
// pages not yet written back, or a rollback journal left by a writer that died in the middle of a
// transaction (its pages, already written into the file, are undone by SQLite when it next opens it).
// A rollback journal counts as such when it holds a header: one that is empty, or whose header was
// zeroed at the commit (the journal modes TRUNCATE and PERSIST), holds nothing to undo.
QString logToRecover(const QString& file)
{
    const QFileInfo wal(file + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0)
        return wal.filePath();
    const QString journal = file + QStringLiteral("-journal");
    QFile rollback(journal);
    if (!rollback.exists())
        return QString();
    // A journal that cannot be read is taken as holding something: the database is not read past it.
    if (!rollback.open(QIODevice::ReadOnly))
        return journal;
    const QByteArray header = rollback.read(28);
    for (const char byte : header)
        if (byte != 0)
            return journal;
    return QString();
}

} // namespace

MoveSource::~MoveSource()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool MoveSource::open(const QString& fileOrFolder, QString* message)
{
    QString file = QDir::cleanPath(QDir().absoluteFilePath(fileOrFolder));
    if (QFileInfo(file).isDir()) {
        const QString folder = file;
        const PrivateProfile ini(QDir(folder).filePath(QStringLiteral("ostrel.ini")));
        QString section = ini.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER")).trimmed();
        if (section.isEmpty())
            section = QStringLiteral("OSTREL");
        const QString dsn = ini.value(section, QStringLiteral("DSN")).trimmed();
        if (db::Connection::isPostgresDsn(dsn)) {
            *message = QStringLiteral("--move-from 给的程序文件夹 %1 用的已经是 PostgreSQL 数据库（%2），不是嵌入式"
                                      "数据库：没有可搬的，没有写入任何东西。")
                           .arg(folder, db::maskedDsn(dsn));
            return false;
        }
        file = QDir::cleanPath(QDir(folder).absoluteFilePath(dsn.isEmpty() ? QStringLiteral("ostrel.db") : dsn));
    }
    m_file = file;
    if (!QFileInfo(file).isFile()) {
        *message = QStringLiteral("要搬的数据库文件 %1 不存在：没有写入任何东西。").arg(file);
        return false;
    }
    return hold(message) && readShape(message);
}

// Takes the database for this run alone (a write lock of SQLite's lock bytes, which no program gets
// a share of while it is held), after checking that no program has it open, then opens it for reading
// as it stands on the disk.
bool MoveSource::hold(QString* message)
{
    m_lockFd = ::open(m_file.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    const bool writable = m_lockFd >= 0;
    if (!writable)
        m_lockFd = ::open(m_file.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (m_lockFd < 0) {
        *message = QStringLiteral("无法打开数据库文件 %1（%2）：没有写入任何东西。")
                       .arg(m_file, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QString shm = m_file + QStringLiteral("-shm");
    if (QFileInfo::exists(shm)) {
        const int shmFd = ::open(shm.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        const bool open = shmFd >= 0 && lockedElsewhere(shmFd, kShmOpenByte, 1);
        if (shmFd >= 0)
            ::close(shmFd);
        if (open) {
            *message = inUseText(m_file);
            return false;
        }
    }
    if (lockedElsewhere(m_lockFd, kPendingByte, kLockBytes)) {
        *message = inUseText(m_file);
        return false;
    }
    // A file this user may only read cannot be held: it is then only checked, as above.
    if (writable) {
        struct flock take {};
        take.l_type = F_WRLCK;
        take.l_whence = SEEK_SET;
        take.l_start = kPendingByte;
        take.l_len = kLockBytes;
        if (fcntl(m_lockFd, F_OFD_SETLK, &take) != 0) {
            *message = inUseText(m_file);
            return false;
        }
    }
    if (const QString log = logToRecover(m_file); !log.isEmpty()) {
        *message = QStringLiteral("数据库文件旁的日志 %1 里还有没写回数据库文件的内容（程序上次没有正常退出）："
                                  "没有写入任何东西。请先用程序打开这个数据库再正常退出（或对它的程序文件夹运行一次 "
                                  "ostrel-initdb），日志写回后再搬。")
                       .arg(log);
        return false;
    }
    // Read as it stands, no lock taken nor file made beside it: the lock above keeps every writer out.
    QUrl uri = QUrl::fromLocalFile(m_file);
    uri.setQuery(QStringLiteral("mode=ro&immutable=1"));
    const int rc = sqlite3_open_v2(uri.toString(QUrl::FullyEncoded).toUtf8().constData(), &m_db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, db::SqliteFileLayer());
    if (rc != SQLITE_OK) {
        *message = QStringLiteral("无法读取数据库文件 %1（%2）：没有写入任何东西。")
                       .arg(m_file, QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    return true;
}

// The tables, the version of the schema and the MARC storage; refused unless the version is the one
// this tool builds.
bool MoveSource::readShape(QString* message)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT lower(name) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                 "ESCAPE '\\' ORDER BY 1",
            -1, &st, nullptr)
        != SQLITE_OK) {
        *message = QStringLiteral("文件 %1 不是能读的 SQLite 数据库（%2）：没有写入任何东西。")
                       .arg(m_file, QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_finalize(st);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        m_tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        *message = QStringLiteral("文件 %1 不是能读的 SQLite 数据库（%2）：没有写入任何东西。")
                       .arg(m_file, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    if (!m_tables.contains(QLatin1String("lib_worker")) && !m_tables.contains(QLatin1String("sys_schema_version"))) {
        *message = QStringLiteral("文件 %1 不是本系统的数据库（没有本系统的表）：没有写入任何东西。").arg(m_file);
        return false;
    }
    int version = 0; // a database made before it held its version is older than any that does
    if (m_tables.contains(QLatin1String("sys_schema_version"))) {
        sqlite3_prepare_v2(m_db, "SELECT max(version) FROM sys_schema_version", -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    const QString folder = QFileInfo(m_file).absolutePath();
    if (version < server::SchemaVersion()) {
        *message = QStringLiteral("数据库文件 %1 的表结构是旧的版本 %2，这个 ostrel-initdb 建的是版本 %3：请先升级它"
                                  "（OSTREL_HOME=%4 ostrel-initdb，见 docs/embedded-database.md 的“升级”），再搬。"
                                  "没有写入任何东西。")
                       .arg(m_file, QString::number(version), QString::number(server::SchemaVersion()), folder);
        return false;
    }
    if (version > server::SchemaVersion()) {
        *message = QStringLiteral("数据库文件 %1 的表结构是版本 %2，比这个 ostrel-initdb（版本 %3）新：请用新版本程序"
                                  "所带的 ostrel-initdb 来搬。没有写入任何东西。")
                       .arg(m_file, QString::number(version), QString::number(server::SchemaVersion()));
        return false;
    }
    sqlite3_prepare_v2(m_db, "SELECT type FROM pragma_table_info('marc_data') WHERE name = 'marc03'", -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const int open = type.indexOf(u'(');
        m_wideMarc = open > 0 && type.mid(open + 1).chopped(1).toInt() > 2000;
    }
    sqlite3_finalize(st);
    return true;
}

QStringList MoveSource::columns(const QString& table, QString* message) const
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT lower(name) FROM pragma_table_info(?) ORDER BY cid", -1, &st, nullptr)
        != SQLITE_OK) {
        *message = QString::fromUtf8(sqlite3_errmsg(m_db));
        return out;
    }
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (out.isEmpty())
        *message = QStringLiteral("无法读取表 %1 的列").arg(table);
    return out;
}

QStringList MoveSource::keyColumns(const QString& table) const
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            m_db, "SELECT lower(name) FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", -1, &st, nullptr)
        != SQLITE_OK)
        return out;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

MoveSource::Rows::Rows(const MoveSource& source, const QString& table, const QStringList& columns)
    : m_db(source.m_db)
    , m_table(table)
    , m_columns(columns)
    , m_cells(size_t(columns.size()) + 1)
{
    QStringList names;
    for (const QString& c : columns)
        names << sqlName(c);
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(u','), sqlName(table)).toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_st, nullptr) != SQLITE_OK) {
        m_error = QStringLiteral("读取表 %1 失败：%2").arg(table, QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_finalize(m_st);
        m_st = nullptr;
    }
}

MoveSource::Rows::~Rows()
{
    sqlite3_finalize(m_st);
}

bool MoveSource::Rows::next()
{
    if (!m_st)
        return false;
    const int rc = sqlite3_step(m_st);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            m_error = QStringLiteral("读取表 %1 失败：%2").arg(m_table, QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_finalize(m_st);
        m_st = nullptr;
        return false;
    }
    for (int c = 0; c < int(m_columns.size()); ++c) {
        Cell& cell = m_cells[size_t(c)];
        switch (sqlite3_column_type(m_st, c)) {
        case SQLITE_NULL:
            cell = Cell();
            break;
        case SQLITE_BLOB:
            m_error = QStringLiteral("表 %1 的列 %2 有一个二进制值：本系统不存这样的值，服务器上的列也放不下它。")
                          .arg(m_table, m_columns[c]);
            sqlite3_finalize(m_st);
            m_st = nullptr;
            return false;
        default: // a whole number in decimal, a real one as SQLite writes it, text as it is
            cell.data = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
            cell.size = sqlite3_column_bytes(m_st, c);
            if (!cell.data)
                cell.data = "";
        }
    }
    return true;
}
