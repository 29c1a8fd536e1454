#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace server {

struct SchemaOptions
{
    // MARC text stored wide (national characters): wider data and index columns, which is how
    // the program recognises the mode when it connects.
    bool wideMarc = false;
};

// Rows that an upgrade could not bring into a table's new shape (a key the old shape let them break):
// they stay in a table of their own beside it, for the library to mend or drop.
struct HeldBackRows
{
    QString table; // the table made again in its new shape
    QString keptIn; // the table that holds the rows held back, and only those
    qint64 rows = 0;
    QString reason; // what keeps them out, in the administrator's words
};

// What a build did.
struct BuildReport
{
    QStringList createdTables;
    QVector<HeldBackRows> heldBack; // also those held back by an earlier build and still there
    QStringList warnings; // for the administrator: what the build could not do and he should
    // On the shared server, after an upgrade: the workstations' roles given their rights again, on the
    // tables it added as on the others.
    QStringList regranted;
};

// The administrator's line for rows held back: the table, how many rows, where they are and why.
QString HeldBackRowsText(const HeldBackRows& held);

// An upgrade step that makes a table again in a new shape renames the old one to keptIn and lists
// itself here. Every build then copies the rows of keptIn that fit into the table (copyRows: an INSERT
// ... SELECT from keptIn that passes over what the new shape refuses), deletes from keptIn the rows
// that stand in the table (sameRow: the SQL condition that row p of keptIn stands as row c of the
// table), drops keptIn once it is empty, and reports the rows still there (HeldBackRows). The library
// mends them in keptIn or deletes them, and the next build moves what now fits.
struct KeepAsideStep
{
    const char* table;
    const char* keptIn;
    const char* copyRows;
    const char* sameRow;
    const char* reason;
};
bool SettleKeptAsideRows(db::Connection& conn, const KeepAsideStep& step, QVector<HeldBackRows>* heldBack);

// An upgrade step that changes the shape of a table the library works in (renames it or its key, makes
// it again, moves rows into it) asks this first: on the shared server it fails, with the error set and
// naming them, while other programs are connected to the database (workstations that are running would
// find the table changing under them). change says what the step would do. The embedded database has
// no sessions to count: true.
bool RequireNoOtherSessions(db::Connection& conn, const QString& change);

// The schema text for the given options.
QString SchemaText(const SchemaOptions& options);
// The tables the schema text makes, in lower case.
QStringList SchemaTables();

// The version of the schema this program builds, and the only one it works on: the version of the
// last upgrade step.
int SchemaVersion();

// What a database holds, found before anything is written to it.
enum class DatabaseKind
{
    Empty, // no tables: the tool builds the schema in it
    System, // the system's own, by its version mark or, made before the mark, by its tables
    Foreign, // tables of another program
};
struct DatabaseState
{
    DatabaseKind kind = DatabaseKind::Empty;
    int version = 0; // System: the version marked, or that of its shape when made before the mark
    bool marked = false; // System: the version stands in the database
    bool wideMarc = false; // System: MARC text stored wide
    QStringList tables; // Foreign: some of the tables found, for the refusal
    // System, on the shared server: the schema that holds the tables when it is not the system's own (a
    // database made before the system had a schema of its own, in "public"); "" when they stand in it.
    // The version is then the one marked, or 0 for one made before the mark.
    QString outsideSchema;
    // On the shared server: what the connection's role lacks to see the system's tables that stand in its
    // schema (the use of the schema, the reading of the tables), in the administrator's words; "" when it
    // lacks nothing. The database then looks empty to the role, and is not.
    QString withheld;
};
// False, with conn.lastError(), when the database could not be read.
bool InspectDatabase(db::Connection& conn, DatabaseState* state);

// Why a database cannot be built or upgraded by this program, in the administrator's words: another
// program's database, one newer than the program, or a change of MARC storage it does not make; ""
// when it can. database names it.
QString BuildRefusal(const DatabaseState& state, const SchemaOptions& options, const QString& database);
// Why the program cannot work on a database; "" when it can.
QString WorkRefusal(const DatabaseState& state);

// Builds the schema in an empty database, or brings one of the system's own up to this program's
// version: runs the upgrade steps its version calls for in their order, creates the tables still
// missing with their starting rows, installs the server's functions and writes the version. Adds the
// program's own rows that are missing, and settles rows an earlier upgrade held back, at every run.
// Refuses another program's database, one newer than the program, and (on the shared server) an
// upgrade while other programs are connected, naming them. One transaction: on failure nothing is
// changed and conn.lastError() says why. report receives the tables this call created and the rows
// held back by a change of shape.
bool BuildDatabase(db::Connection& conn, const SchemaOptions& options, BuildReport* report);
bool BuildDatabase(db::Connection& conn, const SchemaOptions& options, QStringList* createdTables = nullptr);
// The same as one part of a transaction the caller has begun and ends (a move of a whole database
// builds the schema and fills it in one transaction): on failure the caller rolls back.
bool BuildDatabaseInTransaction(db::Connection& conn, const SchemaOptions& options, BuildReport* report);

} // namespace server
