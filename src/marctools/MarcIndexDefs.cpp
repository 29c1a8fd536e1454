#include "marctools/MarcIndexDefs.h"

#include "core/LibDb.h"

#include <algorithm>

namespace {

constexpr int kLastCode = 99;
const QString kShortIndexName = QStringLiteral("特色索引");
const QString kUsModeCode = QStringLiteral("02");

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// The code as a number, when it is one (digits only, blanks around allowed).
bool codeNumber(const QString& code, int& number)
{
    const QString digits = code.trimmed();
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    bool ok = false;
    number = digits.toInt(&ok);
    return ok;
}

QString quoted(int number)
{
    return QuoteSqlText(QString::number(number));
}

QString procCall(const QStringList& quotedArguments)
{
    return QStringLiteral("insert_marc_idx_para ") + quotedArguments.join(u',');
}

} // namespace

QString ProposeMarcGroupCode(const QStringList& codes)
{
    const auto taken = [&codes](int number) { return codes.contains(twoDigits(number)); };
    QList<int> numbers;
    for (const QString& code : codes) {
        int number = 0;
        if (codeNumber(code, number))
            numbers.append(number);
    }
    for (int i = 0; i + 1 < numbers.size(); ++i) {
        const int last = std::min(numbers[i + 1] - 1, kLastCode);
        for (int candidate = std::max(numbers[i] + 1, 1); candidate <= last; ++candidate)
            if (!taken(candidate))
                return twoDigits(candidate);
    }
    const int rowsPlusOne = int(codes.size()) + 1;
    const int start = rowsPlusOne <= kLastCode ? rowsPlusOne : 1;
    for (int step = 0; step < kLastCode; ++step) {
        const int candidate = (start - 1 + step) % kLastCode + 1;
        if (!taken(candidate))
            return twoDigits(candidate);
    }
    return QString();
}

QStringList MarcIndexParamCalls(const MarcIndexDefs& defs)
{
    QStringList calls;
    for (const MarcShortGroupRow& row : defs.shortGroups)
        if (row.ticked)
            calls << procCall({ quoted(2), QStringLiteral("'0'"), QuoteSqlText(row.code), QuoteSqlText(kShortIndexName),
                QStringLiteral("'0'"), QuoteSqlText(defs.shortModes[0]) });
    calls << procCall({ quoted(3), QStringLiteral("'0'"), QuoteSqlText(kUsModeCode), QuoteSqlText(kShortIndexName),
        QStringLiteral("'0'"), QuoteSqlText(defs.shortModes[1]) });
    for (int useType = 0; useType < 2; ++useType) {
        for (int marcType = 0; marcType < kMarcIndexGrids / 2; ++marcType) {
            for (const MarcGroupRow& row : defs.groups[4 * useType + marcType]) {
                if (row.code.isEmpty())
                    continue;
                calls << procCall({ quoted(useType), quoted(marcType), QuoteSqlText(row.code), QuoteSqlText(row.name),
                    QuoteSqlText(row.stopwordFlag), QuoteSqlText(row.fields) });
            }
        }
    }
    return calls;
}

QStringList TitleFieldInserts(const std::array<QStringList, kTitleGrids>& titles)
{
    QStringList inserts;
    for (int marcType = 0; marcType < kTitleGrids; ++marcType) {
        for (int serial = 1; serial <= titles[marcType].size(); ++serial)
            inserts << QStringLiteral(" INSERT INTO title_field(marc_type_id,serial,marc_field) VALUES( ") + quoted(marcType)
                    + u',' + quoted(serial) + u',' + QuoteSqlText(titles[marcType][serial - 1]) + u')';
    }
    return inserts;
}

QString ClearMarcIndexParams()
{
    return QStringLiteral("DELETE FROM marc_idx_para");
}

QString ClearTitleFields()
{
    return QStringLiteral(" DELETE FROM title_field ");
}

QString MarcGroupRowsCondition(const QString& code, int marcType)
{
    return QStringLiteral(" WHERE marc_idx_grp= ") + QuoteSqlText(code) + QStringLiteral(" AND (marc_type_id= ")
        + quoted(marcType) + QStringLiteral(" OR marc_type_id= ") + quoted(marcType + 4)
        + QStringLiteral(") AND use_type<> ") + quoted(3);
}
