/*
 * Creates a PostgreSQL role for the life of an object and drops it again, each over a short-lived
 * connection of its own to the test server. Failures do not throw; the constructor and the
 * granting leave their text in error().
 */
#include "support/ServerRole.h"

#include "server/WorkstationRights.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>

namespace {

std::unique_ptr<db::Connection> adminConnection(QString* error)
{
    db::ConnectInfo admin;
    admin.dsn = TestPostgresUri();
    return db::Connection::open(admin, error);
}

} // namespace

// The random 64-bit suffix in hexadecimal keeps roles of parallel runs apart.
ServerRole::ServerRole(const char* prefix, const char* attributes)
    : m_name(QLatin1String(prefix) + QString::number(QRandomGenerator::global()->generate64(), 16))
{
    auto conn = adminConnection(&m_error);
    if (conn && !conn->exec(QStringLiteral("CREATE ROLE %1 %2").arg(m_name, QLatin1String(attributes))))
        m_error = conn->lastError();
}

ServerRole::~ServerRole()
{
    QString error;
    if (auto conn = adminConnection(&error))
        conn->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
}

bool ServerRole::grantWorkstationRights(db::Connection& owner)
{
    if (GrantRetryingConcurrentUpdates(owner, [&] { return server::GrantWorkstationRights(owner, m_name); }))
        return true;
    m_error = owner.lastError();
    return false;
}
