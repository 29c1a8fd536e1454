/*
 * Lays out a hand-made result column by column: row 0 holds the name, row 1 the type and the data
 * starts at row 2.
 */
#include "support/ResultShapes.h"

#include "platform/db/Connection.h"

ResultShape MakeResultShape(const QStringList& columnNames, const QVector<QVariantList>& rows)
{
    ResultShape shape;
    const int fields = int(columnNames.size());
    shape.reset(int(rows.size()), fields);
    for (int c = 0; c < fields; ++c) {
        // Without rows a column is text; an invalid first value makes it a number column.
        const bool number = !rows.isEmpty() && rows[0].value(c).typeId() != QMetaType::QString;
        shape.setCell(c, 0, columnNames[c]);
        shape.setCell(c, 1, number ? db::FieldType::Double : db::FieldType::Text);
        for (int r = 0; r < rows.size(); ++r) {
            const QVariant v = rows[r].value(c);
            shape.setCell(c, r + 2, number ? QVariant(v.toDouble()) : QVariant(v.toString()));
        }
    }
    return shape;
}
