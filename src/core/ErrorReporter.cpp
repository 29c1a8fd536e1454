#include "core/ErrorReporter.h"

#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/ServerFaults.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "platform/db/Connection.h"
#include "platform/db/PgConnection.h"

#include <QDir>
#include <QUrl>

namespace {

struct ConstraintMessage
{
    const char* name;
    const char* message;
};

// Longer names stand before the shorter names they contain, so each reaches its own row.
const ConstraintMessage kUniqueKeys[] = {
    { "INDI_BARCODE_IDX", "E条码号重复!" },
    { "PK_INDI_ACCT", "E财产号重复!" },
    { "PK_CALL_NO_LST", "E索书号重复!" },
    { "PK_ORDER", "E订购号重复!" },
    { "PK_ASORD_CATA_DETL", "E征订号重复!" },
    { "PK_ASORD_CATA", "E征订目录重复!" },
    { "PK_INPUT_BATCH", "E批次号重复!" },
    { "PK_CHECK_ACCT", "E验收批次号重复!" },
    { "PK_READER_CERT", "E读者条码号重复!" },
    { "PK_READER", "E读者证件号重复!" },
};

// "%1" stands for the database file, named where the program has one (the embedded database).
const struct
{
    int code;
    const char* text;
} kFaultTexts[] = {
    { 1017, "数据库拒绝登录：用户名或密码不对。" },
    // The server's access rules refused the connection before any password counted.
    { 28040,
        "数据库服务器的访问规则不让这台计算机以这种方式连接（这个用户名、这个数据库或这种连接方式不在允许之列，"
        "或者这个用户不许登录），与口令无关。原因见下面服务器的说明，请管理员核对服务器的访问规则。" },
    { 12650,
        "数据库服务器的访问规则不让这台计算机以这种方式连接，与口令无关：这次的连接没有加密。服务器若只让 TLS "
        "加密的连接进来，请在 DSN 中写上 sslmode=verify-full（或 sslmode=require）。原因见下面服务器的说明。" },
    { 1237, "数据库文件%1所在的磁盘已满。" },
    { 1114, "写数据库文件%1时磁盘出错。" },
    { 1115, "读数据库文件%1时磁盘出错。" },
    { db::kMissingDatabaseFile,
        "数据库文件%1不存在：它被删除、改名或移到了别处，或者 ostrel.ini 的 DSN 写错了。请把数据库文件放回原处"
        "（或从备份恢复），或运行 ostrel-initdb 改正 DSN。" },
    { 1157, "数据库文件%1打不开（文件或它的文件夹不存在、没有权限，或者不能在它旁边建立 -wal、-shm 文件）。" },
    { 1578, "数据库文件%1已损坏。" },
    { 1122, "这个文件%1不是数据库文件。" },
    { 16000, "数据库文件%1不能写入（文件只读，或者没有写的权限）。" },
    { 1116,
        "数据库文件%1已经不在程序打开它时的位置（被删除、改名或被另一个文件替换）。请退出程序，把数据库文件放回原处"
        "后再启动。" },
    // The shared server did not answer.
    { 12541, "连不上数据库服务器：服务器没有运行，或者网络不通。" },
    { 12545, "连不上数据库服务器：找不到 DSN 中的主机名（检查主机名，或这台计算机的域名解析）。" },
    // The shared server answered, yet no connection came about: the cause is in the words that follow.
    { 12537,
        "数据库服务器有回应，但连接没有建立（例如服务器不接受 TLS 加密连接、证书验证不通过，或它不是 "
        "target_session_attrs 要求的那种服务器），原因见下面的说明。" },
    // The shared server answered, but does not serve this connection.
    { 12514, "数据库服务器上没有这个数据库（检查 DSN 中的数据库名）。" },
    { 18, "数据库服务器的连接已满（服务器的或这个用户的连接数已到上限），请稍后再试，或请管理员调高上限。" },
    { 1033, "数据库服务器正在启动或关闭，请稍后再试。" },
    { 12528, "这个数据库现在不接受新的连接。" },
    { 1031, "数据库用户没有所需的权限。" },
    { 1102, "数据库文件%1正被另一个程序独占使用，等待后仍没有放开。" },
};

// The same faults of a database on the shared server: "%1" stands for the server, "%2" for the database.
const struct
{
    int code;
    const char* text;
} kServerFaultTexts[] = {
    { 16000, "数据库服务器%1上的数据库%2只能读，不能写入（服务器是只读的备用服务器，或者数据库被设为只读）。" },
    { 1237, "数据库服务器%1上的数据库%2所在的磁盘已满。" },
    { 1114, "数据库服务器%1写数据库%2的文件时磁盘出错。" },
    { 1578, "数据库服务器%1上的数据库%2的文件已损坏。" },
};

// The embedded database's file, as the program's DSN names it; empty for the shared server.
QString databaseFile()
{
    if (gDbName.isEmpty() || db::Connection::isPostgresDsn(gDbName))
        return QString();
    // A SQLite "file:" URI names its file in its path, its options behind it.
    const QString path = gDbName.startsWith(QLatin1String("file:")) ? QUrl(gDbName).path() : gDbName;
    return QDir::toNativeSeparators(QDir(gPaths.value(PathIndex::Program)).absoluteFilePath(path));
}

// Whether the program's database is the embedded one, which has no rows locked by others: a wait that
// ran out there is a wait for another program that holds the whole file.
bool embeddedDatabase()
{
    if (gOraDatabase)
        return gOraDatabase->connection().backend() == db::Backend::Sqlite;
    return !gDbName.isEmpty() && !db::Connection::isPostgresDsn(gDbName);
}

QString inUseMessage(const QString& description, bool writing)
{
    const QString file = databaseFile();
    QString text = QStringLiteral("E数据库文件%1正被另一个程序或工作站使用，等待后仍没有放开。")
                       .arg(file.isEmpty() ? QString() : QStringLiteral("“%1”").arg(file));
    if (writing)
        text += QStringLiteral("这次的修改没有保存，已保存的数据不受影响。");
    return text + QStringLiteral("请稍后再试，或关闭正在使用它的程序。\r") + description;
}

const ConstraintMessage kReferencedWords[] = {
    { "ITEM", "E该财产已经被相关记录引用!" },
    { "CALL", "E该索书号已经被相关记录引用!" },
    { "MARC", "E该MARC已经被相关记录引用!" },
    { "READER", "E该读者已经被相关记录引用!" },
};

void log(const QString& caption, const QString& text)
{
    LIB_WriteLogFile(caption, text, 0);
}

bool reportRuntimeError()
{
    const RuntimeError& e = CurrentRuntimeError();
    switch (e.number) {
    case RuntimeErr::FormUnloaded:
        return true;
    case RuntimeErr::InvalidCall:
        ShowMessage(QStringLiteral("ECM204"));
        break;
    case RuntimeErr::Overflow:
        ShowMessage(QStringLiteral("ECM205"));
        break;
    case RuntimeErr::Refused:
        ShowMessage(QStringLiteral("E") + e.description);
        break;
    default:
        // The cause beside the code: "程序运行出错" alone leaves the operator nothing to act on.
        ShowMessage(QStringLiteral("ECM206") + e.description);
        break;
    }
    log(e.source, e.description);
    return false;
}

// A failed select, statement or call. The log gets the failure as it was recorded and the
// statement that failed, also when a reconnect has since overwritten the record.
void reportServerError()
{
    const QString description = gErrDesc;
    const QString source = gErrSource;
    const QString failedSql = gErrSql;
    const QString upper = description.toUpper();
    if (gOraCode == 1)
        ShowMessage(UniqueKeyMessage(upper));
    else if (gOraCode == 54 && embeddedDatabase())
        ShowMessage(inUseMessage(description, gErrKind == ErrKind::Execute));
    else if (gOraCode == 54)
        ShowMessage(QStringLiteral("E该记录已经被锁定!"));
    else if (gOraCode == 2292)
        ShowMessage(ReferencedRecordMessage(upper));
    else if (IsLostConnection(gOraCode))
        ReconnectDialogue();
    else if (db::isStorageError(gOraCode))
        ShowMessage(StorageFaultMessage(gOraCode, description, gErrKind == ErrKind::Execute)); // no reconnect
    else
        ShowMessage(QStringLiteral("ECM012") + description);
    log(source, description);
    log(QStringLiteral("SQL语法:"), failedSql);
}

} // namespace

QString UniqueKeyMessage(const QString& upperDescription)
{
    for (const ConstraintMessage& c : kUniqueKeys) {
        if (upperDescription.contains(QLatin1String(c.name)))
            return QString::fromUtf8(c.message);
    }
    return QStringLiteral("ECM010");
}

QString ReferencedRecordMessage(const QString& upperDescription)
{
    const qsizetype afterRef = upperDescription.indexOf(QLatin1String("_RE"));
    for (const ConstraintMessage& w : kReferencedWords) {
        const qsizetype at = upperDescription.indexOf(QLatin1String(w.name));
        if (at >= 0 && at > afterRef)
            return QString::fromUtf8(w.message);
    }
    return QStringLiteral("ECM011");
}

bool IsLostConnection(int oraCode)
{
    return oraCode == 28 || oraCode == 1041 || oraCode == 3113 || oraCode == 3114;
}

QString StorageFaultMessage(int oraCode, const QString& description, bool writing)
{
    QString text = QStringLiteral("E") + DatabaseFaultText(oraCode);
    if (writing)
        text += QStringLiteral("这次的修改没有保存，已保存的数据不受影响。");
    return text + u'\r' + description;
}

QString DatabaseFaultText(int oraCode)
{
    const bool server = gOraDatabase ? gOraDatabase->connection().backend() == db::Backend::Postgres
                                     : db::Connection::isPostgresDsn(gDbName);
    if (server) {
        if (const QString text = ServerDatabaseFaultText(oraCode, gDbName); !text.isEmpty())
            return text;
    }
    return DatabaseFaultText(oraCode, databaseFile());
}

QString ServerDatabaseFaultText(int oraCode, const QString& serverDsn)
{
    const QUrl uri(db::splitPgUri(serverDsn, false).uri);
    const QString host = uri.host().isEmpty() ? QString() : QStringLiteral(" %1 ").arg(uri.host());
    const QString name = uri.path().mid(1).isEmpty() ? QString() : QStringLiteral("“%1”").arg(uri.path().mid(1));
    for (const auto& f : kServerFaultTexts) {
        if (f.code == oraCode)
            return QString::fromUtf8(f.text).arg(host, name);
    }
    return QString();
}

QString DatabaseFaultText(int oraCode, const QString& file)
{
    for (const auto& f : kFaultTexts) {
        if (f.code != oraCode)
            continue;
        const QString text = QString::fromUtf8(f.text);
        if (!text.contains(QLatin1String("%1")))
            return text;
        return text.arg(file.isEmpty() ? QString() : QStringLiteral("“%1”").arg(QDir::toNativeSeparators(file)));
    }
    return QString();
}

QString FailureCause()
{
    if (IsLostConnection(gOraCode))
        return QStringLiteral("与数据库的连接中断");
    if (gOraCode == 54 && embeddedDatabase())
        return QStringLiteral("数据库文件正被另一个程序或工作站使用");
    if (const QString fault = DatabaseFaultText(gOraCode); !fault.isEmpty())
        return fault;
    return gErrDesc;
}

void ReconnectDialogue()
{
    if (ShowMessage(QStringLiteral("S网络非正常中断，重新连接数据库？")) != PromptAnswer::Ok)
        return;
    // The status of the statement that failed stays as it was: a reconnect does not undo a failure.
    while (true) {
        if (LIB_DB_Connect() >= 0) {
            ShowMessage(QStringLiteral("I数据库连接成功！"));
            return;
        }
        // Why, beside the question: a server that is not running or not reachable, one still starting, a
        // refused logon, a database file gone. The operator decides by it whether trying again can help.
        QString question = QStringLiteral("S数据库连接失败，重新连接数据库？");
        if (const QString fault = DatabaseFaultText(gOraCode); !fault.isEmpty())
            question += u'\r' + fault;
        if (!gErrDesc.isEmpty())
            question += u'\r' + gErrDesc;
        if (ShowMessage(question) != PromptAnswer::Ok)
            return;
    }
}

bool ShowDbError()
{
    RestoreDefaultCursor();
    bool unloaded = false;
    switch (gErrKind) {
    case ErrKind::None:
        unloaded = reportRuntimeError();
        break;
    case ErrKind::Connect: {
        // Why, beside it: the administrator mends the set-up by it (a refused password, a full disk,
        // a file that is no database, a server that does not answer).
        QString text = QStringLiteral("与数据库连接失败，启动失败！");
        if (const QString fault = DatabaseFaultText(gOraCode); !fault.isEmpty())
            text += u'\r' + fault;
        if (!gErrDesc.isEmpty())
            text += u'\r' + gErrDesc;
        ShowMessage(text);
        log(gErrSource, gErrDesc);
        break;
    }
    case ErrKind::Close:
        ShowMessage(QStringLiteral("关闭数据库出错！系统非正常退出！"));
        log(gErrSource, gErrDesc);
        break;
    case ErrKind::Select:
    case ErrKind::Execute:
        reportServerError();
        break;
    default:
        ShowMessage(QStringLiteral("ECM002") + gErrDesc);
        log(gErrSource, gErrDesc);
        break;
    }
    ClearRuntimeError();
    ClearErrorRecord();
    return unloaded;
}

short SelectOrReport(const QString& sql, ResultShape& result)
{
    const short status = LIB_DB_Select(sql, result);
    gResult = status;
    if (status < 0)
        ShowDbError();
    return status;
}

short WriteOrReport(const std::function<short()>& writes)
{
    return WriteChecked({}, writes) == GuardedWrite::Written ? 0 : -1;
}

bool ReportRuntimeError(int number, const QString& description, const QString& source)
{
    SetRuntimeError(number, description, source);
    return ShowDbError();
}
