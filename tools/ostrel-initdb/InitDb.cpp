#include "InitDb.h"

#include "core/FileHelpers.h"
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "platform/db/Connection.h"
#include "server/DatabaseBuilder.h"
#include "server/ServerSetup.h"

#include <QDir>

namespace {

// ROOT exists with a password afterwards; true when this call gave it one.
bool ensureRoot(db::Connection& conn, const InitDbOptions& options, bool* created, QString* message)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'ROOT'"), rs)) {
        *message = conn.lastError();
        return false;
    }
    const bool exists = !rs.rows.isEmpty();
    if (exists && !rs.rows[0][0].toString().trimmed().isEmpty())
        return true;
    QString rootPassword = options.rootPassword;
    if (rootPassword.isEmpty() && options.askRootPassword)
        rootPassword = options.askRootPassword();
    if (CanonicalPassword(rootPassword).isEmpty()) {
        *message = QStringLiteral("ROOT 的密码不能为空。");
        return false;
    }
    const QString hash = HashPassword(rootPassword);
    const bool ok = exists
        ? conn.exec(QStringLiteral("UPDATE lib_worker SET password = ? WHERE wkr_no = 'ROOT'"), {hash})
        : conn.exec(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, code2, wkr_flag) "
                                   "VALUES ('ROOT', ?, ?, '6', '1', '1')"),
                    {hash, QStringLiteral("系统管理员")});
    if (!ok) {
        *message = conn.lastError();
        return false;
    }
    *created = true;
    return true;
}

} // namespace

InitDbResult InitializeDatabase(const InitDbOptions& options)
{
    InitDbResult result;
    server::InstallServer();
    const QStringList folders = BuildProgramPaths(options.programFolder);
    for (const QString& f : folders) {
        if (!QDir().mkpath(f)) {
            result.message = QStringLiteral("无法创建文件夹 %1").arg(f);
            return result;
        }
    }

    db::ConnectInfo info;
    info.dsn = options.dsn;
    info.user = options.user;
    info.password = options.dbPassword;
    info.baseFolder = options.programFolder;
    info.createSqlite = true;
    QString error;
    auto conn = db::Connection::open(info, &error);
    if (!conn) {
        result.message = error;
        return result;
    }
    server::SchemaOptions schema;
    schema.wideMarc = options.wideMarc;
    if (!server::BuildDatabase(*conn, schema, &result.createdTables)) {
        result.message = conn->lastError();
        return result;
    }
    if (!ensureRoot(*conn, options, &result.rootCreated, &result.message))
        return result;
    if (!WriteConfigFile(options.programFolder, options.section, options.dsn, options.user, options.dbPassword)) {
        result.message = QStringLiteral("无法写入 ostrel.ini");
        return result;
    }
    result.ok = true;
    return result;
}
