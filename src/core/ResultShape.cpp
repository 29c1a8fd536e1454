#include "core/ResultShape.h"

void ResultShape::reset(int recordCount, int fieldCount)
{
    m_records = recordCount;
    m_fields = fieldCount;
    m_rowsPerColumn = recordCount + 3;
    m_cells = QVector<QVariant>(qsizetype(fieldCount + 1) * m_rowsPerColumn);
}

const QVariant& ResultShape::cell(int col, int row) const
{
    static const QVariant empty;
    if (col < 0 || col > m_fields || row < 0 || row >= m_rowsPerColumn)
        return empty;
    return m_cells[qsizetype(col) * m_rowsPerColumn + row];
}

void ResultShape::setCell(int col, int row, const QVariant& value)
{
    if (col < 0 || col > m_fields || row < 0 || row >= m_rowsPerColumn)
        return;
    m_cells[qsizetype(col) * m_rowsPerColumn + row] = value;
}

int ResultShape::findRow(int col, const QString& text) const
{
    for (int i = 0; i < m_records; ++i) {
        if (this->text(col, i) == text)
            return i;
    }
    return -1;
}
