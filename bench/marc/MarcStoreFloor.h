#pragma once

#include <QByteArray>
#include <QVector>

#include <utility>

// The floor of the save phase: the very rows the engine stored for the bibliographic records (header
// with its summary columns, data rows, index rows) written again with nothing but the database's own
// means: statements prepared once, values bound as they are, a number taken from the register in a
// transaction of its own and then one transaction per record, as the engine takes them. Its rate is
// what saving could reach with no program work at all.
//
// The stored rows are first copied aside into scratch tables and the tables emptied; then the rows
// are read back a chunk of records at a time and written again, so that the memory the floor takes
// does not grow with the number of records. Only the writing is timed.

// One value as the database gave it: text (UTF-8), or NULL.
struct FloorValue
{
    QByteArray text;
    bool null = true;
};
using FloorRow = QVector<FloorValue>;

struct FloorRecord
{
    FloorRow header;
    QVector<FloorRow> data;
    QVector<FloorRow> index;
};

// A chunk of records, with the column names of the three tables.
struct FloorRows
{
    QVector<QByteArray> headerColumns, dataColumns, indexColumns;
    QVector<FloorRecord> records; // in the order of their numbers
};

// How a rewrite went: how many records were written, and the seconds spent writing them; and the same
// for each chunk in turn, so that the first records can be told from the last.
struct FloorRun
{
    int records = 0;
    double writeSeconds = 0;
    // The processor time of the writing: this process's, and the server process's (-1 on SQLite).
    qint64 writeCpuNs = 0;
    qint64 writeServerCpuNs = -1;
    QVector<std::pair<int, double>> chunks;
};

// Writes the bibliographic records stored through the connection of the program again, record by
// record; the register advances once a record as a save advances it. Afterwards the tables hold what
// they held before. False when something failed (said on standard error).
bool RewriteFloorRows(FloorRun& run);
