#include "circulation/ClassRanges.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"

namespace {

QString storedForm(const QString& text)
{
    return StoredFormOf(text, kClassRangeStored);
}

} // namespace

QString ClassRangeSelectSql(const QString& clsId)
{
    return QStringLiteral("SELECT circ_type_code, class FROM circ_type_sort WHERE cls_id=") + QuoteSqlText(clsId)
        + QStringLiteral(" ORDER BY circ_type_code ");
}

QStringList StoredClassRanges(const ResultShape& schemeRows)
{
    QStringList rows;
    for (int i = 0; i < schemeRows.recordCount(); ++i)
        rows.append(schemeRows.text(0, i) + QLatin1Char('|') + schemeRows.text(1, i));
    return rows;
}

QStringList ClassRangeTexts(const QStringList& circTypes, const ResultShape& schemeRows)
{
    QStringList texts;
    for (const QString& code : circTypes) {
        QString text;
        for (int i = 0; i < schemeRows.recordCount(); ++i)
            if (schemeRows.text(0, i) == code)
                text = schemeRows.text(1, i);
        texts.append(text);
    }
    return texts;
}

QStringList ClassRangeSaveStatements(const QString& clsId, const QList<ClassRangeRow>& rows)
{
    if (rows.isEmpty())
        return {};
    const QString scheme = QuoteSqlText(clsId);
    QStringList listed;
    QStringList inserts;
    for (const ClassRangeRow& row : rows) {
        const QString code = QuoteSqlText(storedForm(row.circType));
        listed.append(code);
        const QString classText = storedForm(row.classText);
        if (classText.isEmpty())
            continue;
        inserts.append(QStringLiteral("INSERT INTO circ_type_sort (cls_id,circ_type_code,class) VALUES(") + scheme
            + QLatin1Char(',') + code + QLatin1Char(',') + QuoteSqlText(classText) + QLatin1Char(')'));
    }
    return QStringList { QStringLiteral("DELETE FROM circ_type_sort WHERE cls_id=") + scheme
        + QStringLiteral(" AND circ_type_code IN (") + listed.join(QLatin1Char(',')) + QLatin1Char(')') }
    + inserts;
}
