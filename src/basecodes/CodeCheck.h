#pragma once

#include <QList>
#include <QString>

// What the code completeness check asks: one select per code or setting table, whose box is ticked
// when it finds at least one row. The dialog only reads.
struct CodeCheckItem
{
    QString caption;
    int column; // where the box stands: column 1 to 4, row 1 to 7
    int row;
    QString sql;
};

// The 25 checks in box order; boxes 16 and 17 look at the workstation's own location.
QList<CodeCheckItem> CodeCheckItems(const QString& workstationLocation);

// Runs one check: true when its select succeeded and found rows. A failed select (a table the database
// lacks) counts as empty and is not reported.
bool CodeTableHasRows(const QString& sql);
