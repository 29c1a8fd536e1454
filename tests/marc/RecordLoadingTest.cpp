// Loading stored records of the three families, from plain and wide storage, on both backends.
#include "MarcStoreSupport.h"

#include "core/LibDb.h"
#include "marc/FieldCursor.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marc/WideStorage.h"
#include "platform/text/Gbk.h"

namespace {

// Loading reports name the loader that failed.
class RecordLoadingTest : public MarcStoreTest
{
protected:
    void SetUp() override
    {
        MarcStoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetMarcErrorReporter([this] {
            reports << gErrSource;
            ClearErrorRecord();
        });
    }

    // A chunk as the database is given it: quoted in plain mode, as unistr escapes in wide mode.
    static QString chunkArgument(const QString& chunk)
    {
        if (chunk.isNull())
            return QStringLiteral("NULL");
        return gUnicodeMarc ? QStringLiteral("unistr(") + QuoteSqlText(ToUnistrEscapes(chunk)) + u')'
                            : QuoteSqlText(chunk);
    }

    // Stores a record: its header, and its text cut into the given chunks, three to a data row.
    void store(short kind, const QString& recno, const QStringList& chunks)
    {
        const MarcFamily& f = GetMarcFamily(kind);
        const QString header = kind == 1
            ? QStringLiteral("INSERT INTO %2 (%3, marc_type, doc_type_code, lang_code, country_code) "
                             "VALUES (%1, 'C', '01', 'chi', 'CN')")
            : QStringLiteral("INSERT INTO %2 (%3, marc_type, doc_type_code, lang_code, country_code, marc_use_flag, "
                             "cata_oper, cata_date) VALUES (%1, 'C', '01', 'chi', 'CN', '3', 'ADM', '2009-09-16')");
        ASSERT_EQ(LIB_DB_Execute(header.arg(QuoteSqlText(recno), f.headerTable, f.recNoColumn)), 0)
            << gErrDesc.toStdString();
        for (qsizetype i = 0; i < chunks.size(); i += 3) {
            const QString sql = QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5, %6)")
                                    .arg(f.dataTable, QuoteSqlText(recno))
                                    .arg(i / 3)
                                    .arg(chunkArgument(chunks.value(i)), chunkArgument(chunks.value(i + 1)),
                                        chunkArgument(chunks.value(i + 2)));
            ASSERT_EQ(LIB_DB_Execute(sql), 0) << gErrDesc.toStdString();
        }
    }

    static QStringList cut(const QString& text, int size)
    {
        QStringList out;
        for (qsizetype i = 0; i < text.size(); i += size)
            out << text.mid(i, size);
        return out;
    }

    static QString fixture(const char* file, int index)
    {
        const QByteArray bytes = TestDataFile(QString::fromLatin1(file));
        return gbk::decode(SplitIsoRecords(bytes).value(index));
    }
};

} // namespace

TEST_P(RecordLoadingTest, LoadsRecordsOfTheThreeFamilies)
{
    const QString bib = fixture("cnmarc.iso", 0);
    const QString auth = fixture("authority.iso", 0);
    store(0, QStringLiteral("0000000001"), cut(bib, 100)); // seven chunks: the last row has two NULLs
    store(1, QStringLiteral("0000000001"), cut(bib, 333));
    store(2, QStringLiteral("0000000001"), cut(auth, 50));

    const MarcRecord r = LoadMarc(QStringLiteral("0000000001"));
    EXPECT_EQ(gResult, 0);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.recno, QStringLiteral("0000000001"));
    EXPECT_EQ(FieldList(r), FieldList(Parsed(bib)));
    EXPECT_EQ(r.data.isWide(), gUnicodeMarc);
    EXPECT_EQ(r.marc_type.view(), u"C");
    EXPECT_EQ(r.lang.view(), u"chi");
    EXPECT_EQ(r.use_flag.view(), u"3");
    EXPECT_EQ(r.cata_oper.view(), u"ADM "); // fixed width, padded
    EXPECT_EQ(r.cata_date.view(), u"2009-09-16");
    EXPECT_EQ(MarcToIso(r), bib);

    const MarcRecord copy = LoadAsordMarc(QStringLiteral("0000000001"));
    EXPECT_EQ(copy.kind, 1);
    EXPECT_EQ(FieldList(copy), FieldList(Parsed(bib)));
    EXPECT_EQ(copy.doc_type.view(), u"01");
    EXPECT_EQ(copy.use_flag, MarcRecord().use_flag); // not read for copy-cataloguing records
    EXPECT_EQ(copy.cata_date, MarcRecord().cata_date);

    const MarcRecord authority = LoadAuMarc(QStringLiteral("0000000001"));
    EXPECT_EQ(authority.kind, 2);
    EXPECT_EQ(MarcToIso(authority), WrittenBack(auth)) << "the fixture's leader says UTF-8: written back GBK";
    EXPECT_TRUE(reports.isEmpty());
}

// Chunks are joined exactly as stored: blanks at their edges stay, long chunks cross the slices in
// which wide storage is read (500 characters each), and a missing terminator is added.
TEST_P(RecordLoadingTest, ChunksJoinAsStored)
{
    const QString note = QStringLiteral("  ")
        + Sub(u'a', QString(1200, QChar(u'书')) + QStringLiteral(" 末尾 ") + QString(300, u'x') + u' ');
    const QString text
        = BuildIso({ { QStringLiteral("001"), QStringLiteral("0000000002") }, { QStringLiteral("330"), note },
            { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名  ")) } });
    const qsizetype blank = text.indexOf(QStringLiteral(" 末尾 "));
    QStringList chunks { text.left(blank + 1), text.mid(blank + 1, 1800), text.mid(blank + 1801).chopped(1) };
    store(0, QStringLiteral("0000000002"), chunks);

    const MarcRecord r = LoadMarc(QStringLiteral("0000000002"));
    EXPECT_EQ(MarcToIso(r), text);
    EXPECT_EQ(FieldList(r), FieldList(Parsed(text)));
}

// A record saved before UTF-8 files were read as UTF-8 keeps its leader's "a" and the GBK reading of
// its UTF-8 bytes (é came in as 茅). It loads as the text it holds, and is written back as GBK with
// the mark gone, so the text reads back as it was, never as UTF-8.
TEST_P(RecordLoadingTest, AnOldRecordMarkedUtf8LoadsAsItsTextAndIsWrittenBackAsGbk)
{
    const QList<TestField> fields { { QStringLiteral("001"), QStringLiteral("0000000004") },
        { QStringLiteral("245"), QStringLiteral("10") + Sub(u'a', QStringLiteral("Caf茅")) } };
    store(0, QStringLiteral("0000000004"), { BuildIso(fields, QStringLiteral("00000nam a2200000   4500")) });

    MarcRecord r = LoadMarc(QStringLiteral("0000000004"));
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(MarcFieldText(r, 1), QStringLiteral("10") + Sub(u'a', QStringLiteral("Caf茅")));
    EXPECT_EQ(r.leader.at(9), QChar(u' '));
    const QByteArray written = MarcToIsoBytes(r);
    EXPECT_EQ(written, gbk::encode(BuildIso(fields, QStringLiteral("00000nam  2200000   4500"))));
    MarcRecord again;
    ASSERT_EQ(IsoBytesToMarc(written, again), 0);
    EXPECT_EQ(FieldList(again), FieldList(r));

    ASSERT_EQ(SaveMarc(r, 0), 0) << gErrDesc.toStdString();
    const std::optional<QString> stored = ReadStoredMarcText(0, QStringLiteral("0000000004"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->at(9), QChar(u' ')) << "saved with the mark gone";
    EXPECT_EQ(FieldList(LoadMarc(QStringLiteral("0000000004"))), FieldList(again));
}

TEST_P(RecordLoadingTest, ARecordThatIsNotThere)
{
    MarcRecord r = LoadMarc(QStringLiteral("0000000099"));
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.recno.isEmpty());
    EXPECT_EQ(gResult, 0);
    r = LoadAuMarc(QStringLiteral("0000000099"));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(gResult, 0);
    EXPECT_TRUE(reports.isEmpty());

    r = LoadAsordMarc(QStringLiteral("0000000099")); // goes on to the parse, which fails and is reported
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(reports, QStringList { QStringLiteral("LoadAsordMarc") });
}

TEST_P(RecordLoadingTest, AStoredTextThatDoesNotParse)
{
    store(0, QStringLiteral("0000000003"), { QStringLiteral("00040nam0 2200049   450 broken") });
    store(2, QStringLiteral("0000000003"), { QStringLiteral("short") });

    const MarcRecord r = LoadMarc(QStringLiteral("0000000003"));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.recno, QStringLiteral("0000000003")); // the text was read: the number stays
    EXPECT_EQ(gResult, -1);
    EXPECT_TRUE(reports.isEmpty());

    const MarcRecord a = LoadAuMarc(QStringLiteral("0000000003"));
    EXPECT_EQ(a.count, 0);
    EXPECT_TRUE(a.recno.isEmpty());
    EXPECT_EQ(reports, QStringList { QStringLiteral("LoadAuMarc") });
}

TEST_P(RecordLoadingTest, FailedSelectsGiveEmptyRecords)
{
    store(2, QStringLiteral("0000000004"), cut(fixture("authority.iso", 1), 60));
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE au_marc_data")), QString());
    EXPECT_EQ(LoadAuMarc(QStringLiteral("0000000004")).count, 0); // data read fails: reported
    EXPECT_EQ(gResult, -1);
    ASSERT_EQ(reports.size(), 1);

    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE au_marc")), QString());
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE marc")), QString());
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE asord_marc")), QString());
    EXPECT_EQ(LoadAuMarc(QStringLiteral("0000000004")).count, 0); // header select fails: reported
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(LoadMarc(QStringLiteral("0000000004")).count, 0); // neither of these reports it
    EXPECT_EQ(LoadAsordMarc(QStringLiteral("0000000004")).count, 0);
    EXPECT_EQ(gResult, -1);
    EXPECT_EQ(reports.size(), 2);
}

// A connection lost under the load fails it as its first read, the header's, fails: once, with the
// loss itself named (not the later "not connected"), and an empty record.
TEST_P(RecordLoadingTest, ALostConnectionFailsTheLoadOnce)
{
    store(2, QStringLiteral("0000000004"), cut(fixture("authority.iso", 1), 60));
    ASSERT_TRUE(database->loseProgramConnection(QStringLiteral("au_marc")));
    QStringList failures;
    SetMarcErrorReporter([&] {
        failures << gErrSource + u'|' + gErrDesc;
        ClearErrorRecord();
    });
    EXPECT_EQ(LoadAuMarc(QStringLiteral("0000000004")).count, 0);
    EXPECT_EQ(gResult, -1);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QLatin1String("LIB_DB_Select|ORA-03113"))) << failures[0].toStdString();
    database->restoreAfterLoss(QStringLiteral("au_marc"));
}

OSTREL_STORE_PARAMS(RecordLoadingTest);
