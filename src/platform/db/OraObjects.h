#pragma once

#include "platform/db/Connection.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

namespace db {
struct ProcCallText;
}

// The session, database and dynaset objects the program's database procedures are written
// against: a small object model over one Connection, with statements, stored-procedure blocks,
// bound output parameters and the server's last error text.

// Direction and server type of a bound parameter.
namespace OraParam {
constexpr int Input = 1;
constexpr int Output = 2;
constexpr int ServerVarchar = 1;
constexpr int ServerNumber = 2;
} // namespace OraParam

class OraParameters
{
public:
    void Add(const QString& name, const QVariant& value, int ioType, int serverType);
    void Remove(const QString& name);
    bool Contains(const QString& name) const;
    QVariant Value(const QString& name) const;
    void SetValue(const QString& name, const QVariant& value);

private:
    struct Param
    {
        QVariant value;
        int ioType = OraParam::Input;
        int serverType = OraParam::ServerVarchar;
    };
    QMap<QString, Param> m_params; // by upper-case name
};

// A whole answer with a current row. Field access is by position, as the probes and the
// row reader use it.
class OraDynaset
{
public:
    explicit OraDynaset(db::RowSet rows);

    int RecordCount() const { return int(m_rows.rows.size()); }
    int FieldCount() const { return int(m_rows.columns.size()); }
    QString FieldName(int i) const { return m_rows.columns.value(i).name; }
    int FieldType(int i) const { return m_rows.columns.value(i).type; }
    int FieldSize(int i) const { return m_rows.columns.value(i).size; }
    // The field's value in the current row; a null QVariant for NULL or past the end.
    QVariant FieldValue(int i) const;

    void MoveFirst() { m_pos = 0; }
    void MoveNext() { ++m_pos; }
    bool Eof() const { return m_pos >= RecordCount(); }
    void Close();

    const db::RowSet& rows() const { return m_rows; }
    db::RowSet takeRows() { return std::move(m_rows); }

private:
    db::RowSet m_rows;
    int m_pos = 0;
};

class OraDatabase
{
public:
    explicit OraDatabase(std::unique_ptr<db::Connection> connection);

    // Runs one statement or one "Begin NAME(args); end;" block; false on failure, with the
    // server's error in LastServerErrText().
    bool ExecuteSQL(const QString& sql, qint64* rowsAffected = nullptr);
    // The same, with the block's :NAME arguments bound to Parameters().
    bool DbExecuteSQL(const QString& sql, qint64* rowsAffected = nullptr);
    // The procedure call such a block makes, its arguments given as values (no :NAME arguments): no
    // text is written or read. False on failure, as ExecuteSQL.
    bool CallProcedure(const db::ProcCallText& call);
    // The procedure called once for each row of arguments, as one unit. False on failure, as ExecuteSQL.
    bool CallProcedureRows(const QString& name, const QVector<QVariantList>& rows);
    // Null on failure.
    std::unique_ptr<OraDynaset> CreateDynaset(const QString& sql, int options = 0);

    OraParameters& Parameters() { return m_params; }
    QString LastServerErrText() const { return m_conn->lastError(); }
    void LastServerErrReset() { m_conn->clearError(); }

    db::Connection& connection() { return *m_conn; }
    // Closes the connection (what a transaction left open is rolled back): from then on the database
    // answers every statement as one that is not connected, for everyone who still holds it.
    void Close();

private:
    std::unique_ptr<db::Connection> m_conn;
    OraParameters m_params;
};

class OraSession
{
public:
    // connect is "user/password" (both may be empty for the embedded database).
    std::shared_ptr<OraDatabase> OpenDatabase(
        const QString& databaseName, const QString& connect, int options, const QString& baseFolder, QString* error);
    // The session's database over a connection made elsewhere (a connection to nothing after a connect
    // that failed).
    std::shared_ptr<OraDatabase> AttachDatabase(std::unique_ptr<db::Connection> connection);
    void BeginTrans();
    // False when the commit failed; the work is then rolled back.
    bool CommitTrans();
    void Rollback();
    QString LastError() const;

private:
    std::weak_ptr<OraDatabase> m_database;
};
