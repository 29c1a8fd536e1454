#include "basecodes/CodeLists.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"

namespace {

short readCodeList(const QString& sql, bool asStored, QList<CodeAndName>& list)
{
    ResultShape rows;
    const short status = asStored ? LIB_DB_SelectAsStored(sql, rows) : LIB_DB_Select(sql, rows);
    if (status < 0)
        return status;
    list.clear();
    for (int i = 0; i < rows.recordCount(); ++i)
        list.append({ rows.value(0, i).toString(), rows.value(1, i).toString() });
    return status;
}

} // namespace

short LoadClassSchemes(QList<CodeAndName>& schemes)
{
    return readCodeList(QStringLiteral("SELECT cls_id,cls_name FROM classifica_code ORDER BY cls_id "), false, schemes);
}

short LoadDocTypes(QList<CodeAndName>& types)
{
    return readCodeList(
        QStringLiteral("SELECT doc_type_code,doc_type_name FROM doc_type_code ORDER BY doc_type_code "), false, types);
}

short LoadCountriesInUse(QList<CodeAndName>& countries)
{
    return readCodeList(QStringLiteral("SELECT country_code.country_code,country_code.country_name FROM country_code "
                                       "WHERE country_code.code_use_flag=")
            + QuoteSqlText(QStringLiteral("1")) + QStringLiteral(" ORDER BY country_code.country_code"),
        false, countries);
}

short LoadReaderTypeNames(QList<CodeAndName>& types)
{
    return readCodeList(
        QStringLiteral("SELECT redr_type_code,redr_type_name FROM reader_type ORDER BY redr_type_code "), true, types);
}
