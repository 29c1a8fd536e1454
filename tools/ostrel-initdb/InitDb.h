#pragma once

#include "MoveDatabase.h"
#include "server/DatabaseBuilder.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct InitDbOptions
{
    QString programFolder; // where ostrel.ini, the SQLite file and the program's folders go
    // "postgresql://..." or a SQLite file (relative to programFolder); "" keeps the database ostrel.ini
    // names, or makes ostrel.db when it names none.
    QString dsn;
    // PostgreSQL user; "" takes the one the URI names, else keeps the one ostrel.ini holds.
    QString user;
    // PostgreSQL password (from the environment), written scrambled to ostrel.ini. One the URI holds
    // stands before it; without either the stored one is kept, and without that askDbPassword is asked.
    QString dbPassword;
    std::function<QString()> askDbPassword;
    // The password of the client's key (from the environment), written scrambled to ostrel.ini. One the
    // DSN holds stands before it; without either the stored one is kept for the same database.
    QString dbKeyPassword;
    // ostrel.ini names one kind of database (SQLite or PostgreSQL) and dsn the other: refused unless set.
    bool changeBackend = false;
    QString rootPassword; // ROOT's first password; used only when ROOT has none yet
    // Asked when rootPassword is empty and needed; an empty answer is refused, for the reason the asker
    // gives in *refusal when it gives one.
    std::function<QString(QString* refusal)> askRootPassword;
    // The section of ostrel.ini for the connection; "" takes the one [LIB-DATA] LIB_SERVER names, else OSTREL.
    QString section;
    bool wideMarc = false;
    // A SQLite file that ostrel.ini names and that is gone is made anew, empty, only when set; else the
    // run is refused, naming the file.
    bool newDatabase = false;
    // How long the run waits for a SQLite database another program holds (keeps to itself, or writes
    // in) before it gives up, naming the file.
    int lockWaitMs = 15000;
    // The embedded database to move onto the server dsn names (its file, or a program folder whose
    // ostrel.ini names it); "" for no move. See InitializeDatabase.
    QString moveFrom;
    // A role of the shared server to give what a workstation uses (server::WorkstationGrantStatements),
    // run as the owner of the system's tables; "" for none. See InitializeDatabase.
    QString grantTo;
    // Builds or upgrades the database only: nothing is written into the program folder (an owner's
    // upgrade run at a workstation, whose folder keeps its own role).
    bool databaseOnly = false;
};

struct InitDbResult
{
    bool ok = false;
    bool rootCreated = false;
    bool keptDatabase = false; // the run kept the database ostrel.ini named
    QStringList createdTables;
    // Rows an upgrade could not move into a table's new shape: the run succeeded, yet they wait for the
    // library.
    QVector<server::HeldBackRows> heldBack;
    QString dsn; // the DSN as ostrel.ini holds it: never with a password (nor a user, which goes to UID)
    QString user;
    QStringList warnings; // for the administrator, about what was left as it is
    QVector<MovedTable> moved; // a move: every table, as compared on both sides
    // A move an earlier run committed (its mark found on the server, of this source as it stands): this
    // run wrote the folder only.
    bool moveFinishedBefore = false;
    // --grant-to: what the role holds beyond a workstation's rights, once they are given, one line each.
    QStringList beyond;
    // The workstations' roles an upgrade gave their rights again (on the tables it added too).
    QStringList regranted;
    // The folder's ostrel.ini was left as it was: databaseOnly, or a workstation's folder whose role the
    // run, as the owner of the tables, kept (keptRole).
    bool folderLeft = false;
    QString keptRole;
    QString message; // what went wrong, for the operator
};

// Checks every input (the database named, the kind of database, the user, the password, ROOT's
// first password when ROOT has none), and only then creates (or brings up to date) the database,
// gives ROOT its first password, creates the program's folders and files and writes ostrel.ini. A run
// that fails a check writes nothing.
InitDbResult InitializeDatabase(const InitDbOptions& options);
//
// With moveFrom set: copies the embedded database, whole, into the server's new, empty database that dsn
// names, and writes ostrel.ini for it as --change-backend does. The source must be of the schema's
// version and open in no program, the server's database empty; the move is one transaction, checked
// table by table (rows and digest) before it is committed, and the source is only read. No ROOT
// password is asked: the operators move with their passwords. A database that holds the mark of a
// committed move of the same source, unchanged since, is taken as that move done: the run writes the
// folder (a run killed after the commit is finished so).
//
// With grantTo set: on the shared server's database of the system, at this program's version, gives that
// role a workstation's rights (as docs/postgresql.md's statements give them) in one transaction, and lists
// in beyond what the role holds besides. Run as the owner of the system's tables; it writes nothing into
// the program folder and asks for no ROOT password. Refused, before any grant, for a role that is not
// there, for the owner of the tables (or a member of its role), and when the run's role is not their owner.
//
// A run as the owner of the system's tables in a folder whose ostrel.ini names another role for the same
// database (a workstation's) builds or upgrades the database and leaves ostrel.ini as it was: the
// workstation never runs as the owner.
