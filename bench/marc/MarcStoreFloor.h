#pragma once

#include <QByteArray>
#include <QVector>

// The floor of the save phase: the very rows the engine stored for the bibliographic records (header
// with its summary columns, data rows, index rows) written again with nothing but the database's own
// means: statements prepared once, values bound as they are, a number taken from the register in a
// transaction of its own and then one transaction per record, as the engine takes them. Its rate is
// what saving could reach with no program work at all.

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

struct FloorRows
{
    QVector<QByteArray> headerColumns, dataColumns, indexColumns;
    QVector<FloorRecord> records; // in the order of their numbers
};

// Reads the bibliographic records stored through the connection of the program.
bool CaptureFloorRows(FloorRows& rows);
// Empties the bibliographic tables and writes the rows again, record by record; the register
// advances once a record as a save advances it. Afterwards the tables hold what they held before.
bool WriteFloorRows(const FloorRows& rows);
