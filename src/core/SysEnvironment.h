#pragma once

#include <QString>
#include <QStringList>

// Program folders, each ending with "/": 0 the program folder, 1 BIN, 2 DOC, 3 CFG, 4 LOG, 5 TMP,
// 6 DAT, 7 CFG/BM/BaseParam, 8 CFG/BM/CardParam, 9 CFG/BM/Template, 10 CFG/BM/Z3950.
extern QStringList gPaths;

namespace PathIndex {
constexpr int Program = 0;
constexpr int Bin = 1;
constexpr int Doc = 2;
constexpr int Cfg = 3;
constexpr int Log = 4;
constexpr int Tmp = 5;
constexpr int Dat = 6;
constexpr int BaseParam = 7;
constexpr int CardParam = 8;
constexpr int Template = 9;
constexpr int Z3950 = 10;
} // namespace PathIndex

// The program folder without a trailing "/": OSTREL_HOME when set, else the executable's folder.
QString ProgramFolder();

// The eleven program folders below a program folder.
QStringList BuildProgramPaths(const QString& programFolder);

// Reads ostrel.ini beside the program into gDbName, gDbUser and gDbPassword and fills gPaths.
// A missing file, section or key gives empty values and still succeeds.
short GetSysEnvironment();

// The DSN with the password of the client's key joined to it as libpq reads it ("sslpassword"); the DSN
// as it is for a SQLite file or an empty password.
QString WithKeyPassword(const QString& dsn, const QString& keyPassword);

// ostrel.ini in the program folder.
QString ConfigFilePath();
// After GetSysEnvironment: what keeps the program from knowing its database, for the operator ("" when
// ostrel.ini names one): the file is missing, or it names no database; either says where it was looked for.
QString DatabaseConfigurationProblem();

// The warning that names the embedded database's file when users other than its owner may read it (it
// holds every operator's password hash); "" when only its owner may. The file is left as it is: a
// library may share its folder on purpose. On a volume that keeps no file modes (FAT, exFAT), where a
// chmod changes nothing, it says so instead of asking for one.
QString ReadableDatabaseWarning(const QString& databaseFile);

// The same warning for ostrel.ini when it holds the database's user or password or the client key's
// password, naming what it holds; "" when only its owner may read it, or when it holds none of them (the
// file of an embedded database).
QString ReadableConfigWarning(const QString& configFile);

// The reversible scrambling of the stored database password: no character of the password stands in it
// as typed. A password of the printable ASCII characters other than the blank is scrambled as it always
// was; any other is scrambled in a form of its own, and what earlier versions wrote still reads.
QString ScramblePassword(const QString& plain);
QString UnscramblePassword(const QString& scrambled);

// Why ostrel.ini cannot hold the connection as given, "" when it can: a line break or NUL in a value, a
// character GBK lacks (the password's own characters are never named), a section name that is empty or
// holds a bracket. Reads and writes nothing.
QString ConfigFileProblem(const QString& sectionName, const QString& dsn, const QString& user, const QString& password);
// Writes ostrel.ini for a database (the database creator uses it); the password of the client's key, when
// given, goes scrambled to SSLPWD beside PWD. False, with the reason in *error, when
// ConfigFileProblem finds one (nothing is written then) or the file cannot be written (a file this call
// made is taken away again).
bool WriteConfigFile(const QString& programFolder, const QString& sectionName, const QString& dsn, const QString& user,
    const QString& password, QString* error = nullptr, const QString& keyPassword = QString());
