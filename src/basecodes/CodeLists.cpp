/*
 * Each loader passes one fixed select to SelectCodesAndNames and returns its result unchanged, so
 * that call decides both the filling of the list and the error result.
 */
#include "basecodes/CodeLists.h"

#include "core/LibDb.h"

short LoadClassSchemes(QList<CodeAndName>& schemes)
{
    return SelectCodesAndNames(
        QStringLiteral("SELECT cls_id,cls_name FROM classifica_code ORDER BY cls_id "), false, schemes);
}

short LoadDocTypes(QList<CodeAndName>& types)
{
    return SelectCodesAndNames(
        QStringLiteral("SELECT doc_type_code,doc_type_name FROM doc_type_code ORDER BY doc_type_code "), false, types);
}

short LoadCountriesInUse(QList<CodeAndName>& countries)
{
    // A row whose flag is NULL fails this comparison and is left out.
    return SelectCodesAndNames(
        QStringLiteral("SELECT country_code.country_code,country_code.country_name FROM country_code "
                       "WHERE country_code.code_use_flag=")
            + QuoteSqlText(QStringLiteral("1")) + QStringLiteral(" ORDER BY country_code.country_code"),
        false, countries);
}

short LoadReaderTypeNames(QList<CodeAndName>& types)
{
    // Passing true keeps the blanks of a code, unlike the other loaders.
    return SelectCodesAndNames(
        QStringLiteral("SELECT redr_type_code,redr_type_name FROM reader_type ORDER BY redr_type_code "), true, types);
}
