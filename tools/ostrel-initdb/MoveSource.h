#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The embedded database a move copies from, read and never written. Opened, it holds the database to
// itself until it is destroyed: the program, started meanwhile, finds it in use by another program and
// waits, then says so (and writes nothing); a program that has it open already makes the open fail.
// The file is read as it stands on the disk, no log beside it: nothing is made or left beside it
// (no -wal, no -shm), and a log that still holds what was not written back is refused.
class MoveSource
{
public:
    MoveSource() = default;
    ~MoveSource();
    MoveSource(const MoveSource&) = delete;
    MoveSource& operator=(const MoveSource&) = delete;

    // fileOrFolder: the database file, or a program folder whose ostrel.ini names one (ostrel.db when
    // it names none). False, with the reason for the administrator, when it is missing, is no SQLite
    // database of the system's, is of another version of the schema than this tool builds, is open in
    // a program or left a log SQLite would recover from (a -wal or a hot -journal).
    bool open(const QString& fileOrFolder, QString* message);

    const QString& file() const { return m_file; }
    bool wideMarc() const { return m_wideMarc; }
    // Its tables, lower case, sorted.
    const QStringList& tables() const { return m_tables; }
    // A table's columns in their order, lower case; empty with *message set when it cannot be read.
    QStringList columns(const QString& table, QString* message) const;
    // The columns of a table's primary key in the key's order, lower case; empty for a table without one.
    QStringList keyColumns(const QString& table) const;

    // One value of a row as stored: a null data for NULL; text and numbers as their text (a whole
    // number in decimal, a real one as SQLite writes it).
    struct Cell
    {
        const char* data = nullptr;
        qsizetype size = 0;
    };
    // The rows of a table, read one at a time: next() moves to the next row and is false after the last
    // one, or when the table could not be read or holds a value that cannot be moved (a binary value),
    // error() then saying why. cells() holds the row's values in the order of the columns asked for,
    // until the next call of next().
    class Rows
    {
    public:
        Rows(const MoveSource& source, const QString& table, const QStringList& columns);
        ~Rows();
        Rows(const Rows&) = delete;
        Rows& operator=(const Rows&) = delete;
        bool next();
        const Cell* cells() const { return m_cells.data(); }
        const QString& error() const { return m_error; }

    private:
        sqlite3_stmt* m_st = nullptr;
        sqlite3* m_db = nullptr;
        QString m_table;
        QStringList m_columns;
        std::vector<Cell> m_cells;
        QString m_error;
    };

private:
    bool hold(QString* message);
    bool readShape(QString* message);

    QString m_file;
    int m_lockFd = -1;
    sqlite3* m_db = nullptr;
    bool m_wideMarc = false;
    QStringList m_tables;
};
