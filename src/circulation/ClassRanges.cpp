/*
 * Reads and saves the class ranges of one classification scheme, matching the grid's blank-free
 * type codes to codes that may be stored with trailing blanks. A save runs through
 * WriteClassRanges: the check locks, compares each row with what was loaded and fills in
 * storedType, then the rows are written and the scheme is read again. The check and the write
 * share the same list of writes, so the write step relies on the check having run first.
 */
#include "circulation/ClassRanges.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "core/StoredNumbers.h"

namespace {

// Both the check and the write decide through this whether a typed text is blank, so they agree on
// which rows are inserts.
QString storedForm(const QString& text)
{
    return StoredFormOf(text, kClassRangeStored);
}

// Removes only trailing spaces; leading ones stay, since they make a different code.
QString trimmedRight(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// The code must be passed exactly as stored, because a row read as "A1 " is addressed with its
// blank.
QString rowCondition(const QString& clsId, const QString& circType)
{
    return QStringLiteral("cls_id=") + QuoteSqlText(clsId) + QStringLiteral(" AND circ_type_code=")
        + QuoteSqlText(circType);
}

// The row of the type as stored now; none when it has none.
short readStoredRange(const QString& clsId, const QString& circType, LoadedClassRange& range)
{
    ResultShape answer;
    const QString sql
        = QStringLiteral("SELECT circ_type_code, class FROM circ_type_sort WHERE ") + rowCondition(clsId, circType);
    if (LIB_DB_SelectAsStored(sql, answer) < 0)
        return -1;
    // Values are addressed by column, then row: (0, 0) is the code and (1, 0) the class text of
    // the first row.
    range = answer.recordCount() > 0
        ? LoadedClassRange(StoredClassRange { answer.value(0, 0).toString(), answer.value(1, 0) })
        : std::nullopt;
    return 0;
}

// The type's code as circ_type_code stores it, locked until the commit; empty when the type is gone.
short lockStoredType(const QString& circType, QString& stored)
{
    // The second half finds a code stored with trailing blanks, so "A1" from the grid also reaches
    // "A1 ".
    const QString condition = QStringLiteral("circ_type_code=") + QuoteSqlText(circType)
        + QStringLiteral(" OR RTRIM(circ_type_code)=") + QuoteSqlText(circType);
    stored.clear();
    if (LockRowsForCheck(QStringLiteral("circ_type_code"), condition) < 0)
        return -1;
    ResultShape answer;
    const QString sql = QStringLiteral("SELECT circ_type_code FROM circ_type_code WHERE ") + condition;
    if (LIB_DB_SelectAsStored(sql, answer) < 0)
        return -1;
    // An exact match wins wherever it stands; otherwise the first row is kept. For "A1", the rows
    // "A1 " and "A1" give "A1", while "A1 " alone gives "A1 ".
    for (int i = 0; i < answer.recordCount(); ++i) {
        const QString code = answer.value(0, i).toString();
        if (stored.isEmpty() || code == circType)
            stored = code;
    }
    return 0;
}

} // namespace

QString ClassRangeSelectSql(const QString& clsId)
{
    return QStringLiteral("SELECT circ_type_code, class FROM circ_type_sort WHERE cls_id=") + QuoteSqlText(clsId)
        + QStringLiteral(" ORDER BY circ_type_code ");
}

// The result has one entry per listed type, in the same order and with an empty entry where no row
// matches, so callers can index it by grid row.
QList<LoadedClassRange> ClassRangesOfTypes(const QStringList& circTypes, const ResultShape& schemeRows)
{
    QList<LoadedClassRange> ranges;
    for (const QString& code : circTypes) {
        LoadedClassRange found;
        for (int i = 0; i < schemeRows.recordCount(); ++i) {
            const QString stored = schemeRows.value(0, i).toString();
            // A padded match is taken only while nothing is found, but an exact one replaces it
            // and ends the search. The comparison is case-sensitive, so a row under "a1" is not
            // shown for "A1".
            if (stored == code || (!found && trimmedRight(stored) == code))
                found = StoredClassRange { stored, schemeRows.value(1, i) };
            if (stored == code)
                break;
        }
        ranges.append(found);
    }
    return ranges;
}

QString ClassRangeText(const LoadedClassRange& range)
{
    return range ? range->classText.toString() : QString();
}

// Returns 0 for a refusal as well as for a pass; the two differ only in whether refusal is set.
short CheckClassRangeWrites(
    const QString& clsId, const QString& schemeName, QList<ClassRangeWrite>& writes, WriteRefusal& refusal)
{
    // The whole table is locked because some rows must still be absent, and a row that does not
    // exist cannot be locked by itself.
    if (LockTableForCheck(QStringLiteral("circ_type_sort")) < 0)
        return -1;
    // The condition holds for a failed statement and for a refusal alike; the return inside tells
    // them apart, 0 for the refusal and -1 for the failure.
    if (RequireRowStored(QStringLiteral("classifica_code"), QStringLiteral("cls_id=") + QuoteSqlText(clsId),
            QStringLiteral("分类法“%1”").arg(schemeName), refusal)
            < 0
        || refusal)
        return refusal ? 0 : -1;
    const QString ranges = QStringLiteral("分类法“%1”中流通类型“%2”的区间分布");
    for (ClassRangeWrite& write : writes) {
        LoadedClassRange now;
        // A loaded row is looked up under its own stored code, blanks included; an absent one
        // under the code the grid lists.
        const QString storedCode = write.loaded ? write.loaded->circType : write.circType;
        if (readStoredRange(clsId, storedCode, now) < 0)
            return -1;
        // Two empty optionals are equal, so a row that was absent and still is passes. Loaded and
        // now different means changed, loaded and now gone means deleted, and not loaded but now
        // there means stored elsewhere.
        if (now != write.loaded) {
            const QString what = ranges.arg(schemeName, write.circType);
            refusal = RefuseWith(write.loaded ? (now ? ChangedElsewhereMessage(what) : DeletedElsewhereMessage(what))
                                              : StoredElsewhereMessage(what));
            return 0;
        }
        // Only an insert needs the type's stored code: an update or a delete keeps the code of its
        // row, and a blank text without a row writes nothing.
        if (write.loaded || storedForm(write.typed).isEmpty())
            continue;
        if (lockStoredType(write.circType, write.storedType) < 0)
            return -1;
        if (write.storedType.isEmpty()) {
            refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("流通类型“%1”").arg(write.circType)));
            return 0;
        }
        // Stored under a code with trailing blanks, a row may exist under that code too.
        if (write.storedType != write.circType) {
            // The first read looked under the grid's code and found nothing; this one looks under
            // the padded code that the insert would use.
            if (readStoredRange(clsId, write.storedType, now) < 0)
                return -1;
            if (now) {
                refusal = RefuseWith(StoredElsewhereMessage(ranges.arg(schemeName, write.circType)));
                return 0;
            }
        }
    }
    return 0;
}

short WriteClassRange(const QString& clsId, const ClassRangeWrite& write)
{
    const QString classText = storedForm(write.typed);
    if (write.loaded) {
        const QString condition = rowCondition(clsId, write.loaded->circType);
        if (classText.isEmpty())
            return LIB_DB_Execute(QStringLiteral("DELETE FROM circ_type_sort WHERE ") + condition, 0);
        // The values must stand in the order of the named columns: code first, then class text.
        const LoadedRow row { QStringLiteral("circ_type_sort"), QStringLiteral("circ_type_code,class"), condition, true,
            { write.loaded->circType, write.loaded->classText } };
        return WriteChangedColumns(row, { QStringLiteral("class") }, { classText });
    }
    if (classText.isEmpty())
        return 0;
    // Uses storedType rather than circType, so the new row carries the code exactly as
    // circ_type_code holds it. It is empty unless the check has filled it.
    const QString insert = QStringLiteral("INSERT INTO circ_type_sort (cls_id,circ_type_code,class) VALUES(")
        + QuoteSqlText(clsId) + QLatin1Char(',') + QuoteSqlText(write.storedType) + QLatin1Char(',')
        + QuoteSqlText(classText) + QLatin1Char(')');
    return LIB_DB_Execute(insert, 0);
}

short ReadClassRanges(const QString& clsId, const QStringList& circTypes, QList<LoadedClassRange>& ranges)
{
    ResultShape rows;
    if (LIB_DB_SelectAsStored(ClassRangeSelectSql(clsId), rows) < 0)
        return -1;
    // Assigned only after the select succeeded, so a failure leaves the caller's list as it was.
    ranges = ClassRangesOfTypes(circTypes, rows);
    return 0;
}

GuardedWrite WriteClassRanges(const QString& clsId, const QString& schemeName, QList<ClassRangeWrite>& writes,
    const QStringList& circTypes, QList<LoadedClassRange>& after)
{
    const auto check = [&](WriteRefusal& refusal) { return CheckClassRangeWrites(clsId, schemeName, writes, refusal); };
    // The return type is spelled out because the body returns both an int literal and a short,
    // which cannot be deduced together.
    return WriteChecked(check, [&]() -> short {
        // The first row that fails ends the loop and reports -1 for the save as a whole.
        for (const ClassRangeWrite& write : writes) {
            if (WriteClassRange(clsId, write) < 0)
                return -1;
        }
        return ReadClassRanges(clsId, circTypes, after);
    });
}
