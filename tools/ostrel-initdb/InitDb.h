#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct InitDbOptions
{
    QString programFolder;   // where ostrel.ini, the SQLite file and the program's folders go
    QString dsn;             // "postgresql://..." or a SQLite file (relative to programFolder)
    QString user;            // PostgreSQL user
    QString dbPassword; // PostgreSQL password, written scrambled to ostrel.ini; empty keeps the stored one
    QString rootPassword;    // ROOT's first password; used only when ROOT has none yet
    std::function<QString()> askRootPassword; // asked when rootPassword is empty and needed
    QString section = QStringLiteral("OSTREL");
    bool wideMarc = false;
};

struct InitDbResult
{
    bool ok = false;
    bool rootCreated = false;
    QStringList createdTables;
    QString dsn; // the DSN as ostrel.ini holds it: a password it carried is moved to PWD
    QString message;         // what went wrong, for the operator
};

// The DSN without a password written into it (user:password@ or a password= parameter); the password,
// when there was one, goes to *password.
QString DsnWithoutPassword(const QString& dsn, QString* password);

// Creates (or brings up to date) the database, gives ROOT its first password, creates the
// program's folders and writes ostrel.ini.
InitDbResult InitializeDatabase(const InitDbOptions& options);
