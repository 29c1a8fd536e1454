#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// The answer of one select as the windows read it: a table of cells addressed by column and row,
// both from 0. Row 0 holds the column names, row 1 their type codes, rows 2 to recordCount()+1
// the values; one spare column and one spare row stay empty. Text values come right-trimmed,
// numbers as doubles (NULL as 0), anything else (a date column) empty. An empty cell reads as ""
// and as 0.
class ResultShape
{
public:
    ResultShape() { reset(0, 0); }

    void reset(int recordCount, int fieldCount);

    int recordCount() const { return m_records; }
    int fieldCount() const { return m_fields; }

    // Any cell; outside the table an empty cell.
    const QVariant& cell(int col, int row) const;
    void setCell(int col, int row, const QVariant& value);

    // Answer row i (from 0) of column col.
    const QVariant& value(int col, int i) const { return cell(col, i + 2); }
    QString text(int col, int i) const { return value(col, i).toString(); }
    double number(int col, int i) const { return value(col, i).toDouble(); }
    // The first answer row whose column holds exactly this text, -1 when none does.
    int findRow(int col, const QString& text) const;

    QString fieldName(int col) const { return cell(col, 0).toString(); }
    int fieldType(int col) const { return cell(col, 1).toInt(); }

private:
    int m_records = 0;
    int m_fields = 0;
    int m_rowsPerColumn = 3;
    QVector<QVariant> m_cells; // column-major: (fields + 1) columns of (records + 3) rows
};
