/*
 * Gives callers a Connection that refuses work, so code holding one can go on calling it without a
 * null check. The operations overridden here go through one helper that raises error 3114 and
 * reports failure; the backend passed in is kept only to be reported back.
 */
#include "platform/db/Connection.h"

namespace db {
namespace {

// What the program holds after a connect that failed: every statement, script and transaction fails as
// on a connection that is gone.
class NotConnectedConnection : public Connection
{
public:
    explicit NotConnectedConnection(Backend backend)
        : m_backend(backend)
    {
    }
    Backend backend() const override { return m_backend; }
    bool exec(const QString&, const QVariantList&, qint64*) override { return refuse(); }
    bool queryRows(const QString&, RowSink&, const QVariantList&) override { return refuse(); }
    bool queryEach(const QString&, const QVector<QVariantList>&, RowSink&) override { return refuse(); }
    bool insertTextRows(const QString&, const QStringList&, const QVector<QVariantList>&) override { return refuse(); }
    bool execScript(const QString&) override { return refuse(); }
    QStringList tableNames() override
    {
        // The empty list alone would look like a database without tables; the raised error tells
        // the two apart.
        refuse();
        return {};
    }
    bool isBroken() const override { return true; }
    // OraDatabase::Close tests this, which makes a second Close do nothing.
    bool isConnected() const override { return false; }

protected:
    bool execControl(const QString&) override { return refuse(); }

private:
    bool refuse()
    {
        raise(3114, QStringLiteral("not connected to ORACLE"));
        return false;
    }

    Backend m_backend;
};

} // namespace

std::unique_ptr<Connection> Connection::notConnected(Backend backend)
{
    return std::make_unique<NotConnectedConnection>(backend);
}

} // namespace db
