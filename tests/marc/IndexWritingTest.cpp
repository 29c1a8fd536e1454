// Index rows and re-indexing of stored records, and the real records of the shared data folder saved
// and re-indexed through the whole path.
#include "MarcStoreSupport.h"

#include "core/LibDb.h"
#include "marc/FieldEditing.h"
#include "marc/IndexTerms.h"
#include "marc/IndexWriting.h"
#include "marc/Iso2709.h"
#include "marc/MarcFamily.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "support/OtherWorkstation.h"
#include "support/RefuseRows.h"

namespace {

void replaceHeading(MarcRecord& r, const QString& heading)
{
    for (int i = 0; i < r.count; ++i) {
        if (r.dir[i].tag == u"200")
            ReplaceMarcField(r, i, { FixedText<3>(u"200"), QStringLiteral(" 0"), Sub(u'a', heading) });
    }
}

class IndexWritingTest : public MarcStoreTest
{
protected:
    void TearDown() override
    {
        gCharVariants.clear();
        MarcStoreTest::TearDown();
    }

    // A saved CNMARC authority record whose heading holds stopword characters.
    MarcRecord savedAuthority()
    {
        MarcRecord r = fixtureRecord("authority.iso", 0, 2, QStringLiteral("c"));
        replaceHeading(r, QStringLiteral("Lu-Xun"));
        EXPECT_EQ(SaveMarc(r, 0), 0);
        return r;
    }
    static QString summary() { return rows(QStringLiteral("SELECT m_heading FROM au_marc")).value(0); }
};

} // namespace

// Saving filters the authority heading (a stopword group by its CNMARC row); re-indexing does not,
// deletes the old rows first and gives the same rows every time.
TEST_P(IndexWritingTest, ReindexingRewritesTheRows)
{
    MarcRecord r = savedAuthority();
    EXPECT_TRUE(indexRows(2, r.recno).contains(QStringLiteral("02|200a|LUXUN")));
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE au_marc SET m_heading = NULL")), 0);

    const MarcRecord loaded = LoadAuMarc(r.recno);
    ASSERT_EQ(RebuildMarcIndex(loaded), 0);
    const QStringList once = indexRows(2, r.recno);
    EXPECT_TRUE(once.contains(QStringLiteral("02|200a|LU-XUN")));
    EXPECT_FALSE(once.contains(QStringLiteral("02|200a|LUXUN")));
    EXPECT_EQ(summary(), QStringLiteral("Lu-Xun"));
    ASSERT_EQ(RebuildMarcIndex(loaded), 0);
    EXPECT_EQ(indexRows(2, r.recno), once);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_P(IndexWritingTest, ARecordThatDidNotLoadChangesNothing)
{
    const MarcRecord r = savedAuthority();
    const QStringList before = indexRows(2, r.recno);
    // Its stored text broken: the loader gives back the number alone.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE au_marc_data SET au_marc_01 = 'broken'")), 0);
    ASSERT_EQ(
        LIB_DB_Execute(QStringLiteral("INSERT INTO marc_data VALUES ('0000000005', 0, 'broken', NULL, NULL)")), 0);
    const MarcRecord numberOnly = LoadMarc(QStringLiteral("0000000005"));
    ASSERT_EQ(numberOnly.recno, QStringLiteral("0000000005"));
    for (const MarcRecord& unloaded : { LoadAuMarc(r.recno), numberOnly, LoadMarc(QStringLiteral("0000000099")) }) {
        EXPECT_EQ(RebuildMarcIndex(unloaded), -1);
        EXPECT_EQ(indexRows(2, r.recno), before);
    }
    EXPECT_EQ(reports.size(), 4); // LoadAuMarc reports the broken text itself, then each re-index says so
    EXPECT_TRUE(reports.last().contains(QStringLiteral("索引未重组")));
}

TEST_P(IndexWritingTest, AFailedStepRollsTheReindexBack)
{
    const MarcRecord r = savedAuthority();
    const MarcRecord loaded = LoadAuMarc(r.recno);
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE au_marc SET m_heading = 'kept'")), 0);
    const QStringList before = indexRows(2, r.recno);

    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("ALTER TABLE au_marc DROP COLUMN m_see")), QString());
    EXPECT_EQ(RebuildMarcIndex(loaded), -1); // the summary fails and reports
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(indexRows(2, r.recno), before);
    EXPECT_EQ(summary(), QStringLiteral("kept"));

    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("ALTER TABLE au_marc_idx RENAME TO au_marc_idx_old")), QString());
    EXPECT_EQ(RebuildMarcIndex(loaded), -1); // the delete fails: nothing shown, the error record filled
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(gErrKind, ErrKind::Execute);
    EXPECT_EQ(summary(), QStringLiteral("kept"));
}

// A re-index the server refuses part way, at a row of its batch or at its commit, leaves the record's
// former rows and summary as they were, names the refused statement, and the connection goes on.
TEST_P(IndexWritingTest, AReindexRefusedPartWayLeavesTheRecordAsItWas)
{
    const TestBackend backend = std::get<0>(GetParam());
    const struct
    {
        RefuseWhen when;
        QString refused; // what the error record names
    } cases[] = {
        { RefuseWhen::AtOnce, QStringLiteral("au_marc_idx") },
        { RefuseWhen::AtCommit, QStringLiteral("COMMIT") },
    };
    for (const auto& c : cases) {
        if (c.when == RefuseWhen::AtCommit && backend != TestBackend::Postgres)
            continue; // the embedded database checks every row at once
        SCOPED_TRACE(c.refused.toStdString());
        openFreshDatabase();
        const MarcRecord r = savedAuthority();
        const MarcRecord loaded = LoadAuMarc(r.recno);
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE au_marc SET m_heading = 'kept'")), 0);
        const QStringList before = indexRows(2, r.recno);
        for (const QString& sql : RefuseRowsSql(backend, QStringLiteral("au_marc_idx"), QStringLiteral("INSERT"),
                 QStringLiteral("NEW.marc_idx_cont = 'LU-XUN'"), c.when))
            ASSERT_EQ(database->setUpAsOwner(sql), QString());

        EXPECT_EQ(RebuildMarcIndex(loaded), -1);
        EXPECT_EQ(gErrKind, ErrKind::Execute);
        EXPECT_TRUE(gErrDesc.contains(QStringLiteral("refused"))) << gErrDesc.toStdString();
        EXPECT_TRUE(gErrSql.contains(c.refused, Qt::CaseInsensitive)) << gErrSql.toStdString();
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_EQ(indexRows(2, r.recno), before);
        EXPECT_EQ(summary(), QStringLiteral("kept"));

        ASSERT_EQ(database->setUpAsOwner(backend == TestBackend::Postgres
                          ? QStringLiteral("DROP FUNCTION refuse_row() CASCADE")
                          : QStringLiteral("DROP TRIGGER refuse_au_marc_idx")),
            QString());
        ASSERT_EQ(RebuildMarcIndex(loaded), 0);
        EXPECT_TRUE(indexRows(2, r.recno).contains(QStringLiteral("02|200a|LU-XUN")));
        EXPECT_EQ(summary(), QStringLiteral("Lu-Xun"));
    }
}

// Whatever a record's index rows were before, a re-index leaves exactly the rows its terms give, as
// many copies of a term as it gives (a term stored with a blank more, a character less or a NULL for
// an empty text being another), and the rows of other records as they were.
TEST_P(IndexWritingTest, AReindexLeavesTheRowsOfItsTermsWhateverWasStored)
{
    const bool wide = std::get<1>(GetParam());
    gCharVariants = { { QStringLiteral("迅"), QStringLiteral("訊") } };
    const QString neighbour = savedAuthority().recno;
    const QStringList neighbourRows = indexRows(2, neighbour);

    MarcRecord r = fixtureRecord("authority.iso", 0, 2, QStringLiteral("c"));
    replaceHeading(r, QStringLiteral("鲁訊"));
    const QString longTerm = QStringLiteral("A") + QString(40, QChar(0x6811)); // 81 bytes, cut inside a character
    for (const QString& see : { QStringLiteral("周樟寿"), QStringLiteral("周樟寿") })
        ASSERT_EQ(AddMarcField(r, { FixedText<3>(u"400"), QStringLiteral("  "), Sub(u'a', see) }), 0);
    ASSERT_EQ(AddMarcField(r, { FixedText<3>(u"500"), QStringLiteral("  "), Sub(u'a', longTerm) }), 0);
    ASSERT_EQ(SaveMarc(r, 0), 0);
    const MarcRecord loaded = LoadAuMarc(r.recno);
    MarcRecord bare = loaded;
    for (const char16_t* tag : { u"035", u"200", u"400", u"500", u"686" })
        DeleteMarcField(bare, tag);

    const auto store = [&](const QStringList& rows) {
        const MarcFamily& f = GetMarcFamily(2);
        ASSERT_EQ(LIB_DB_ExecuteArgs(
                      QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(f.indexTable, f.recNoColumn), { r.recno }),
            0);
        for (const QString& row : rows) {
            QVariantList values { r.recno };
            for (const QString& cell : row.split(u'|'))
                values << (cell == u"<null>" ? QVariant() : QVariant(cell));
            ASSERT_EQ(LIB_DB_ExecuteArgs(QStringLiteral("INSERT INTO %1 (%2, marc_idx_grp, marc_idx_field, "
                                                        "marc_idx_cont) VALUES (?,?,?,?)")
                                             .arg(f.indexTable, f.recNoColumn),
                          values),
                0)
                << gErrDesc.toStdString();
        }
        QStringList sorted = rows;
        sorted.sort();
        ASSERT_EQ(indexRows(2, r.recno), sorted);
    };
    // The rows of a re-index from none at all, as a delete of every row and a write of every term
    // leaves them.
    const auto fresh = [&](const MarcRecord& record) {
        store({});
        EXPECT_EQ(RebuildMarcIndex(record), 0);
        return indexRows(2, r.recno);
    };
    const QStringList full = fresh(loaded);
    const QString heading = QStringLiteral("02|200a|鲁訊");
    const QString folded = QStringLiteral("02|200a|鲁迅");
    const QString see = QStringLiteral("03|400a|周樟寿");
    const QString cut = full.filter(QStringLiteral("04|500a|A")).value(0);
    ASSERT_TRUE(full.contains(heading));
    ASSERT_EQ(full.contains(folded), wide);
    ASSERT_EQ(full.count(see), 2);
    ASSERT_TRUE(longTerm.startsWith(cut.mid(8)) && cut.size() < 8 + longTerm.size()) << cut.toStdString();
    ASSERT_EQ(fresh(bare), QStringList());

    const auto replaced = [](QStringList rows, const QString& from, const QStringList& to) {
        rows.removeOne(from);
        return rows + to;
    };
    const struct
    {
        const char* name;
        QStringList before;
        const MarcRecord& record;
        QStringList after;
    } cases[] = {
        { "unchanged", full, loaded, full },
        { "one term changed", replaced(full, heading, { QStringLiteral("02|200a|鲁") }), loaded, full },
        { "a term gains a copy", replaced(full, see, {}), loaded, full },
        { "a term loses copies", full + QStringList { see, see }, loaded, full },
        { "trailing blanks", replaced(replaced(full, heading, { heading + QStringLiteral("  ") }), see, { see + u' ' }),
            loaded, full },
        { "empty and NULL cells",
            full
                + QStringList { QStringLiteral("02|200a|"), QStringLiteral("02|200a|<null>"),
                    QStringLiteral("<null>|<null>|<null>") },
            loaded, full },
        { "the folded row", wide ? replaced(full, folded, {}) : full + QStringList { folded }, loaded, full },
        { "a term cut elsewhere", replaced(full, cut, { cut.chopped(1), cut.chopped(1) + u'B' }), loaded, full },
        { "no rows before", {}, loaded, full },
        { "a record losing all its rows", full, bare, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.before);
        ASSERT_EQ(RebuildMarcIndex(c.record), 0) << gErrDesc.toStdString();
        QStringList after = c.after;
        after.sort();
        EXPECT_EQ(indexRows(2, r.recno), after);
    }
    EXPECT_EQ(indexRows(2, neighbour), neighbourRows);
    EXPECT_TRUE(reports.isEmpty());
}

// Another workstation writing at the same time makes a re-index wait for its commit, not fail.
TEST_P(IndexWritingTest, AReindexWaitsForAnotherWorkstationsWrite)
{
    const MarcRecord r = savedAuthority();
    const MarcRecord loaded = LoadAuMarc(r.recno);
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.hold({ QStringLiteral("INSERT INTO au_marc_idx VALUES ('0000000099', '02', '200a', 'OTHER')") }))
        << other.lastError().toStdString();
    short status = 1;
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { status = RebuildMarcIndex(loaded); }))
        << other.lastError().toStdString();
    EXPECT_EQ(status, 0) << gErrDesc.toStdString();
    EXPECT_TRUE(indexRows(2, r.recno).contains(QStringLiteral("02|200a|LU-XUN")));
    EXPECT_EQ(indexRows(2, QStringLiteral("0000000099")), QStringList { QStringLiteral("02|200a|OTHER") });
    EXPECT_TRUE(reports.isEmpty());
}

// In wide storage a term whose variant characters fold gets a further row with the folded term.
TEST_P(IndexWritingTest, FoldedTermsGetARowOfTheirOwn)
{
    gCharVariants = { { QStringLiteral("迅"), QStringLiteral("訊") } };
    MarcRecord r = fixtureRecord("authority.iso", 0, 2, QStringLiteral("c"));
    replaceHeading(r, QStringLiteral("鲁訊"));
    ASSERT_EQ(SaveMarc(r, 0), 0);
    const QStringList headings = indexRows(2, r.recno).filter(QStringLiteral("02|200a|"));
    if (gUnicodeMarc)
        EXPECT_EQ(headings, (QStringList { QStringLiteral("02|200a|鲁訊"), QStringLiteral("02|200a|鲁迅") }));
    else
        EXPECT_EQ(headings, QStringList { QStringLiteral("02|200a|鲁訊") });
}

TEST_P(IndexWritingTest, RealRecordsSaveLoadAndReindex)
{
    SKIP_WITHOUT_SHARED_MARC("gbk");
    int saved = 0;
    for (const QString& file : SharedMarcFiles(QStringLiteral("gbk"))) {
        const QByteArray contents = SharedMarcFile(file);
        for (QByteArrayView bytes : SplitIsoRecords(contents)) {
            MarcRecord r;
            ASSERT_EQ(IsoBytesToMarc(bytes, r), 0) << file.toStdString();
            r.marc_type = QStringLiteral("U");
            r.doc_type = QStringLiteral("01");
            ASSERT_EQ(SaveMarc(r, 0), 0) << file.toStdString() << reports.join(u'\n').toStdString();
            const MarcRecord loaded = LoadMarc(r.recno);
            ASSERT_EQ(FieldList(loaded), FieldList(r)) << file.toStdString();
            const QStringList terms = indexRows(0, r.recno);
            ASSERT_EQ(RebuildMarcIndex(loaded), 0);
            ASSERT_EQ(indexRows(0, r.recno), terms);
            ++saved;
        }
    }
    EXPECT_EQ(saved, 388);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), saved);
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM marc_idx")), saved * 3);
    EXPECT_TRUE(reports.isEmpty());
}

OSTREL_STORE_PARAMS(IndexWritingTest);
