/*
 * Moves a reader to a new certificate id, first in the reader row and then in the rows that refer
 * to it. It stops at the first failing statement and undoes nothing itself, so the caller must
 * roll back when it returns false.
 */
#include "server/ReaderProcedures.h"

#include "platform/db/Procedures.h"

#include <QStringList>

namespace server {

namespace {

bool changeReaderKey(db::ProcContext& ctx)
{
    if (ctx.isNull(1) || ctx.text(1).isEmpty())
        return ctx.fail(1407, QStringLiteral("cannot update (\"READER\".\"CERT_ID\") to NULL"));
    const QString oldId = ctx.text(0);
    const QString newId = ctx.text(1);
    qint64 changed = 0;
    if (!ctx.db().exec(QStringLiteral("UPDATE reader SET cert_id = ? WHERE cert_id = ?"), { newId, oldId }, &changed))
        return false;
    if (changed == 0)
        return ctx.fail(20001, QStringLiteral("读者证件号%1不存在").arg(oldId));
    // Every row that holds the reader's key moves with it: loans, items lent or reserved, fines.
    static const QStringList holders { QStringLiteral("UPDATE exceed_fine_lst SET cert_id = ? WHERE cert_id = ?"),
        QStringLiteral("UPDATE lend_lst SET cert_id = ? WHERE cert_id = ?"),
        QStringLiteral("UPDATE item SET cert_id = ? WHERE cert_id = ?"),
        QStringLiteral("UPDATE item SET preg_cert_id = ? WHERE preg_cert_id = ?") };
    // Each statement takes the new id first, then the old one. The two item columns are changed
    // separately, because an item lent to one reader may be reserved by another.
    for (const QString& sql : holders)
        if (!ctx.db().exec(sql, { newId, oldId }))
            return false;
    return true;
}

} // namespace

void RegisterReaderProcedures()
{
    db::ProcedureRegistry::instance().add(QStringLiteral("LT_UPD_reader_key_only"), 2, changeReaderKey);
}

} // namespace server
