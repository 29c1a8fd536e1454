/*
 * Turns the location table into the rows of a print grid. LoadLocationPrintRows runs the SQL text
 * and FillLocationPrintGrid copies the result, passing the three stored code lists through
 * LocationListForPrint. Captions, selected columns and grid columns correspond by position alone,
 * so a column added to one must be added to all at the same place.
 */
#include "locations/LocationPrint.h"

#include "core/CodeLookups.h"
#include "core/LibDb.h"
#include "core/TextHelpers.h"
#include "platform/grid/DataGrid.h"

namespace {

constexpr int kColumns = 11;
constexpr int kFirstList = 9; // the lending list's column; return and fine follow

} // namespace

QStringList LocationPrintCaptions()
{
    return { QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("简称"), QStringLiteral("地址"),
        QStringLiteral("电话"), QStringLiteral("传真"), QStringLiteral("EMail"), QStringLiteral("联系人"),
        QStringLiteral("借书地"), QStringLiteral("还书地"), QStringLiteral("罚款地") };
}

QString LocationPrintSql()
{
    return QStringLiteral(" SELECT location,location_name,short_loca_name,location_address,location_tele,"
                          "location_fax,location_email,contact,lend_location, ret_location,fine_location "
                          "FROM location_lst ORDER BY location ");
}

short LoadLocationPrintRows(ResultShape& rows)
{
    const short status = LIB_DB_Select(LocationPrintSql(), rows);
    gResult = status;
    return status;
}

QString LocationListForPrint(const QString& codes)
{
    QString rest = codes;
    QString names;
    // Each name is added with a comma after it, so two codes named A and B give "A,B,".
    while (!rest.isEmpty())
        names += GetLocationName(PopToken(rest, QStringLiteral(","))) + QLatin1Char(',');
    // Cuts that last comma; an empty list has none to cut.
    names.chop(names.isEmpty() ? 0 : 1);
    return names;
}

void FillLocationPrintGrid(DataGrid& grid, const ResultShape& rows)
{
    grid.setRedraw(false);
    grid.setMaxRows(0);
    grid.setColumnCaptions(LocationPrintCaptions());
    grid.setColumnWidth(0, 4);
    for (int col = 1; col <= kColumns; ++col)
        grid.setColumnWidth(col, 8);
    grid.setMaxRows(rows.recordCount());
    for (int row = 0; row < rows.recordCount(); ++row) {
        // Grid column 0 holds the row headers, so grid column 9 reads result column 8,
        // lend_location.
        for (int col = 1; col < kFirstList; ++col)
            grid.setText(row + 1, col, rows.text(col - 1, row));
        for (int col = kFirstList; col <= kColumns; ++col)
            grid.setText(row + 1, col, LocationListForPrint(rows.text(col - 1, row)));
    }
    grid.setRedraw(true);
}
