// Saving records of the three families: numbering, header, data rows, index rows and summary, on both
// backends and in both storage modes; failures leave nothing half-written.
#include "MarcStoreSupport.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/IndexParams.h"
#include "marc/IndexTerms.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/MarcSummary.h"
#include "marc/RecordSaving.h"
#include "platform/text/Gbk.h"
#include "support/ScriptedMessages.h"

#include <QFile>

#include <algorithm>

namespace {

class RecordSavingTest : public MarcStoreTest
{
protected:
    static QStringList derivedRows(const MarcRecord& r)
    {
        QStringList out;
        for (const MarcIndexEntry& e : DeriveIndexTerms(r, StopwordScope::EveryType))
            out << e.grp + u'|' + e.field + u'|' + e.term;
        out.sort();
        return out;
    }
    static QString headerOf(short kind, const QString& recno)
    {
        const MarcFamily& f = GetMarcFamily(kind);
        const QString columns = kind == 1 ? QStringLiteral("marc_type, doc_type_code, lang_code, country_code")
                                          : QStringLiteral("marc_type, doc_type_code, lang_code, country_code, "
                                                           "marc_use_flag, cata_oper, cata_date");
        return rows(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'").arg(columns, f.headerTable, f.recNoColumn, recno))
            .value(0);
    }
    static int storedRows(short kind)
    {
        const MarcFamily& f = GetMarcFamily(kind);
        return count(QStringLiteral("SELECT count(*) FROM ") + f.headerTable)
            + count(QStringLiteral("SELECT count(*) FROM ") + f.dataTable)
            + count(QStringLiteral("SELECT count(*) FROM ") + f.indexTable);
    }
};

// The directory index of the first field with the tag, -1 when there is none.
int fieldIndex(const MarcRecord& r, const char* tag)
{
    for (int i = 0; i < r.count; ++i) {
        if (r.dir[i].tag.text() == QLatin1String(tag))
            return i;
    }
    return -1;
}

// A text of count single-byte characters.
QString letters(int count)
{
    return QString(count, u'x');
}

} // namespace

TEST(StoredTextChunks, CutsFallOnCharactersAndBlanks)
{
    struct Case
    {
        QString text;
        QList<int> chunkBytes;
    } cases[] = {
        { letters(4500), { 2000, 2000, 500 } },
        { letters(7000), { 2000, 2000, 2000, 1000 } },
        { letters(1999) + QStringLiteral("书") + letters(10), { 1999, 12 } }, // 书 would take bytes 2000 and 2001
        { letters(1990) + QString(20, u' ') + letters(10), { 1990, 30 } }, // the blanks begin the next chunk
        { u'a' + QString(2500, u' ') + u'b', { 1, 2000, 501 } }, // a part of blanks only is cut as it is
        { QString(), {} },
    };
    for (const Case& c : cases) {
        const QStringList chunks = SplitStoredText(c.text);
        QList<int> bytes;
        for (const QString& chunk : chunks)
            bytes << int(gbk::byteLength(chunk));
        EXPECT_EQ(bytes, c.chunkBytes) << c.text.size();
        EXPECT_EQ(chunks.join(QString()), c.text);
    }
}

TEST_P(RecordSavingTest, TheThreeFamiliesSaveAndLoad)
{
    const QString today = GetSysInfo(1).toString();
    struct Family
    {
        short kind;
        const char* file;
        int index;
        QString type;
    } families[] = { { 0, "cnmarc.iso", 1, QStringLiteral("C") }, { 1, "usmarc.iso", 1, QStringLiteral("U") },
        { 2, "authority.iso", 0, QStringLiteral("c") } };
    for (const Family& f : families) {
        SCOPED_TRACE(f.kind);
        MarcRecord r = fixtureRecord(f.file, f.index, f.kind, f.type);
        r.cata_oper = QStringLiteral("OLD");
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
        EXPECT_EQ(r.recno, QStringLiteral("0000000001")); // each family numbers from its own register
        EXPECT_EQ(FieldList(r).value(0), QStringLiteral("001|0000000001"));
        EXPECT_EQ(LeaderNumber(r, kLeaderRecordLength), RecordByteLength(r));
        EXPECT_EQ(r.lang.view(), u"chi"); // the record keeps its own letters

        const MarcRecord loaded = load(f.kind, r.recno);
        EXPECT_EQ(FieldList(loaded), FieldList(r));
        EXPECT_EQ(MarcToIso(loaded), MarcToIso(r));
        EXPECT_EQ(headerOf(f.kind, r.recno),
            f.kind == 1 ? f.type + QStringLiteral("|01|CHI|CN")
                        : f.type + QStringLiteral("|01|CHI|CN|3|ADM|") + today); // stamped, not the cataloguer's
        EXPECT_EQ(indexRows(f.kind, r.recno), derivedRows(r));
        EXPECT_FALSE(indexRows(f.kind, r.recno).isEmpty());
    }
    const QString summary = QStringLiteral("m_call_no, m_title, m_author, m_publisher, m_pub_year, m_isbn");
    EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM marc").arg(summary)),
        QStringList { QStringLiteral(
            "<null>|信息检索.第二题名:理论与方法.第2部分,检索语言|张三著|上海科学技术出版社|c1998.|7-301-04815-7") });
    EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM asord_marc").arg(summary)),
        QStringList { QStringLiteral("<null>|The history of art /|Gombrich, E. H.|Phaidon,|1995.|0500203350") });
    EXPECT_EQ(rows(QStringLiteral("SELECT m_classno, m_heading, m_see, m_seealso FROM au_marc")),
        QStringList { QStringLiteral("I210|鲁迅|周树人|周作人") });
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(gErrKind, ErrKind::None);
}

// A record with a number is saved by deleting its rows and writing them again.
TEST_P(RecordSavingTest, SavingAgainRewritesTheRows)
{
    MarcRecord r = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    ASSERT_EQ(SaveMarc(r, 0), 0);
    const int idxBefore = indexRows(0, r.recno).size();
    AddMarcField(r, { FixedText<3>(u"606"), QStringLiteral("0 "), Sub(u'a', QStringLiteral("图书馆学")) });
    AddMarcField(r, { FixedText<3>(u"330"), QStringLiteral("  "), Sub(u'a', QString(3000, QChar(u'文'))) });
    ASSERT_EQ(SaveMarc(r, 0), 0);
    EXPECT_EQ(r.recno, QStringLiteral("0000000001"));
    EXPECT_EQ(FieldList(load(0, r.recno)), FieldList(r));
    EXPECT_EQ(indexRows(0, r.recno), derivedRows(r));
    EXPECT_EQ(indexRows(0, r.recno).size(), idxBefore + 1); // the subject term; no row twice
    // 6000 bytes of 330 and the rest: three chunks in row 0 and the rest in row 1, its unused chunks NULL.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT data_serial, marc02 IS NULL, marc03 IS NULL FROM marc_data ORDER BY data_serial")),
        (QStringList { QStringLiteral("0|0|0"), QStringLiteral("1|1|1") }));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT marc_number FROM marc_number")), 1);
}

// The update path of each family: its delete, header update and rows; the copy-cataloguing columns of
// the acquisition side are kept.
TEST_P(RecordSavingTest, EveryFamilyUpdatesItsRows)
{
    MarcRecord records[] = { fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C")),
        fixtureRecord("usmarc.iso", 0, 1, QStringLiteral("U")),
        fixtureRecord("authority.iso", 1, 2, QStringLiteral("u")) };
    for (MarcRecord& r : records)
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE asord_marc SET asord_marc_extra1 = 'ACQ'")), 0);
    for (MarcRecord& r : records) {
        SCOPED_TRACE(r.kind);
        AddMarcField(r, { FixedText<3>(u"680"), QStringLiteral("  "), Sub(u'a', QStringLiteral("附注")) });
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
        EXPECT_EQ(r.recno, QStringLiteral("0000000001"));
        EXPECT_EQ(FieldList(load(r.kind, r.recno)), FieldList(r));
        EXPECT_EQ(indexRows(r.kind, r.recno), derivedRows(r));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + GetMarcFamily(r.kind).dataTable), 1);
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT asord_marc_extra1, asord_marc_extra2 FROM asord_marc")),
        QStringList { QStringLiteral("ACQ|<null>") });
    EXPECT_EQ(headerOf(2, QStringLiteral("0000000001")).section(u'|', 0, 5), QStringLiteral("u|01|CHI|CN|3|ADM"));
}

// A record deleted (header, data and index rows) after it was read: saving it again fails, and
// nothing of it comes back under its old number, in every family.
TEST_P(RecordSavingTest, ARecordDeletedSinceItWasReadIsNeverStoredAgain)
{
    MarcRecord records[] = { fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C")),
        fixtureRecord("usmarc.iso", 0, 1, QStringLiteral("U")),
        fixtureRecord("authority.iso", 1, 2, QStringLiteral("u")) };
    for (MarcRecord& r : records)
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
    for (MarcRecord& r : records) {
        SCOPED_TRACE(r.kind);
        const MarcFamily& f = GetMarcFamily(r.kind);
        for (const QString& table : { f.indexTable, f.dataTable, f.headerTable })
            ASSERT_EQ(LIB_DB_Execute(QStringLiteral("DELETE FROM ") + table), 0);
        reports.clear();
        AddMarcField(r, { FixedText<3>(u"680"), QStringLiteral("  "), Sub(u'a', QStringLiteral("附注")) });
        EXPECT_LT(SaveMarc(r, 0), 0);
        EXPECT_EQ(reports.size(), 1);
        EXPECT_EQ(storedRows(r.kind), 0);
    }
}

// The summary is written with the header row, in a new record's insert and in an update: the row holds
// what the summary's own update writes over it, values cut to their columns, a value cut to nothing as
// an empty text and a missing one as NULL.
TEST_P(RecordSavingTest, TheHeaderRowHoldsTheSummaryItsUpdateWrites)
{
    const auto header = [](short kind, const QString& recno) {
        const MarcFamily& f = GetMarcFamily(kind);
        return rows(QStringLiteral("SELECT * FROM %1 WHERE %2 = '%3'").arg(f.headerTable, f.recNoColumn, recno));
    };
    // The row after the summary's update has written every summary column over other values.
    const auto rewritten = [&](const MarcRecord& r) {
        const MarcFamily& f = GetMarcFamily(r.kind);
        QStringList sets;
        for (const QString& column : MarcSummaryColumnNames(r.kind))
            sets << column + QStringLiteral(" = 'x'");
        EXPECT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = '%4'")
                                     .arg(f.headerTable, sets.join(u','), f.recNoColumn, r.recno)),
            0);
        EXPECT_EQ(UpdateMarcSummary(r), 0);
        return header(r.kind, r.recno);
    };
    const QString titles[] = { QString(120, u' '), QStringLiteral("T") + QString(60, QChar(u'书')),
        QStringLiteral("O'Brien's \"atlas\"") };
    QList<MarcRecord> records;
    for (const QString& t : titles) {
        MarcRecord r = fixtureRecord("cnmarc.iso", 1, 0, QStringLiteral("C"));
        const QString body = QStringLiteral("1 ") + Sub(u'a', t);
        EXPECT_EQ(ReplaceMarcField(r, fieldIndex(r, "200"), { FixedText<3>(u"200"), body.left(2), body.mid(2) }), 0);
        records << r;
    }
    records << fixtureRecord("usmarc.iso", 0, 1, QStringLiteral("U"))
            << fixtureRecord("authority.iso", 1, 2, QStringLiteral("u"));
    ASSERT_TRUE(gMarcSummary);
    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        MarcRecord& r = records[i];
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
        const QStringList inserted = header(r.kind, r.recno);
        ASSERT_EQ(inserted.size(), 1);
        EXPECT_EQ(inserted, rewritten(r));

        AddMarcField(r, { FixedText<3>(u"701"), QStringLiteral(" 0"), Sub(u'a', QStringLiteral("增补者")) });
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
        EXPECT_EQ(header(r.kind, r.recno), rewritten(r));
    }
    // The first title, all blanks, was cut to nothing: an empty text, not NULL.
    EXPECT_EQ(
        rows(
            QStringLiteral("SELECT m_title IS NULL, m_title FROM marc WHERE marc_rec_no = '%1'").arg(records[0].recno)),
        QStringList { QStringLiteral("0|") });
    EXPECT_EQ(rows(QStringLiteral("SELECT m_title FROM marc WHERE marc_rec_no = '%1'").arg(records[1].recno)),
        QStringList { QStringLiteral("T") + QString(49, QChar(u'书')) });
    EXPECT_TRUE(reports.isEmpty());
}

// A schema whose header tables keep no summary: the header procedures alone write the row.
TEST_P(RecordSavingTest, HeadersWithoutSummaryColumnsAreWrittenByTheirProcedures)
{
    for (short kind : { 0, 1, 2 }) {
        for (const QString& column : MarcSummaryColumnNames(kind))
            ASSERT_EQ(database->setUpAsOwner(
                          QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(GetMarcFamily(kind).headerTable, column)),
                QString());
    }
    ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    ASSERT_FALSE(gMarcSummary);
    const QString today = GetSysInfo(1).toString();
    MarcRecord records[] = { fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C")),
        fixtureRecord("usmarc.iso", 0, 1, QStringLiteral("U")),
        fixtureRecord("authority.iso", 1, 2, QStringLiteral("u")) };
    for (MarcRecord& r : records) {
        SCOPED_TRACE(r.kind);
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
        r.lang = QStringLiteral("eng");
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
        EXPECT_EQ(FieldList(load(r.kind, r.recno)), FieldList(r));
        EXPECT_EQ(headerOf(r.kind, r.recno),
            r.kind == 1 ? QStringLiteral("U|01|ENG|CN")
                        : r.marc_type.text() + QStringLiteral("|01|ENG|CN|3|ADM|") + today);
    }
    EXPECT_TRUE(reports.isEmpty());
}

TEST_P(RecordSavingTest, NewNumbersReplaceThe001)
{
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE au_marc_number SET marc_number = 122")), 0);
    MarcRecord r = fixtureRecord("authority.iso", 1, 2, QStringLiteral("u"));
    AddMarcField(r, { FixedText<3>(u"001"), QString(), QStringLiteral("second") });
    ASSERT_EQ(SaveMarc(r, 0), 0);
    EXPECT_EQ(r.recno, QStringLiteral("0000000123"));
    const QStringList fields = FieldList(load(2, r.recno));
    EXPECT_EQ(fields.value(0), QStringLiteral("001|0000000123"));
    EXPECT_EQ(std::count_if(fields.begin(), fields.end(), [](const QString& f) { return f.startsWith(u"001|"); }), 1);
    EXPECT_EQ(GetNewMarcNo(2), QStringLiteral("124"));
    EXPECT_EQ(GetNewMarcNo(1), QStringLiteral("1"));
}

// The index rows and the summary are worked out while the number is on the way, unless a parameter
// reads field 001 into them: then they hold the new number, never the 001 the record came with.
TEST_P(RecordSavingTest, IndexRowsAndSummaryReadingThe001HoldTheNewNumber)
{
    const MarcGroupTable indexBefore = gIdxParams;
    const MarcGroupTable listBefore = gListParams;
    const QString callNumber = QStringLiteral("SELECT m_call_no FROM marc WHERE marc_rec_no = '%1'");
    for (const bool reads001 : { false, true }) {
        SCOPED_TRACE(reads001);
        gIdxParams = indexBefore;
        gListParams = listBefore;
        if (reads001) {
            gIdxParams[0][0].fields += QStringLiteral(",001");
            gListParams[7][0].fields = QStringLiteral("001");
        }
        MarcRecord r = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
        ReplaceField001(r, QStringLiteral("second"));
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
        const QStringList stored = indexRows(0, r.recno);
        EXPECT_EQ(stored, derivedRows(r));
        EXPECT_EQ(stored.contains(QStringLiteral("01|001|") + r.recno), reads001);
        EXPECT_FALSE(stored.join(u'\n').contains(QStringLiteral("SECOND")));
        const QString stored001 = GetMarcSummaryItem(r, 4); // the call number, from the saved record
        EXPECT_EQ(!stored001.isEmpty() && r.recno.endsWith(stored001), reads001);
        if (reads001) {
            EXPECT_EQ(rows(callNumber.arg(r.recno)), QStringList { stored001 });
        }
    }
    gIdxParams = indexBefore;
    gListParams = listBefore;
    EXPECT_TRUE(reports.isEmpty());
}

// A server lost while the number is on the way fails the save as a failed numbering does: reported
// once, naming the loss, with nothing of the record stored and the register where it was.
TEST_P(RecordSavingTest, AServerLostWhileTheNumberIsOutFailsTheSaveOnce)
{
    if (std::get<0>(GetParam()) != TestBackend::Postgres)
        GTEST_SKIP() << "the embedded database has no server to lose";
    MarcRecord first = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    ASSERT_EQ(SaveMarc(first, 0), 0); // the numbering statement is prepared: the next one is sent unanswered
    ASSERT_TRUE(database->loseProgramConnectionAtWrite(QStringLiteral("marc_number")));
    QStringList failures;
    SetMarcErrorReporter([&] {
        failures << gErrSource + u'|' + gErrDesc;
        ClearErrorRecord();
    });
    MarcRecord second = fixtureRecord("cnmarc.iso", 1, 0, QStringLiteral("C"));
    const QStringList before = FieldList(second);
    EXPECT_EQ(SaveMarc(second, 0), -1);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QLatin1String("GetNewMarcNo|ORA-03113"))) << failures[0].toStdString();
    EXPECT_TRUE(second.recno.isEmpty());
    EXPECT_EQ(FieldList(second), before);
    auto other = database->openConnection();
    ASSERT_TRUE(other);
    db::RowSet rs;
    ASSERT_TRUE(other->query(QStringLiteral("SELECT marc_number, (SELECT count(*) FROM marc) FROM marc_number"), rs));
    EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), 1);
    EXPECT_EQ(rs.rows.value(0).value(1).toLongLong(), 1);
}

TEST_P(RecordSavingTest, ANumberingFailureStopsTheSave)
{
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("DELETE FROM marc_number")), 0);
    MarcRecord r = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    const QStringList before = FieldList(r);
    EXPECT_EQ(SaveMarc(r, 0), -1);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_TRUE(r.recno.isEmpty());
    EXPECT_EQ(FieldList(r), before);
    EXPECT_EQ(storedRows(0), 0);
}

// Mode 1 inserts under the record's own number inside the caller's transaction.
TEST_P(RecordSavingTest, ModeOneLeavesTheTransactionToTheCaller)
{
    MarcRecord r = fixtureRecord("usmarc.iso", 0, 0, QStringLiteral("U"));
    r.recno = QStringLiteral("0000000500");
    LIB_DB_BeginTrans();
    ASSERT_EQ(SaveMarc(r, 1), 0);
    LIB_DB_Rollback();
    EXPECT_EQ(storedRows(0), 0);

    LIB_DB_BeginTrans();
    ASSERT_EQ(SaveMarc(r, 1), 0);
    ASSERT_EQ(LIB_DB_CommitTrans(), 0);
    EXPECT_EQ(FieldList(load(0, QStringLiteral("0000000500"))), FieldList(r));
    EXPECT_EQ(count(QStringLiteral("SELECT marc_number FROM marc_number")), 0); // no number was taken

    MarcRecord unnumbered = fixtureRecord("usmarc.iso", 1, 0, QStringLiteral("U"));
    LIB_DB_BeginTrans();
    EXPECT_EQ(SaveMarc(unnumbered, 1), -1); // no record is stored without a number
    LIB_DB_Rollback();
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), 1);
}

// A failure after the header and the data rows were written rolls the whole record back.
TEST_P(RecordSavingTest, AFailedIndexRowLeavesNothingBehind)
{
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE marc_idx")), QString());
    MarcRecord r = fixtureRecord("cnmarc.iso", 1, 0, QStringLiteral("C"));
    EXPECT_EQ(SaveMarc(r, 0), -1);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(gErrKind, ErrKind::None); // reported and cleared
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc_data")), 0);
    EXPECT_EQ(r.recno, QStringLiteral("0000000001")); // the number stays taken
}

// An update that fails at its last step keeps the record as it was stored.
TEST_P(RecordSavingTest, AFailedUpdateKeepsTheStoredRecord)
{
    MarcRecord r = fixtureRecord("cnmarc.iso", 1, 0, QStringLiteral("C"));
    ASSERT_EQ(SaveMarc(r, 0), 0);
    const QString storedText = MarcToIso(load(0, r.recno));
    const QStringList storedIndex = indexRows(0, r.recno);
    const QString storedHeader = headerOf(0, r.recno);
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("ALTER TABLE marc DROP COLUMN m_isbn")), QString());

    DeleteMarcField(r, u"701");
    r.lang = QStringLiteral("eng");
    EXPECT_EQ(SaveMarc(r, 0), -1);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(MarcToIso(load(0, r.recno)), storedText);
    EXPECT_EQ(indexRows(0, r.recno), storedIndex);
    EXPECT_EQ(headerOf(0, r.recno), storedHeader);
}

// Reported by the program's reporter: the general message, and the reason in the log.
TEST_P(RecordSavingTest, ARecordTooLongForTheFormatIsRefused)
{
    SetMarcErrorReporter([] { ShowDbError(); });
    ScriptedMessages messages;
    QFile::remove(LogFileName());
    MarcRecord r = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    r.recno = QStringLiteral("0000000007");
    AddMarcField(r, { FixedText<3>(u"330"), QStringLiteral("  "), Sub(u'a', letters(10000)) });
    EXPECT_EQ(SaveMarc(r, 0), -1);
    EXPECT_EQ(messages.argumentCodes(), QStringList { QStringLiteral("ECM206") });
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = gbk::decode(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("字段330的长度10005超出ISO 2709的4位数字"))) << text.toStdString();
    EXPECT_EQ(storedRows(0), 0);
}

// A NUL would cut the stored text short: the save is refused before a number is taken or a row is
// written, a stored record keeps what it held, and the operator is told which field holds it.
TEST_P(RecordSavingTest, ANulCharacterIsRefusedBeforeAnythingIsWritten)
{
    const QString withNul = QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名") + QChar(0) + QStringLiteral("续"));
    MarcRecord fresh = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    ASSERT_EQ(
        ReplaceMarcField(fresh, fieldIndex(fresh, "200"), { FixedText<3>(u"200"), withNul.left(2), withNul.mid(2) }),
        0);
    EXPECT_EQ(SaveMarc(fresh, 0), -1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("字段200含有空字符（U+0000）"))) << reports[0].toStdString();
    EXPECT_EQ(storedRows(0), 0);
    EXPECT_TRUE(fresh.recno.isEmpty()) << "no number was taken";

    MarcRecord r = fixtureRecord("cnmarc.iso", 1, 0, QStringLiteral("C"));
    ASSERT_EQ(SaveMarc(r, 0), 0);
    const QStringList stored = FieldList(load(0, r.recno));
    const QStringList storedIndex = indexRows(0, r.recno);
    const int title = fieldIndex(r, "200");
    ASSERT_EQ(ReplaceMarcField(r, title, { FixedText<3>(u"200"), withNul.left(2), withNul.mid(2) }), 0);
    reports.clear();
    EXPECT_EQ(SaveMarc(r, 0), -1);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(FieldList(load(0, r.recno)), stored);
    EXPECT_EQ(indexRows(0, r.recno), storedIndex);
    EXPECT_EQ(GetNewMarcNo(0), QStringLiteral("2"));

    // Through the program's reporter the operator reads the reason itself.
    SetMarcErrorReporter([] { ShowDbError(); });
    ScriptedMessages messages;
    EXPECT_EQ(SaveMarc(r, 0), -1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, PromptIcon::Error);
    EXPECT_TRUE(
        messages.last().text.startsWith(QStringLiteral("字段200含有空字符（U+0000），记录%1没有保存。").arg(r.recno)))
        << messages.last().text.toStdString();
}

// Characters GBK lacks: wide storage stores and reloads them, with their index terms and summary;
// plain storage refuses the field, telling the operator which field and character, and stores no
// question mark in their place.
TEST_P(RecordSavingTest, CharactersGbkLacksAreKeptOrRefusedNeverReplaced)
{
    const bool wide = std::get<1>(GetParam());
    const QString values[] = { QStringLiteral("读书\U0001F4DA"), QStringLiteral("한국어"), QStringLiteral("Schröder"),
        QStringLiteral("España"), QStringLiteral("Straße") };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        reports.clear();
        MarcRecord r = fixtureRecord("cnmarc.iso", 1, 0, QStringLiteral("C"));
        const QString body = QStringLiteral("1 ") + Sub(u'a', value);
        const short replaced
            = ReplaceMarcField(r, fieldIndex(r, "200"), { FixedText<3>(u"200"), body.left(2), body.mid(2) });
        EXPECT_EQ(replaced, wide ? 0 : -1);
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
        const MarcRecord loaded = load(0, r.recno);
        EXPECT_EQ(FieldList(loaded), FieldList(r));
        const QString title
            = rows(QStringLiteral("SELECT m_title FROM marc WHERE marc_rec_no = '%1'").arg(r.recno)).value(0);
        if (wide) {
            EXPECT_EQ(MarcFieldText(loaded, fieldIndex(loaded, "200")), body);
            EXPECT_TRUE(title.startsWith(value)) << title.toStdString();
            EXPECT_TRUE(reports.isEmpty());
        } else {
            EXPECT_FALSE(FieldList(loaded).join(QString()).contains(u'?'));
            EXPECT_FALSE(title.contains(u'?')) << title.toStdString();
            ASSERT_EQ(reports.size(), 1);
            EXPECT_TRUE(reports[0].contains(QStringLiteral("字段200含有GBK没有的字符"))) << reports[0].toStdString();
        }
    }
    if (wide)
        return;
    SetMarcErrorReporter([] { ShowDbError(); });
    ScriptedMessages messages;
    MarcRecord r = fixtureRecord("cnmarc.iso", 1, 0, QStringLiteral("C"));
    EXPECT_EQ(AddMarcField(r, { FixedText<3>(u"701"), QStringLiteral(" 0"), Sub(u'a', QStringLiteral("Köhler")) }), -1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("字段701含有GBK没有的字符“ö”（U+00F6）")))
        << messages.last().text.toStdString();
}

// A field ending in a GBK lead byte without its trail byte is stored and reloaded as it was read, in
// both storage modes.
TEST_P(RecordSavingTest, ALoneLeadByteSurvivesStorage)
{
    QByteArray bytes("00000nam0 2200000   450 "
                     "001000300000"
                     "200001200003\x1E"
                     "A1\x1E"
                     "1 \x1F"
                     "a\xCC\xE2\xC3\xFB\xD6\xD0\xD6\x1E\x1D");
    bytes.replace(0, 5, QByteArray::number(bytes.size()).rightJustified(5, '0'));
    bytes.replace(12, 5, "00049");
    MarcRecord r;
    QString why;
    ASSERT_EQ(IsoBytesToMarc(bytes, r, &why), 0) << why.toStdString();
    r.marc_type = QStringLiteral("C");
    r.doc_type = QStringLiteral("01");
    ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
    const MarcRecord loaded = load(0, r.recno);
    EXPECT_EQ(FieldList(loaded), FieldList(r));
    const QByteArray written = MarcToIsoBytes(loaded);
    EXPECT_EQ(written, MarcToIsoBytes(r));
    EXPECT_TRUE(written.contains(QByteArray("1 \x1F"
                                            "a\xCC\xE2\xC3\xFB\xD6\xD0\xD6\x1E")))
        << written.toHex().toStdString();
}

OSTREL_STORE_PARAMS(RecordSavingTest);
