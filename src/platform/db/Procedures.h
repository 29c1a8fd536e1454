#pragma once

#include "platform/db/Connection.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

namespace db {

// One argument of a stored-procedure call: a value, or a bound output parameter (":SVRDATE").
struct ProcArg
{
    QVariant value; // a null QVariant for NULL (and for '', which the server takes as NULL)
    QString outParam; // the parameter's name without the colon, when the argument is one
    bool isOut() const { return !outParam.isEmpty(); }
};

struct ProcCallText
{
    QString name;
    QVector<ProcArg> args;
};

// True for an anonymous block ("Begin ..."), which the layer runs itself.
bool isProcedureBlock(const QString& text);

// Parses "Begin NAME(args); end;" (any letter case, any blanks). Arguments are SQL literals:
// strings, numbers, NULL, :PARAM and unistr('...'); another expression is evaluated by the
// database. On a block it cannot read it returns nothing and puts the server's error in *error.
std::optional<ProcCallText> parseProcedureBlock(const QString& text, Connection& conn, QString* error);

// What a procedure body is given: the connection (inside the caller's transaction), its
// arguments and a place for its output values.
class ProcContext
{
public:
    ProcContext(Connection& conn, const QVector<ProcArg>& args);

    Connection& db() const { return m_conn; }
    int argCount() const { return int(m_args.size()); }
    const QVariant& value(int i) const;
    // The argument as text; NULL gives an empty text.
    QString text(int i) const;
    bool isNull(int i) const;
    void setOut(int i, const QVariant& value);
    const QMap<int, QVariant>& outValues() const { return m_out; }

    // Argument i read as a number, as the server reads a text given for a numeric column: false,
    // with "invalid number" raised, when it is none (or no finite one).
    bool number(int i, double& out);
    // Argument i when it was given as a whole number that a double holds exactly, whose text a server
    // reads as number() reads it: the value itself, with no text made and read again.
    std::optional<qint64> exactWhole(int i) const;
    // Raises an application error and returns false, for "return ctx.fail(...)".
    bool fail(int oraCode, const QString& message);

private:
    Connection& m_conn;
    const QVector<ProcArg>& m_args;
    QMap<int, QVariant> m_out;
};

using ProcBody = std::function<bool(ProcContext&)>;
// A procedure's work for many calls at once, each call's arguments a row (NULL as a null QVariant).
using ProcRowsBody = std::function<bool(Connection&, const QVector<QVariantList>&)>;

struct ProcedureDef
{
    QString name;
    int minArgs = 0;
    int maxArgs = 0;
    ProcBody body;
    ProcRowsBody rows; // empty: many calls run the body once each
};

// The procedures the server holds, by name (compared without regard to case).
class ProcedureRegistry
{
public:
    static ProcedureRegistry& instance();
    void add(const QString& name, int minArgs, int maxArgs, ProcBody body);
    void add(const QString& name, int argCount, ProcBody body) { add(name, argCount, argCount, std::move(body)); }
    // Gives a procedure added before its work for many calls at once.
    void addRows(const QString& name, ProcRowsBody rows);
    const ProcedureDef* find(const QString& name) const;

private:
    QMap<QString, ProcedureDef> m_defs;
    // The names as they were given to add(), which is how calls mostly spell them, to the key in
    // m_defs: a call so spelled needs no upper-case copy of its name.
    QHash<QString, QString> m_keys;
};

// Runs a parsed call as one unit; outValues receives the output parameters by name.
bool runProcedure(Connection& conn, const ProcCallText& call, QMap<QString, QVariant>* outValues);

// Runs the procedure once for each row of arguments, in order, all as one unit: through its work for
// many calls when it has one.
bool runProcedureRows(Connection& conn, const QString& name, const QVector<QVariantList>& rows);

// "\4E2D\6587" escapes to text; a backslash written twice is one backslash.
std::optional<QString> decodeUnistr(const QString& escaped);

} // namespace db
