/*
 * Runs SQL text and procedure blocks over one owned Connection and carries output values back by
 * name through the parameter set. A session refers to its database weakly: whoever holds the
 * shared pointer decides how long it lives, and the session's transaction calls reach the database
 * attached last, while it lives.
 */
#include "platform/db/OraObjects.h"

#include "platform/db/Procedures.h"

void OraParameters::Add(const QString& name, const QVariant& value, int ioType, int serverType)
{
    // Names are folded to upper case here and in every lookup, so "id" and "ID" are one parameter;
    // adding it again replaces value, direction and type.
    m_params.insert(name.toUpper(), Param { value, ioType, serverType });
}

void OraParameters::Remove(const QString& name)
{
    m_params.remove(name.toUpper());
}

bool OraParameters::Contains(const QString& name) const
{
    return m_params.contains(name.toUpper());
}

QVariant OraParameters::Value(const QString& name) const
{
    return m_params.value(name.toUpper()).value;
}

void OraParameters::SetValue(const QString& name, const QVariant& value)
{
    auto it = m_params.find(name.toUpper());
    // An unknown name is ignored, not added; a known one keeps its direction and type.
    if (it != m_params.end())
        it->value = value;
}

OraDynaset::OraDynaset(db::RowSet rows)
    : m_rows(std::move(rows))
{
}

QVariant OraDynaset::FieldValue(int i) const
{
    // MoveNext does not stop at the last row, so the position can lie past the end; after Close
    // both counts are 0 and every field reads as null.
    if (m_pos < 0 || m_pos >= RecordCount() || i < 0 || i >= FieldCount())
        return QVariant();
    return m_rows.rows[m_pos][i];
}

void OraDynaset::Close()
{
    m_rows = db::RowSet();
    m_pos = 0;
}

OraDatabase::OraDatabase(std::unique_ptr<db::Connection> connection)
    : m_conn(std::move(connection))
{
}

bool OraDatabase::ExecuteSQL(const QString& sql, qint64* rowsAffected)
{
    return DbExecuteSQL(sql, rowsAffected);
}

bool OraDatabase::DbExecuteSQL(const QString& sql, qint64* rowsAffected)
{
    m_conn->clearError();
    if (!db::isProcedureBlock(sql))
        return m_conn->exec(sql, {}, rowsAffected);

    QString error;
    const auto call = db::parseProcedureBlock(sql, *m_conn, &error);
    if (!call) {
        m_conn->setLastError(error);
        return false;
    }
    // Outputs are checked before the call runs: "Begin P(:R); end;" with no parameter R fails with
    // 1008 before the procedure can change anything.
    for (const auto& arg : call->args) {
        if (arg.isOut() && !m_params.Contains(arg.outParam)) {
            m_conn->raise(1008, QStringLiteral("not all variables bound"));
            return false;
        }
    }
    QMap<QString, QVariant> out;
    if (!db::runProcedure(*m_conn, *call, &out))
        return false;
    for (auto it = out.cbegin(); it != out.cend(); ++it)
        m_params.SetValue(it.key(), it.value());
    if (rowsAffected)
        *rowsAffected = 1;
    return true;
}

bool OraDatabase::CallProcedure(const db::ProcCallText& call)
{
    m_conn->clearError();
    return db::runProcedure(*m_conn, call, nullptr);
}

bool OraDatabase::CallProcedureRows(const QString& name, const QVector<QVariantList>& rows)
{
    m_conn->clearError();
    return db::runProcedureRows(*m_conn, name, rows);
}

void OraDatabase::Close()
{
    if (!m_conn->isConnected())
        return;
    // The backend must be read before the reset destroys the connection; the replacement then
    // keeps m_conn non-null for the methods that dereference it unchecked.
    const db::Backend backend = m_conn->backend();
    m_conn.reset();
    m_conn = db::Connection::notConnected(backend);
}

std::unique_ptr<OraDynaset> OraDatabase::CreateDynaset(const QString& sql, int)
{
    db::RowSet rs;
    if (!m_conn->query(sql, rs))
        return nullptr;
    return std::make_unique<OraDynaset>(std::move(rs));
}

std::shared_ptr<OraDatabase> OraSession::OpenDatabase(
    const QString& databaseName, const QString& connect, int, const QString& baseFolder, QString* error)
{
    db::ConnectInfo info;
    info.dsn = databaseName;
    // Only the first slash separates: "u/a/b" gives user "u" and password "a/b", and text without
    // a slash is all user.
    const qsizetype slash = connect.indexOf(u'/');
    info.user = slash < 0 ? connect : connect.left(slash);
    info.password = slash < 0 ? QString() : connect.mid(slash + 1);
    info.baseFolder = baseFolder;
    auto conn = db::Connection::open(info, error);
    if (!conn)
        return nullptr;
    return AttachDatabase(std::move(conn));
}

std::shared_ptr<OraDatabase> OraSession::AttachDatabase(std::unique_ptr<db::Connection> connection)
{
    auto database = std::make_shared<OraDatabase>(std::move(connection));
    // Attaching another database redirects the session; the earlier one stays usable for those who
    // still hold it.
    m_database = database;
    return database;
}

void OraSession::BeginTrans()
{
    if (auto d = m_database.lock())
        d->connection().begin();
}

bool OraSession::CommitTrans()
{
    if (auto d = m_database.lock())
        return d->connection().commit();
    // With no live database there is nothing to commit, which counts as success.
    return true;
}

void OraSession::Rollback()
{
    if (auto d = m_database.lock())
        d->connection().rollback();
}

QString OraSession::LastError() const
{
    if (auto d = m_database.lock())
        return d->connection().lastError();
    return QString();
}
