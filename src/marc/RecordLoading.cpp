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
    const QString sql = QStringLiteral("SELECT ") + family.chunkColumns[0] + u',' + family.chunkColumns[1] + u','
        + family.chunkColumns[2] + QStringLiteral(" FROM ") + family.dataTable + QStringLiteral(" WHERE ")
        + family.recNoColumn + QStringLiteral("=") + QuoteSqlText(recno) + QStringLiteral(" ORDER BY data_serial");
    auto ds = gOraDatabase ? gOraDatabase->CreateDynaset(sql, 0) : nullptr;
    if (!ds) {
        FillErrorRecord(ErrKind::Select, GetOraErrorCode(),
            gOraDatabase ? gOraDatabase->LastServerErrText() : QStringLiteral("ORA-03114: not connected"), source, sql);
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

// The header's columns and the data rows' chunks in one statement, the number bound: the header row
// (when there is one) first with its columns, then the data rows in order with their chunks.
const QString& atOnceSelect(short kind)
{
    static const auto make = [](short k) {
        const MarcFamily& f = GetMarcFamily(k);
        const QString columns = rulesOf(k).headerColumns.trimmed().mid(QStringLiteral("SELECT").size()).trimmed();
        const qsizetype count = columns.count(u',') + 1;
        QStringList noHeader;
        for (qsizetype i = 0; i < count; ++i)
            noHeader << QStringLiteral("NULL");
        const QString where = QStringLiteral(" WHERE ") + f.recNoColumn + QStringLiteral("=?");
        return QStringLiteral("SELECT 0, 0, ") + columns + QStringLiteral(", NULL, NULL, NULL FROM ") + f.headerTable
            + where + QStringLiteral(" UNION ALL SELECT 1, data_serial, ") + noHeader.join(QStringLiteral(", "))
            + QStringLiteral(", ") + f.chunkColumns[0] + u',' + f.chunkColumns[1] + u',' + f.chunkColumns[2]
            + QStringLiteral(" FROM ") + f.dataTable + where + QStringLiteral(" ORDER BY 1, 2");
    };
    static const QString statements[] = { make(0), make(1), make(2) };
    return statements[kind];
}

// Appends a data row's chunks to a record's text exactly as stored: NULL as nothing.
void AppendChunks(const db::CellRef* chunks, qsizetype count, QString& text)
{
    for (qsizetype c = 0; c < count; ++c) {
        const db::CellRef& cell = chunks[c];
        if (cell.kind == db::CellRef::Text)
            text += QString::fromUtf8(cell.data, cell.size);
        else if (cell.kind != db::CellRef::Null)
            text += cell.toVariant().toString();
    }
}

} // namespace

void StoredRecordSink::columns(const QVector<db::Column>& columns, qsizetype)
{
    answers.emplace_back();
    m_columns = columns.size();
    m_rows = 0;
}

void StoredRecordSink::row(const db::CellRef* cells)
{
    constexpr qsizetype headerFrom = 2;
    const qsizetype chunksFrom = m_columns - 3;
    Answer& answer = answers.back();
    if (m_rows++ == 0 && cells[0].toVariant().toLongLong() == 0) {
        answer.header.reset(1, int(chunksFrom - headerFrom));
        for (qsizetype c = headerFrom; c < chunksFrom; ++c)
            answer.header.setCell(int(c - headerFrom), 2, SelectedCellText(cells[c].toVariant()));
        return;
    }
    AppendChunks(cells + chunksFrom, m_columns - chunksFrom, answer.text);
}

const QString& StoredRecordSelect(short kind)
{
    return atOnceSelect(kind);
}

namespace {

// Reads the header and the stored text with one statement, which the shared server answers in one
// round trip. False when the statement failed; *lost then says whether the connection went with it.
bool readAtOnce(short kind, const QString& recno, ResultShape& header, QString& text, bool* lost)
{
    if (!gOraDatabase)
        return false;
    db::Connection& c = gOraDatabase->connection();
    StoredRecordSink sink;
    if (!c.queryRows(atOnceSelect(kind), sink, { recno, recno }) || sink.answers.size() != 1) {
        *lost = c.isBroken();
        return false;
    }
    header = std::move(sink.answers.front().header);
    text += sink.answers.front().text;
    return true;
}

// The record from its header and stored text, as the loader of kind makes it.
MarcRecord recordFrom(short kind, const QString& recno, const ResultShape& header, QString text)
{
    const LoaderRules& rules = rulesOf(kind);
    if (text.isEmpty() && rules.emptyWithoutText)
        return MarcRecord();
    if (!text.endsWith(QChar(Iso::RecordEnd)))
        text += QChar(Iso::RecordEnd);

    MarcRecord record;
    QString why;
    if (StoredTextToMarc(text, record, &why) < 0) {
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

MarcRecord loadRecord(short kind, const QString& recno)
{
    const LoaderRules& rules = rulesOf(kind);
    const MarcFamily& family = GetMarcFamily(kind);
    ResultShape header;
    std::optional<QString> text;
    bool lost = false;
    if (QString both; readAtOnce(kind, recno, header, both, &lost)) {
        gResult = 0;
        text = std::move(both);
    } else {
        // Header and data read apart, for the failure to name the statement that failed; a lost
        // connection fails as the header's select, the first read, would have.
        header = ResultShape();
        const QString sql = rules.headerColumns + QStringLiteral(" FROM ") + family.headerTable
            + QStringLiteral(" WHERE ") + family.recNoColumn + QStringLiteral("=") + QuoteSqlText(recno);
        if (lost) {
            FillErrorRecord(ErrKind::Select, GetOraErrorCode(), gOraDatabase->LastServerErrText(),
                QStringLiteral("LIB_DB_Select"), sql);
            gResult = -1;
            return failed(rules.reportHeaderFailure);
        }
        gResult = LIB_DB_Select(sql, header);
        if (gResult < 0)
            return failed(rules.reportHeaderFailure);
        text = readStoredText(family, recno, rules.name);
    }
    if (!text)
        return failed(rules.reportOtherFailures);
    return recordFrom(kind, recno, header, std::move(*text));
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

MarcRecord StoredRecordSink::take(short kind, const QString& recno)
{
    if (answers.size() != 1)
        return MarcRecord();
    Answer answer = std::move(answers.front());
    answers.clear();
    gResult = 0;
    return recordFrom(kind, recno, answer.header, std::move(answer.text));
}

namespace {

// The at-once select's answers of many records, read with two selects for them all: their header rows,
// then their data rows in the order of their numbers and serials, which the data table's key gives
// without a sort. Each record's answer is what the at-once select of it alone gives: the embedded
// database runs that select, with the sort its union needs, once a record, at the cost of the two reads.
class RecordsTogetherSink : public db::RowSink
{
public:
    explicit RecordsTogetherSink(const QStringList& recnos)
        : answers(size_t(recnos.size()))
    {
        m_at.reserve(recnos.size());
        for (qsizetype i = 0; i < recnos.size(); ++i)
            m_at.insert(recnos[i], size_t(i));
    }
    // The header select's rows come first, the data select's after: header says which is read.
    bool header = true;

    void columns(const QVector<db::Column>& columns, qsizetype) override { m_columns = columns.size(); }
    void row(const db::CellRef* cells) override
    {
        const QString recno = QString::fromUtf8(cells[0].data, cells[0].size);
        if (recno != m_last) {
            m_last = recno;
            const auto it = m_at.constFind(recno);
            m_answer = it == m_at.constEnd() ? nullptr : &answers[*it];
        }
        if (!m_answer)
            return;
        if (header) {
            m_answer->header.reset(1, int(m_columns - 1));
            for (qsizetype c = 1; c < m_columns; ++c)
                m_answer->header.setCell(int(c - 1), 2, SelectedCellText(cells[c].toVariant()));
            return;
        }
        AppendChunks(cells + 1, m_columns - 1, m_answer->text);
    }

    std::vector<StoredRecordSink::Answer> answers;

private:
    QHash<QString, size_t> m_at;
    QString m_last;
    StoredRecordSink::Answer* m_answer = nullptr;
    qsizetype m_columns = 0;
};

// The stored rows of the catalogue records of recnos with the two selects of RecordsTogetherSink.
// False when a select failed, or when a number ends in a blank (which a key compared as text might not
// tell from another).
bool readRecordsTogether(const QStringList& recnos, std::vector<StoredRecordSink::Answer>& answers)
{
    QVariantList args;
    args.reserve(recnos.size());
    for (const QString& recno : recnos) {
        if (recno.isEmpty() || recno.endsWith(u' '))
            return false;
        args.append(recno);
    }
    const MarcFamily& f = GetMarcFamily(0);
    QString marks = QStringLiteral("?");
    for (qsizetype i = 1; i < recnos.size(); ++i)
        marks += QStringLiteral(",?");
    const QString where = QStringLiteral(" WHERE ") + f.recNoColumn + QStringLiteral(" IN (") + marks + u')';
    const QString columns = rulesOf(0).headerColumns.trimmed().mid(QStringLiteral("SELECT").size()).trimmed();
    db::Connection& c = gOraDatabase->connection();
    RecordsTogetherSink sink(recnos);
    if (!c.queryRows(QStringLiteral("SELECT ") + f.recNoColumn + u',' + columns + QStringLiteral(" FROM ")
                + f.headerTable + where,
            sink, args))
        return false;
    sink.header = false;
    if (!c.queryRows(QStringLiteral("SELECT ") + f.recNoColumn + u',' + f.chunkColumns[0] + u',' + f.chunkColumns[1]
                + u',' + f.chunkColumns[2] + QStringLiteral(" FROM ") + f.dataTable + where
                + QStringLiteral(" ORDER BY ") + f.recNoColumn + QStringLiteral(", data_serial"),
            sink, args))
        return false;
    answers = std::move(sink.answers);
    return true;
}

// The same answers with the at-once select run for each record: the shared server answers them all
// in one round trip.
bool readRecordsEach(const QStringList& recnos, std::vector<StoredRecordSink::Answer>& answers)
{
    QVector<QVariantList> params;
    params.reserve(recnos.size());
    for (const QString& recno : recnos)
        params.append(QVariantList { recno, recno });
    StoredRecordSink sink;
    sink.answers.reserve(size_t(recnos.size()));
    if (!gOraDatabase->connection().queryEach(atOnceSelect(0), params, sink)
        || sink.answers.size() != size_t(recnos.size()))
        return false;
    answers = std::move(sink.answers);
    return true;
}

} // namespace

bool StoredMarcBatch::readAhead(const QStringList& recnos)
{
    m_rows.clear();
    if (!gOraDatabase || recnos.isEmpty())
        return false;
    std::vector<StoredRecordSink::Answer> answers;
    const bool together = gOraDatabase->connection().backend() == db::Backend::Sqlite;
    if (!(together ? readRecordsTogether(recnos, answers) : readRecordsEach(recnos, answers)))
        return false;
    m_rows.reserve(recnos.size());
    for (qsizetype i = 0; i < recnos.size(); ++i)
        m_rows.insert(recnos[i], { std::move(answers[size_t(i)].header), std::move(answers[size_t(i)].text) });
    return true;
}

MarcRecord StoredMarcBatch::take(const QString& recno)
{
    auto it = m_rows.find(recno);
    if (it == m_rows.end())
        return LoadMarc(recno);
    StoredRows rows = std::move(*it);
    m_rows.erase(it);
    gResult = 0;
    return recordFrom(0, recno, rows.header, std::move(rows.text));
}
