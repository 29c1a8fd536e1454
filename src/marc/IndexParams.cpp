/*
 * Reads the index parameters from the database into global tables that the indexing code then
 * consults. Loading clears every shape first, then fills the group tables one MARC type at a time,
 * the title references, the short-index settings and the stopwords, stopping at the first failure.
 * The group tables share one row count, so they grow together as longer types arrive. Lookups work
 * on these globals alone and run no select.
 */
#include "marc/IndexParams.h"

#include "core/LibDb.h"
#include "core/LogFile.h"

#include <utility>

MarcGroupTable gIdxParams;
MarcGroupTable gListParams;
short gIdxParamRows = 0;
QStringList gTitleFieldsCn;
QStringList gTitleFieldsUs;
std::array<QString, 2> gShortIdxModes;
QString gShortIdxGroups;
std::array<QString, 4> gStopwords;

namespace {

constexpr int kStopwordRows = 4;
constexpr int kRequiredStopwordRows = 3;

// The title lists and the short-index group string are appended to and the row count only rises,
// so a reload without this would double the former and keep stale rows.
void clearShapes()
{
    gIdxParamRows = 0;
    gIdxParams.clear();
    gListParams.clear();
    gTitleFieldsCn.clear();
    gTitleFieldsUs.clear();
    gShortIdxModes.fill(QString());
    gShortIdxGroups.clear();
    gStopwords.fill(QString());
}

QString twoCharacterCode(const QString& code)
{
    // "7" becomes "7 " and "123" becomes "12"; codes looked up later must have this form to match.
    return code.leftJustified(2, u' ', true);
}

// Both tables hold rows 0 to gIdxParamRows, keeping what they hold.
void growTables()
{
    // One row more than the count: with 30 groups the rows are 0 to 30, the last one empty.
    gIdxParams.resize(gIdxParamRows + 1);
    gListParams.resize(gIdxParamRows + 1);
}

// The groups of one use type and MARC type into that type's column.
short loadGroups(int useType, int marcType, MarcGroupTable& table)
{
    const QString sql = QStringLiteral("SELECT marc_idx_grp, marc_idx_grp_name, stopword_flag, marc_field "
                                       "FROM marc_idx_para WHERE marc_type_id='%1' AND use_type='%2' "
                                       "ORDER BY marc_idx_grp")
                            .arg(marcType)
                            .arg(useType);
    ResultShape rs;
    if (LIB_DB_Select(sql, rs) < 0)
        return -1;
    // If type 0 has 30 groups and type 1 has 25, the count stays 30 and the rest of column 1 stays
    // empty.
    if (rs.recordCount() > gIdxParamRows)
        gIdxParamRows = short(rs.recordCount());
    growTables();
    for (int k = 0; k < rs.recordCount(); ++k) {
        MarcIndexGroup& g = table[k][marcType];
        g.grp = twoCharacterCode(rs.text(0, k));
        g.name = rs.text(1, k);
        g.stopword_flag = short(rs.number(2, k));
        g.fields = rs.text(3, k);
    }
    return 0;
}

short loadTitleFields(int marcType, QStringList& refs)
{
    const QString sql
        = QStringLiteral("SELECT marc_field FROM title_field WHERE marc_type_id='%1' ORDER BY serial").arg(marcType);
    if (LIB_DB_Select(sql, gRs) < 0)
        return -1;
    for (int i = 0; i < gRs.recordCount(); ++i)
        refs << gRs.text(0, i);
    return 0;
}

short loadShortIndex(int useType)
{
    ResultShape rs;
    if (LIB_DB_Select(
            QStringLiteral("SELECT marc_idx_grp, marc_field FROM marc_idx_para WHERE use_type='%1'").arg(useType), rs)
        < 0)
        return -1;
    for (int i = 0; i < rs.recordCount(); ++i) {
        // Each row overwrites the mode, so the last one read stands, while the group codes of use
        // type 2 accumulate, as in "01,03,".
        gShortIdxModes[useType == 2 ? 0 : 1] = rs.text(1, i);
        if (useType == 2)
            gShortIdxGroups += rs.text(0, i) + u',';
    }
    return 0;
}

// -1 for a failed select, -2 for too few rows.
short loadStopwords()
{
    if (LIB_DB_Select(QStringLiteral("SELECT stopword_cont, stopword_type FROM stopword ORDER BY stopword_type"), gRs)
        < 0)
        return -1;
    if (gRs.recordCount() < kRequiredStopwordRows)
        return -2;
    for (int i = 0; i < kStopwordRows; ++i)
        gStopwords[i] = gRs.text(0, i);
    return 0;
}

} // namespace

short LoadMarcIndexParams()
{
    // The old parameters are gone from here on; a failed select leaves only what was loaded before
    // it.
    clearShapes();
    for (int useType : { 0, 1 }) {
        for (int marcType = 0; marcType < kMarcTypeCount; ++marcType) {
            if (loadGroups(useType, marcType, useType == 0 ? gIdxParams : gListParams) < 0)
                return -1;
        }
    }
    growTables();
    if (loadTitleFields(0, gTitleFieldsCn) < 0 || loadTitleFields(1, gTitleFieldsUs) < 0)
        return -1;
    if (loadShortIndex(2) < 0 || loadShortIndex(3) < 0)
        return -1;
    const short stopwords = loadStopwords();
    if (stopwords == -2) {
        LIB_WriteLogFile(
            QString(), QStringLiteral("初始化MARC索引参数出错，请代码管理员检查marc_idx_para数据是否正确。"), 0);
    }
    return stopwords < 0 ? -1 : 0;
}

bool IsStopwordGroup(const QString& code)
{
    for (int row = 0; row < gIdxParamRows && row < gIdxParams.size(); ++row) {
        // Read as const: a detach from a shared copy would defeat the derivation plan's quick
        // check, which compares data pointers.
        const MarcIndexGroup& g = std::as_const(gIdxParams)[row][0];
        if (g.grp == code)
            return g.stopword_flag == 1;
    }
    return false;
}
