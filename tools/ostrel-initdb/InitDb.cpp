#include "InitDb.h"

#include "core/FileHelpers.h"
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "platform/db/Connection.h"
#include "platform/profile/PrivateProfile.h"
#include "server/DatabaseBuilder.h"
#include "server/ServerSetup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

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

// The database password ostrel.ini already holds for the section, "" when it holds none.
QString storedDbPassword(const QString& programFolder, const QString& section)
{
    const PrivateProfile ini(QDir(programFolder).filePath(QStringLiteral("ostrel.ini")));
    return UnscramblePassword(ini.value(section, QStringLiteral("PWD"), QString(), -1));
}

// Copies the program's own files (the field help of the loan-rule editor ...) into the program
// folder where they are missing; a file the administrator has changed stays as it is.
bool installProgramFiles(const QString& programFolder, QString* message)
{
    const QDir base(QStringLiteral(":/programfiles"));
    QDirIterator files(base.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = QDir(programFolder).filePath(base.relativeFilePath(source));
        if (QFileInfo::exists(target))
            continue;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target)
            || !QFile::setPermissions(target,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
            *message = QStringLiteral("无法写入 %1").arg(target);
            return false;
        }
    }
    return true;
}

} // namespace

QString DsnWithoutPassword(const QString& dsn, QString* password)
{
    password->clear();
    if (!db::Connection::isPostgresDsn(dsn))
        return dsn;
    QUrl url(dsn.trimmed());
    if (!url.isValid())
        return dsn;
    bool changed = false;
    if (!url.password().isEmpty()) {
        *password = url.password();
        url.setPassword(QString());
        changed = true;
    }
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        const QString inQuery = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        if (password->isEmpty())
            *password = inQuery;
        query.removeAllQueryItems(QStringLiteral("password"));
        url.setQuery(query);
        changed = true;
    }
    return changed ? url.toString(QUrl::FullyEncoded) : dsn;
}

InitDbResult InitializeDatabase(const InitDbOptions& options)
{
    InitDbResult result;
    // A password in the DSN would be printed and stored in the clear: it goes to PWD, scrambled.
    QString dsnPassword;
    result.dsn = DsnWithoutPassword(options.dsn, &dsnPassword);
    QString dbPassword = options.dbPassword;
    if (dbPassword.isEmpty())
        dbPassword = dsnPassword;
    if (dbPassword.isEmpty())
        dbPassword = storedDbPassword(options.programFolder, options.section);
    server::InstallServer();
    const QStringList folders = BuildProgramPaths(options.programFolder);
    for (const QString& f : folders) {
        if (!QDir().mkpath(f)) {
            result.message = QStringLiteral("无法创建文件夹 %1").arg(f);
            return result;
        }
    }
    if (!installProgramFiles(options.programFolder, &result.message))
        return result;

    db::ConnectInfo info;
    info.dsn = result.dsn;
    info.user = options.user;
    info.password = dbPassword;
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
    if (!WriteConfigFile(options.programFolder, options.section, result.dsn, options.user, dbPassword)) {
        result.message = QStringLiteral("无法写入 ostrel.ini");
        return result;
    }
    result.ok = true;
    return result;
}
