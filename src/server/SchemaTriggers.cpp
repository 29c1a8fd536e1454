/*
 * Runs the embedded SQL text that suits the connection's database, and finds the names of the
 * triggers by searching both texts.
 */
#include "server/SchemaTriggers.h"

#include "server/EmbeddedSql.h"

#include "platform/db/PgConnection.h"

#include <QRegularExpression>

namespace server {

bool InstallFunctionsAndTriggers(db::Connection& conn)
{
    const auto* pg = dynamic_cast<const db::PgConnection*>(&conn);
    if (!pg)
        return conn.execScript(QString::fromUtf8(kSqliteTriggersSql));
    // Makes a quoted SQL identifier, doubling the quotes inside the name: a"b becomes "a""b".
    const QString schema = u'"' + QString(pg->systemSchema()).replace(u'"', QLatin1String("\"\"")) + u'"';
    return conn.execScript(QString::fromUtf8(kPgFunctionsSql).replace(QLatin1String("@SYSTEM_SCHEMA@"), schema));
}

QStringList SchemaTriggers()
{
    static const QRegularExpression createRx(
        QStringLiteral("CREATE\\s+(?:OR\\s+REPLACE\\s+)?TRIGGER\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList triggers;
    // Both texts are searched whichever database is in use. Names are lowered before the
    // comparison, so a trigger that both define is listed once.
    for (const char* text : { kSqliteTriggersSql, kPgFunctionsSql }) {
        for (auto it = createRx.globalMatch(QString::fromUtf8(text)); it.hasNext();) {
            const QString name = it.next().captured(1).toLower();
            if (!triggers.contains(name))
                triggers << name;
        }
    }
    return triggers;
}

} // namespace server
