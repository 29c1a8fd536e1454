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
        PGresult* res = sendAndAwait(copySql.toUtf8());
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
        // The rows' keys may wait for another workstation's rows of the same keys.
        PGresult* end = awaitResult();
        const bool ok = end && check(end, copySql);
        if (const char* context = end && !ok ? PQresultErrorField(end, PG_DIAG_CONTEXT) : nullptr)
            m_copyContext = QString::fromUtf8(context);
        PQclear(end);
        if (ok && !sent)
            return check(nullptr, copySql);
        return end ? ok : check(nullptr, copySql);
    });
}

} // namespace db
