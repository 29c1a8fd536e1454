#include "marc/RecordLoading.h"

#include "core/LibDb.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/WideStorage.h"

#include <optional>

namespace {

// How the three loaders differ.
struct LoaderRules
{
    QString name;
    QString headerColumns;
    bool readsUseFlags = true; // use flag, cataloguer and date are read from the header
    bool emptyWithoutText = true; // no stored text: the empty record, no parse
    bool reportHeaderFailure = false;
    bool reportOtherFailures = false;
    bool keepNumberOnBadText = false; // a text that does not parse: the empty record keeps the number
};

const LoaderRules& rulesOf(short kind)
{
    static const QString withFlags = QStringLiteral(
        " SELECT marc_type, doc_type_code, lang_code, country_code, marc_use_flag, cata_oper, cata_date ");
    static const LoaderRules rules[] = {
        { .name = QStringLiteral("LoadMarc"), .headerColumns = withFlags, .keepNumberOnBadText = true },
        { .name = QStringLiteral("LoadAsordMarc"),
            .headerColumns = QStringLiteral(" SELECT marc_type, doc_type_code, lang_code, country_code  "),
            .readsUseFlags = false,
            .emptyWithoutText = false,
            .reportOtherFailures = true },
        { .name = QStringLiteral("LoadAuMarc"),
            .headerColumns = withFlags,
            .reportHeaderFailure = true,
            .reportOtherFailures = true },
    };
    return rules[kind];
}

// The chunks exactly as stored, in both storage modes: no trimming (a chunk may end in a blank of the
// record), NULL read as nothing. Wide storage needs no slicing through dump on the way: the connection
// hands over the server's Unicode text as it stands, and dump's slices decode to the very same
// characters, only at many times the cost (the server walks every character of every slice).
std::optional<QString> readStoredText(const MarcFamily& family, const QString& recno, const QString& source)
{
    gSql = QStringLiteral("SELECT ") + family.chunkColumns[0] + u',' + family.chunkColumns[1] + u','
        + family.chunkColumns[2] + QStringLiteral(" FROM ") + family.dataTable + QStringLiteral(" WHERE ")
        + family.recNoColumn + QStringLiteral("=") + QuoteSqlText(recno) + QStringLiteral(" ORDER BY data_serial");
    auto ds = gOraDatabase ? gOraDatabase->CreateDynaset(gSql, 0) : nullptr;
    if (!ds) {
        FillErrorRecord(ErrKind::Select, GetOraErrorCode(),
            gOraDatabase ? gOraDatabase->LastServerErrText() : QStringLiteral("ORA-03114: not connected"), source);
        gResult = -1;
        return std::nullopt;
    }
    QString text;
    for (ds->MoveFirst(); !ds->Eof(); ds->MoveNext()) {
        for (int col = 0; col < 3; ++col) {
            const QVariant v = ds->FieldValue(col);
            if (!v.isNull())
                text += v.toString();
        }
    }
    ds->Close();
    return text;
}

void fillHeader(MarcRecord& record, const ResultShape& header, bool withFlags)
{
    record.marc_type = header.text(0, 0);
    record.doc_type = header.text(1, 0);
    record.lang = header.text(2, 0);
    record.country = header.text(3, 0);
    if (withFlags) {
        record.use_flag = header.text(4, 0);
        record.cata_oper = header.text(5, 0);
        record.cata_date = header.text(6, 0);
    }
}

MarcRecord failed(bool reported)
{
    if (reported)
        ReportMarcError();
    return MarcRecord();
}

MarcRecord loadRecord(short kind, const QString& recno)
{
    const LoaderRules& rules = rulesOf(kind);
    const MarcFamily& family = GetMarcFamily(kind);
    ResultShape header;
    gSql = rules.headerColumns + QStringLiteral(" FROM ") + family.headerTable + QStringLiteral(" WHERE ")
        + family.recNoColumn + QStringLiteral("=") + QuoteSqlText(recno);
    gResult = LIB_DB_Select(gSql, header);
    if (gResult < 0)
        return failed(rules.reportHeaderFailure);

    std::optional<QString> text = readStoredText(family, recno, rules.name);
    if (!text)
        return failed(rules.reportOtherFailures);
    if (text->isEmpty() && rules.emptyWithoutText)
        return MarcRecord();
    if (!text->endsWith(QChar(Iso::RecordEnd)))
        *text += QChar(Iso::RecordEnd);

    MarcRecord record;
    QString why;
    if (StoredTextToMarc(*text, record, &why) < 0) {
        RaiseMarcError(rules.name, QStringLiteral("记录%1无法解析：%2").arg(recno, why));
        gResult = -1;
        MarcRecord empty = failed(rules.reportOtherFailures);
        if (rules.keepNumberOnBadText)
            empty.recno = recno;
        return empty;
    }
    record.kind = kind;
    record.recno = recno;
    fillHeader(record, header, rules.readsUseFlags);
    return record;
}

} // namespace

std::optional<QString> ReadStoredMarcText(short kind, const QString& recno)
{
    return readStoredText(GetMarcFamily(kind), recno, rulesOf(kind).name);
}

MarcRecord LoadMarc(const QString& recno)
{
    return loadRecord(0, recno);
}

MarcRecord LoadAsordMarc(const QString& recno)
{
    return loadRecord(1, recno);
}

MarcRecord LoadAuMarc(const QString& recno)
{
    return loadRecord(2, recno);
}
