/*
 * Turns one as-stored reading into display texts, a row record and SQL conditions. AsSelected and
 * LoadedRowOf both copy from the same ResultShape, so record i is the same row in each.
 */
#include "core/LoadedRows.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"

#include <QLineEdit>

short SelectAsStoredOrReport(const QString& sql, ResultShape& result)
{
    const short status = LIB_DB_SelectAsStored(sql, result);
    gResult = status;
    if (status < 0)
        ShowDbError();
    return status;
}

ResultShape AsSelected(const ResultShape& stored)
{
    ResultShape shown = stored;
    for (int c = 0; c < stored.fieldCount(); ++c) {
        // setCell counts rows from two where value counts records from zero: record 0 is written
        // to row 2.
        for (int i = 0; i < stored.recordCount(); ++i)
            shown.setCell(c, i + 2, SelectedCellText(stored.value(c, i)));
    }
    return shown;
}

LoadedRow LoadedRowOf(
    const QString& table, const QString& columns, const QString& condition, const ResultShape& stored, int i)
{
    LoadedRow row;
    row.table = table;
    row.columns = columns;
    row.condition = condition;
    // For an i outside the answer, found is false and values stays empty.
    row.found = i >= 0 && i < stored.recordCount();
    if (!row.found)
        return row;
    row.values.reserve(stored.fieldCount());
    for (int c = 0; c < stored.fieldCount(); ++c)
        row.values.append(stored.value(c, i));
    return row;
}

QString StoredValueLiteral(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Double:
        // Seventeen significant digits bring any finite double back unchanged; 0.1 is written as
        // 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    default:
        return QuoteSqlText(value.toString());
    }
}

QString StoredValueCondition(const QString& column, const QVariant& value)
{
    // In SQL, "= NULL" matches no row, so NULL needs its own form.
    return value.isNull() ? column + QStringLiteral(" IS NULL")
                          : column + QStringLiteral(" = ") + StoredValueLiteral(value);
}

void ShowStoredText(QLineEdit* box, const QString& text)
{
    // The limit is raised first because setText cuts at maxLength; it stays raised for later
    // texts.
    if (text.size() > box->maxLength())
        box->setMaxLength(int(text.size()));
    box->setText(text);
}
