/*
 * Builds the table, column and procedure names of the three record families once, on first use,
 * and hands them out by reference. The references stay valid until the program ends, so callers
 * need not copy a family.
 */
#include "marc/MarcFamily.h"

namespace {

// Names that follow the prefix are put together here; the others are passed in whole, as their
// spelling follows no common pattern. The chunk prefix is separate because the families differ:
// marc gives marc01 to marc03, au_marc_ gives au_marc_01 to au_marc_03.
MarcFamily makeFamily(short kind, const QString& prefix, const QString& chunkPrefix, const QString& procSuffix,
    const QString& deleteName, const QString& dataRowInsert, const QString& indexRowInsert)
{
    MarcFamily f;
    f.kind = kind;
    f.headerTable = prefix;
    f.recNoColumn = prefix + QStringLiteral("_rec_no");
    f.dataTable = prefix + QStringLiteral("_data");
    for (int i = 0; i < 3; ++i)
        f.chunkColumns[i] = chunkPrefix + QStringLiteral("0%1").arg(i + 1);
    f.indexTable = prefix + QStringLiteral("_idx");
    f.numberTable = prefix + QStringLiteral("_number");
    f.headerInsert = QStringLiteral("Insert_") + procSuffix;
    f.headerUpdate = QStringLiteral("Update01_") + procSuffix;
    f.deleteBeforeUpdate = deleteName;
    f.dataRowInsert = dataRowInsert;
    f.numberRegister = QStringLiteral("SP_reg_") + prefix + QStringLiteral("_number");
    f.indexRowInsert = indexRowInsert;
    return f;
}

} // namespace

const MarcFamily& GetMarcFamily(short kind)
{
    static const std::array<MarcFamily, 3> families {
        makeFamily(0, QStringLiteral("marc"), QStringLiteral("marc"), QStringLiteral("Marc"),
            QStringLiteral("BM_DeleteMarc"), QStringLiteral("insert_marc_data"), QStringLiteral("INSERT_MARC_IDX")),
        makeFamily(1, QStringLiteral("asord_marc"), QStringLiteral("asord_marc"), QStringLiteral("Asord_Marc"),
            QStringLiteral("BM_DeleteAsordMarc"), QStringLiteral("insert_asord_marc_data"),
            QStringLiteral("INSERT_asord_MARC_IDX")),
        makeFamily(2, QStringLiteral("au_marc"), QStringLiteral("au_marc_"), QStringLiteral("AU_Marc"),
            QStringLiteral("BM_DeleteAUMarc"), QStringLiteral("insert_AU_marc_data"),
            QStringLiteral("INSERT_AU_MARC_IDX")),
    };
    // The kind is the position in the array, so the entries must stay in the order 0, 1, 2.
    return families[kind >= 0 && kind < 3 ? kind : 0];
}
