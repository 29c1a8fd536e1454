#include "shell/OperatorLogin.h"

#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "core/SysParams.h"

#include <QSysInfo>

#include <exception>

namespace {

// A grant row of this name stands for every workstation.
const QString kAllWorkstations = QStringLiteral("A");

LoginCheckResult refuse(const QString& message, LoginField focus)
{
    ShowMessage(message);
    return LoginCheckResult { -1, focus };
}

// The location of the first registered workstation whose name is this computer's, without regard
// to letter case; false when there is none.
bool findWorkstation(const ResultShape& rows, const QString& computerName, QString* location)
{
    const QString wanted = computerName.toUpper();
    for (int i = 0; i < rows.recordCount(); ++i) {
        if (rows.text(0, i).toUpper() == wanted) {
            *location = rows.text(1, i);
            return true;
        }
    }
    return false;
}

LoginCheckResult checkOperator(const QString& typedId, const QString& typedPassword, OperatorSessionData& session)
{
    const QString id = OperatorIdOf(typedId);
    ResultShape worker;
    if (SelectOrReport(
            QStringLiteral("SELECT password, wkr_flag, code2,wkr_email, wkr_tele FROM LIB_WORKER WHERE wkr_no=")
                + QuoteSqlText(id),
            worker)
        < 0)
        return {};
    if (worker.recordCount() == 0)
        return refuse(QStringLiteral("ECM500"), LoginField::OperatorId);
    if (worker.text(1, 0) == QLatin1String("0"))
        return refuse(QStringLiteral("ECM501"), LoginField::OperatorId);
    if (IsDamagedPasswordHash(worker.text(0, 0)))
        return refuse(DamagedPasswordHashMessage(id), LoginField::Password);
    if (!IsPasswordHash(worker.text(0, 0))) {
        const short accepted = PlainPasswordsAccepted();
        if (accepted < 0)
            return {};
        if (accepted == 0)
            return refuse(PlainPasswordRefusedMessage(id), LoginField::Password);
    }
    if (!PasswordMatches(typedPassword, worker.text(0, 0)))
        return refuse(QStringLiteral("ECM502"), LoginField::Password);

    session.email = worker.text(3, 0);
    session.tele = worker.text(4, 0);
    session.operatorId = id;
    session.password = worker.text(0, 0);
    session.code2 = worker.text(2, 0) == QLatin1String("1");

    // The registered workstations the operator is granted: each by its own row, or every one by a row
    // "A", as the operator editor keeps it from other clients.
    ResultShape workstations;
    if (SelectOrReport(
            QStringLiteral(" SELECT loca_comp_lst.comp_name, loca_comp_lst.location FROM USER_COMP_LST,LOCA_COMP_LST ")
                + QStringLiteral(" WHERE user_comp_lst.wkr_no=") + QuoteSqlText(id)
                + QStringLiteral(" AND (user_comp_lst.comp_name=loca_comp_lst.comp_name OR user_comp_lst.comp_name=")
                + QuoteSqlText(kAllWorkstations) + QStringLiteral(")"),
            workstations)
        < 0)
        return {};
    session.computerName = GetComputerNameText();
    QString location;
    const bool registered = findWorkstation(workstations, session.computerName, &location);
    if (!registered && id != kRootOperator)
        return refuse(QStringLiteral("ECM503"), LoginField::OperatorId);
    session.workLocation = location;

    if (SelectOrReport(QStringLiteral("SELECT user_auth_lst.modu_code") + QStringLiteral(" FROM user_auth_lst")
                + QStringLiteral(" WHERE user_auth_lst.wkr_no = ") + QuoteSqlText(id),
            session.rights)
        < 0)
        return {};
    if (SelectOrReport(QStringLiteral("SELECT location FROM user_location WHERE wkr_no = ") + QuoteSqlText(id),
            session.userLocations)
        < 0)
        return {};
    return LoginCheckResult { 0, LoginField::None };
}

} // namespace

OperatorSessionData CurrentOperatorSession()
{
    return OperatorSessionData { gOperator, gOperatorPwd, gOperatorEmail, gOperatorTele, gWorkerCode2, gComputerName,
        gWorkLocation, gRights, gUserLocations };
}

void MakeSessionCurrent(const OperatorSessionData& session)
{
    gOperator = session.operatorId;
    gOperatorPwd = session.password;
    gOperatorEmail = session.email;
    gOperatorTele = session.tele;
    gWorkerCode2 = session.code2;
    gComputerName = session.computerName;
    gWorkLocation = session.workLocation;
    gRights = session.rights;
    gUserLocations = session.userLocations;
}

QString GetComputerNameText()
{
    return QSysInfo::machineHostName();
}

QString OperatorIdOf(const QString& typedId)
{
    return typedId.trimmed().toUpper();
}

QString DamagedPasswordHashMessage(const QString& operatorId)
{
    return QStringLiteral("E用户“%1”在数据库中存的口令已损坏（不是本程序写的口令散列值），不能登录。"
                          "请有“操作员管理”权限的用户在“用户管理”中为该用户重设口令。")
        .arg(operatorId);
}

QString PlainPasswordRefusedMessage(const QString& operatorId)
{
    return QStringLiteral("E用户“%1”在数据库中存的是明文口令，而本库没有设置接受明文口令，不能登录。"
                          "请有“操作员管理”权限的用户在“用户管理”中为该用户重设口令。")
        .arg(operatorId);
}

short PlainPasswordsAccepted()
{
    if (!ServerTakesBatches())
        return 1; // the embedded database has no role that writes the operators but not the rest
    // The database's own setting, which only the server's administrator may make (the server stores a
    // setting of a name it does not know only for a superuser): a workstation's role may set the name in
    // its own session (SET), which does not count here, never for the database.
    ResultShape set;
    if (SelectOrReport(
            QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_db_role_setting s, pg_catalog.pg_database d,"
                           " pg_catalog.unnest(s.setconfig) c WHERE d.datname = pg_catalog.current_database()"
                           " AND s.setdatabase = d.oid AND s.setrole = 0 AND c = ")
                + QuoteSqlText(QStringLiteral("ostrel.plain_passwords=accept")),
            set)
        < 0)
        return -1;
    return set.text(0, 0).toInt() > 0 ? 1 : 0;
}

bool PasswordMatches(const QString& typed, const QString& stored)
{
    if (IsPasswordHash(stored))
        return VerifyPassword(typed, stored);
    return typed.toUpper() == stored.toUpper();
}

LoginCheckResult CheckOperatorLogin(const QString& typedId, const QString& typedPassword, OperatorSessionData& session)
{
    try {
        return checkOperator(typedId, typedPassword, session);
    } catch (const std::exception& e) {
        ReportRuntimeError(RuntimeErr::Internal, QString::fromLocal8Bit(e.what()), QStringLiteral("CheckLogin"));
        return {};
    }
}

bool SessionHoldsRight(const OperatorSessionData& session, const QString& code)
{
    return HoldsRight(session.operatorId, session.rights, code);
}

PasswordWrite WriteOperatorPassword(const QString& operatorId, const QString& verified, const QString& hash)
{
    const QString row = QStringLiteral("wkr_no=") + QuoteSqlText(operatorId);
    const auto end = [](PasswordWrite result) {
        LIB_DB_Rollback();
        return result;
    };
    if (LIB_DB_BeginTrans() < 0)
        return PasswordWrite::Failed;
    const int found = LockRowsForCheck(QStringLiteral("lib_worker"), row);
    if (found < 0)
        return end(PasswordWrite::Failed);
    if (found == 0)
        return end(PasswordWrite::Gone);
    ResultShape stored;
    if (LIB_DB_Select(QStringLiteral("SELECT password, wkr_flag FROM lib_worker WHERE ") + row, stored) < 0)
        return end(PasswordWrite::Failed);
    // Read as the check reads it, so that the same stored value compares equal.
    if (stored.recordCount() == 0)
        return end(PasswordWrite::Gone);
    if (stored.text(0, 0) != verified || stored.text(1, 0) == QLatin1String("0"))
        return end(PasswordWrite::Changed);
    // The layer masks the hash in the statement it keeps for the log.
    const QString sql
        = QStringLiteral(" UPDATE lib_worker SET password=") + QuoteSqlText(hash) + QStringLiteral(" WHERE ") + row;
    if (LIB_DB_Execute(sql, 0) < 0)
        return end(PasswordWrite::Failed);
    return LIB_DB_CommitTrans() < 0 ? end(PasswordWrite::Failed) : PasswordWrite::Written;
}

void ShowPasswordWriteRefusal(const QString& operatorId, PasswordWrite written)
{
    const QString what = QStringLiteral("用户“%1”").arg(operatorId);
    ShowMessage(written == PasswordWrite::Gone ? DeletedElsewhereMessage(what) : ChangedElsewhereMessage(what));
}

bool UpgradePlainPassword(OperatorSessionData& session, const QString& typedPassword)
{
    if (IsPasswordHash(session.password))
        return true;
    const QString hash = HashPassword(typedPassword);
    const PasswordWrite written = WriteOperatorPassword(session.operatorId, session.password, hash);
    if (written == PasswordWrite::Written) {
        session.password = hash;
        return true;
    }
    const QString failure = written == PasswordWrite::Failed ? gErrDesc : QStringLiteral("已被其他工作站删除或修改");
    LIB_WriteLogFile(QStringLiteral("用户登录"),
        QStringLiteral("用户%1的口令未能改存为散列值：%2").arg(session.operatorId, failure));
    // A plain password serves one login, the one that replaces it: the login it could not replace is refused.
    if (written == PasswordWrite::Failed)
        ShowDbError();
    else
        ShowPasswordWriteRefusal(session.operatorId, written);
    ClearErrorRecord();
    return false;
}
