/*
 * Passes a finished libpq result to a row sink. The columns are described once, then each row's
 * cells are built from the server's text output and handed over in one reused array. Text cells
 * point into the result itself and bytea cells into a buffer per column, so nothing a cell points
 * to may be used after the result is cleared, and blob bytes not beyond their own row.
 */
#include "platform/db/PgConnection.h"

#include <libpq-fe.h>

#include <QVarLengthArray>

// The server's answers as the program reads them: each column's type and size, and each cell as the
// value of that type.

namespace db {
namespace {

// Type OIDs of the built-in types (pg_type.h).
enum : Oid
{
    kBool = 16,
    kBytea = 17,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kUnknown = 705,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestamptz = 1184,
    kInterval = 1186,
    kNumeric = 1700
};

Column columnOf(const PGresult* res, int i)
{
    Column c;
    c.name = QString::fromUtf8(PQfname(res, i));
    const Oid t = PQftype(res, i);
    const int mod = PQfmod(res, i);
    switch (t) {
    case kInt2:
    case kBool:
        c.type = FieldType::Integer;
        break;
    case kInt4:
    case kInt8:
    case kOid:
        c.type = FieldType::Long;
        break;
    case kFloat4:
    case kFloat8:
        c.type = FieldType::Double;
        break;
    case kNumeric:
        c.type = FieldType::Double;
        // The modifier is 4 plus the precision in the high 16 bits and the scale in the low ones:
        // numeric(10,2) gives 655366, and (655366 - 4) >> 16 is 10. The scale is not kept. Without
        // a declared precision the modifier is -1 and the size 0.
        c.size = mod >= 4 ? ((mod - 4) >> 16) & 0xffff : 0;
        break;
    case kDate:
    case kTime:
    case kTimestamp:
    case kTimestamptz:
    case kInterval:
        c.type = FieldType::Date;
        break;
    case kBytea:
        c.type = FieldType::LongBinary;
        break;
    default:
        c.type = FieldType::Text;
        // The modifier counts 4 above the declared length, so varchar(20) arrives as 24; -1 means
        // no length was declared.
        if ((t == kVarchar || t == kBpchar) && mod >= 4)
            c.size = mod - 4;
        break;
    }
    return c;
}

// The cell of a result; a bytea value is unescaped into unescaped, which must outlive the cell.
CellRef cellOf(const PGresult* res, int row, int col, Oid type, QByteArray& unescaped)
{
    CellRef cell;
    // A NULL leaves the cell as constructed. The test is needed because PQgetvalue gives an empty
    // string for NULL too.
    if (PQgetisnull(res, row, col))
        return cell;
    const char* v = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        cell.kind = CellRef::Integer;
        // fromRawData wraps libpq's bytes without copying them, which is enough for a parse that
        // ends here.
        cell.integer = QByteArray::fromRawData(v, len).toLongLong();
        break;
    case kBool:
        cell.kind = CellRef::Integer;
        cell.integer = v[0] == 't' ? 1 : 0;
        break;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        cell.kind = CellRef::Real;
        cell.real = QByteArray::fromRawData(v, len).toDouble();
        break;
    case kBytea: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        // Copied so that libpq's allocation can be freed at once; the cell then points into the
        // caller's buffer.
        unescaped = QByteArray(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        cell.kind = CellRef::Blob;
        cell.data = unescaped.constData();
        cell.size = unescaped.size();
        break;
    }
    // Dates and times come here as well: columnOf calls them Date, but their cells carry the
    // server's text.
    default:
        cell.kind = CellRef::Text;
        cell.data = v;
        cell.size = len;
        break;
    }
    return cell;
}

} // namespace

// Hands the rows of an answer to the sink and clears it.
bool PgConnection::readRows(pg_result* res, RowSink& sink)
{
    const int cols = PQnfields(res);
    const int rows = PQntuples(res);
    QVector<Column> columns;
    QVarLengthArray<Oid, 16> types(cols);
    columns.reserve(cols);
    for (int c = 0; c < cols; ++c) {
        columns << columnOf(res, c);
        types[c] = PQftype(res, c);
    }
    sink.columns(columns, rows);
    QVarLengthArray<CellRef, 16> cells(cols);
    // One buffer for each column, since a row may hold several bytea values that must all be alive
    // when the sink gets it.
    QVarLengthArray<QByteArray, 16> unescaped(cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            cells[c] = cellOf(res, r, c, types[c], unescaped[c]);
        sink.row(cells.data());
    }
    // Only after the last row, as the text cells point into this result.
    PQclear(res);
    return true;
}

} // namespace db
