#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class MoveSource;
namespace db {
class Connection;
}

// A table as it stands on both sides after a move: its rows and the digest of them (TableDigest).
struct MovedTable
{
    QString table;
    qint64 rows = 0;
    QString digest;
};

// Why a move cannot go into the server's database, "" when it can: only an empty database takes one
// (no table of the system's, none of another program's). database names it for the administrator.
QString MoveTargetRefusal(db::Connection& target, const QString& database);

// Copies the embedded database into the server's empty database, in one transaction: builds the
// schema of the same version (the MARC storage the source has), takes its starting rows out again,
// copies every table, every row and every column as stored, then reads every table back from the
// server and compares its rows and digest with the source's. Only when every table is equal is the
// transaction committed; anything else rolls it back and the server's database stays empty. *moved
// receives the tables as compared. The transaction also leaves a mark of what it moved on the system's
// schema (ReadMoveMark). False, with the reason in *message, when anything failed; a commit whose answer
// the lost connection took with it is said to be of unknown outcome, with how to tell.
bool MoveDatabase(const MoveSource& source, db::Connection& target, QVector<MovedTable>* moved,
    QStringList* warnings, QString* message);

// The mark a move leaves in the server's database with the rows: the source's file and the digest of
// all its tables (SourceDigest).
struct MoveMark
{
    QString file;
    QString digest;
    bool isEmpty() const { return file.isEmpty() && digest.isEmpty(); }
};

// The mark the target holds, empty when it holds none; false, with the target's error, when it cannot
// be read.
bool ReadMoveMark(db::Connection& target, MoveMark* mark);

// One digest of the tables of a move, in their order.
QString SourceDigest(const QVector<MovedTable>& moved);

// Every table of the source, with its rows and digest as a move takes them, each column read as the
// target's table of the same name holds it (a number of a NUMERIC column as the number it is).
bool DigestSource(const MoveSource& source, db::Connection& target, QVector<MovedTable>* digests, QString* message);
