/*
 * Runs the selects on the MARC index tables one after another and reports whether they worked: 0
 * at the end, -1 at the first that fails. The three helpers cover marc_idx_para and title_field,
 * and the last statement reads stopword, whose row count is checked too. Each statement passes
 * through the shared gSql, and the last one leaves its rows in the shared gRs.
 */
#include "app/InterimMarcIndexParams.h"

#include "core/LibDb.h"
#include "core/LogFile.h"

namespace {

constexpr int kMinStopwordRows = 3;

bool select(const QString& sql)
{
    // The rows go into a local shape and are dropped on return, so gRs is left alone by the
    // helpers.
    ResultShape rows;
    gSql = sql;
    return LIB_DB_Select(gSql, rows) == 0;
}

bool selectIndexGroups()
{
    // Two use types by four MARC types make eight selects, and the first failure ends the loops.
    for (int useType : { 0, 1 }) {
        for (int marcType = 0; marcType < 4; ++marcType) {
            if (!select(QStringLiteral("SELECT marc_idx_grp, marc_idx_grp_name, stopword_flag, marc_field FROM "
                                       "marc_idx_para WHERE marc_type_id = '%1' AND use_type = '%2' ORDER BY "
                                       "marc_idx_grp")
                            .arg(marcType)
                            .arg(useType)))
                return false;
        }
    }
    return true;
}

bool selectTitleFields()
{
    for (int marcType : { 0, 1 }) {
        if (!select(QStringLiteral("SELECT marc_field FROM title_field WHERE marc_type_id = '%1' ORDER BY serial")
                        .arg(marcType)))
            return false;
    }
    return true;
}

bool selectShortIndexRows()
{
    for (int useType : { 2, 3 }) {
        if (!select(QStringLiteral("SELECT marc_idx_grp, marc_field FROM marc_idx_para WHERE use_type = '%1'")
                        .arg(useType)))
            return false;
    }
    return true;
}

} // namespace

short LoadInterimMarcIndexParams()
{
    if (!selectIndexGroups() || !selectTitleFields() || !selectShortIndexRows())
        return -1;
    gSql = QStringLiteral("SELECT stopword_cont, stopword_type FROM stopword ORDER BY stopword_type");
    if (LIB_DB_Select(gSql, gRs) < 0)
        return -1;
    // Two rows fail and are logged, three pass. This is the one failure that this function logs
    // itself.
    if (gRs.recordCount() < kMinStopwordRows) {
        LIB_WriteLogFile(QStringLiteral("初始化MARC索引参数"),
            QStringLiteral("初始化MARC索引参数出错，请代码管理员检查marc_idx_para数据是否正确。"));
        return -1;
    }
    return 0;
}
