#include "platform/db/PgConnection.h"

#include <libpq-fe.h>

// Rows sent in COPY's text form (the move of a database onto the server), and where in them the server
// stopped when it refused them.

namespace db {

bool PgConnection::copyIn(const QString& copySql, const std::function<bool(QByteArray* chunk)>& next)
{
    clearError();
    m_copyContext.clear();
    if (!acceptsText(copySql, {}, false))
        return false;
    if (!settleBatch())
        return false;
    return runWrapped([&] {
        if (!m_deferred.isEmpty() && !sendDeferred())
            return false;
        PGresult* res = PQexec(m_conn, copySql.toUtf8().constData());
        if (PQresultStatus(res) != PGRES_COPY_IN) {
            const bool ok = check(res, copySql);
            PQclear(res);
            if (ok)
                setError(oraText(900, QStringLiteral("not a COPY FROM STDIN statement: %1").arg(copySql)));
            return false;
        }
        PQclear(res);
        QByteArray chunk;
        bool sent = true;
        while (sent && next(&chunk)) {
            if (!chunk.isEmpty())
                sent = PQputCopyData(m_conn, chunk.constData(), int(chunk.size())) == 1;
            chunk.clear();
        }
        // Ends the data even after a failed send, so that the server's answer says why.
        PQputCopyEnd(m_conn, nullptr);
        bool ok = true;
        bool answered = false;
        while (PGresult* end = PQgetResult(m_conn)) {
            answered = true;
            if (ok) {
                ok = check(end, copySql);
                if (const char* context = ok ? nullptr : PQresultErrorField(end, PG_DIAG_CONTEXT))
                    m_copyContext = QString::fromUtf8(context);
            }
            PQclear(end);
        }
        if (ok && (!answered || !sent))
            return check(nullptr, copySql);
        return ok;
    });
}

} // namespace db
