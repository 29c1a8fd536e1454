#include "operators/OperatorRecord.h"

#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "shell/OperatorLogin.h"

#include <functional>

namespace {

constexpr int kWorkstationNameWidth = 16;

QString listOf(const QStringList& values)
{
    QStringList quoted;
    for (const QString& value : values)
        quoted << QuoteSqlText(value);
    return quoted.join(u',');
}

// The call that writes the operator record. The password goes as its hash, or as NULL to keep the
// stored one; the plain password never enters a statement.
QString workerCall(const OperatorEntry& entry, const QString& id, const QString& passwordValue)
{
    return QStringLiteral("XT_lib_worker ")
        + QStringList { QuoteSqlText(id), passwordValue,
              listOf({ entry.idCard, entry.name, entry.male ? QStringLiteral("M") : QStringLiteral("F"), entry.dept,
                  entry.title, entry.duty, entry.address, entry.tele, entry.post, entry.email, entry.code1,
                  entry.privileged ? QStringLiteral("1") : QStringLiteral("0"),
                  entry.valid ? QStringLiteral("1") : QStringLiteral("0"), entry.remark }),
              QStringLiteral("'0001'") }
              .join(u',');
}

short run(const QString& sql)
{
    gSql = sql;
    return LIB_DB_Execute(sql, 0);
}

short call(const QString& text)
{
    gSql = text;
    return LIB_DB_CallProc(text, 0);
}

// Replaces the operator's rows of one grant table by the rows given.
short writeGrants(
    const QString& table, const QString& id, const QStringList& rows, const std::function<short(const QString&)>& write)
{
    if (run(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE wkr_no = ") + QuoteSqlText(id)) < 0)
        return -1;
    for (const QString& row : rows) {
        if (write(row) < 0)
            return -1;
    }
    return 0;
}

// Inside the save's check: every location and workstation granted is still stored, and stays until
// the commit. The table lock is the one a location delete takes before it deletes the grants of the
// location and of its workstations, and a workstation delete locks its row first: either that delete
// waits and then takes this operator's grant with the others, or this save waits and then finds the
// row gone. It follows the operator's own row, as no location or workstation write locks that.
short requireGrantedRowsStored(const OperatorEntry& entry, WriteRefusal& refusal)
{
    struct Granted
    {
        QStringList keys;
        QString table;
        QString column;
        QString what;
    };
    const Granted granted[] = {
        { entry.locations.written(), QStringLiteral("location_lst"), QStringLiteral("location"),
            QStringLiteral("馆藏地“%1”") },
        { entry.workstations.written(), QStringLiteral("loca_comp_lst"), QStringLiteral("comp_name"),
            QStringLiteral("计算机“%1”") },
    };
    if (granted[0].keys.isEmpty() && granted[1].keys.isEmpty())
        return 0;
    if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
        return -1;
    for (const Granted& kind : granted) {
        for (const QString& key : kind.keys) {
            if (RequireRowStored(
                    kind.table, kind.column + QLatin1Char('=') + QuoteSqlText(key), kind.what.arg(key), refusal)
                < 0)
                return -1;
            if (refusal)
                return 0;
        }
    }
    return 0;
}

OperatorSaveResult refuse(const QString& message)
{
    ShowMessage(message);
    return OperatorSaveResult::Refused;
}

} // namespace

QString BusinessTypeCaption(int index)
{
    static const QStringList captions { QStringLiteral("采访"), QStringLiteral("编目"), QStringLiteral("典藏"),
        QStringLiteral("流通"), QStringLiteral("期刊") };
    return captions.value(index);
}

QString EncodeBusinessTypes(const BusinessTypes& types)
{
    QString code;
    for (int i = 0; i < int(types.types.size()); ++i) {
        if (types.types[i])
            code += QChar(u'1' + i);
    }
    if (types.systemOperator)
        code += u'6';
    return code.isEmpty() ? QStringLiteral(" ") : code;
}

BusinessTypes DecodeBusinessTypes(const QString& code1)
{
    BusinessTypes types;
    for (const QChar ch : code1) {
        if (ch >= u'1' && ch <= u'5')
            types.types[ch.unicode() - u'1'] = true;
        else if (ch == u'6')
            types.systemOperator = true;
    }
    return types;
}

QString BusinessTypeNames(const BusinessTypes& types)
{
    QStringList names;
    for (int i = 0; i < int(types.types.size()); ++i) {
        if (types.types[i])
            names << BusinessTypeCaption(i);
    }
    return names.join(u',');
}

int RightSheetOf(const QString& moduCode)
{
    if (moduCode.isEmpty() || moduCode[0] < u'1' || moduCode[0] > u'7')
        return -1;
    return moduCode[0].unicode() - u'1';
}

QString WorkstationEntryText(const QString& compName, const QString& locationName)
{
    return compName.leftJustified(kWorkstationNameWidth, u' ') + QStringLiteral("   ") + locationName;
}

AccessLocks LocksAfterLoad(bool systemOperator, bool root, bool allWorkstations, bool allLocations)
{
    const bool all = systemOperator || root;
    return AccessLocks { all, all || allWorkstations, all || allLocations };
}

AccessLocks LocksOfSystemOperatorBox(bool ticked)
{
    return AccessLocks { ticked, ticked, ticked };
}

OperatorSaveResult SaveOperator(const OperatorEntry& entry)
{
    const bool modify = entry.mode == OperatorMode::Modify;
    const QString typedId = OperatorIdOf(entry.id);
    if (typedId.isEmpty())
        return refuse(QStringLiteral("E工号不能为空！"));
    const QString password = CanonicalPassword(entry.password);
    if (password != CanonicalPassword(entry.confirmation))
        return refuse(QStringLiteral("E两次输入密码不相同！"));
    if (entry.name.isEmpty())
        return refuse(QStringLiteral("E姓名不能为空！"));
    // New and Copy create an operator: never ROOT.
    if (!modify && typedId == kRootOperator)
        return refuse(QStringLiteral("E工号不能为ROOT！"));

    // A Modify writes the row it read, by its id as stored (another client may have stored it in
    // lower case); New and Copy the id typed.
    const QString id = modify ? entry.storedId : typedId;
    const QString quotedId = QuoteSqlText(id);
    bool vanished = false;
    const QString row = QStringLiteral("wkr_no = ") + quotedId;
    bool grantGone = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        short status = 0;
        if (!modify) {
            status = RequireNoRow(QStringLiteral("lib_worker"), row, RefuseWith(QStringLiteral("EXT103")), refusal);
        } else {
            status = RequireRowStored(QStringLiteral("lib_worker"), row, QStringLiteral("用户“%1”").arg(id), refusal);
            vanished = bool(refusal);
        }
        if (status < 0 || refusal)
            return status;
        status = requireGrantedRowsStored(entry, refusal);
        grantGone = bool(refusal);
        return status;
    };
    const bool keepPassword = modify && password.isEmpty();
    const QString passwordValue = keepPassword ? QStringLiteral("NULL") : QuoteSqlText(HashPassword(password));
    const auto writes = [&] {
        return LIB_DB_Batch([&]() -> short {
            const QString worker = workerCall(entry, id, passwordValue);
            gSql = MaskSecrets(worker);
            if (LIB_DB_CallProc(worker, 0) < 0)
                return -1;
            if (writeGrants(QStringLiteral("user_auth_lst"), id, entry.rights.written(),
                    [&](const QString& code) {
                        return run(QStringLiteral("INSERT INTO user_auth_lst (modu_code,wkr_no) VALUES( ")
                            + QuoteSqlText(code) + QStringLiteral(",") + quotedId + QStringLiteral(")"));
                    })
                < 0)
                return -1;
            if (writeGrants(QStringLiteral("user_comp_lst"), id, entry.workstations.written(),
                    [&](const QString& name) {
                        return call(
                            QStringLiteral("XT_user_comp_lst ") + QuoteSqlText(name) + QStringLiteral(",") + quotedId);
                    })
                < 0)
                return -1;
            return writeGrants(
                QStringLiteral("user_location"), id, entry.locations.written(), [&](const QString& code) {
                    return call(
                        QStringLiteral("XT_user_location ") + QuoteSqlText(code) + QStringLiteral(",") + quotedId);
                });
        });
    };
    switch (WriteChecked(check, writes)) {
    case GuardedWrite::Written:
        return OperatorSaveResult::Saved;
    case GuardedWrite::Refused:
        if (vanished)
            return OperatorSaveResult::Vanished;
        return grantGone ? OperatorSaveResult::GrantGone : OperatorSaveResult::Refused;
    case GuardedWrite::Failed:
        return OperatorSaveResult::Failed;
    case GuardedWrite::FailedClose:
        break;
    }
    return OperatorSaveResult::FailedClose;
}
