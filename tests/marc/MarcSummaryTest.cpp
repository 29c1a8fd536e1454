// Summary columns: the values of the items and the header columns they are written to.
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "marc/IndexParams.h"
#include "marc/MarcErrors.h"
#include "marc/MarcSummary.h"
#include "support/TestDatabase.h"

namespace {

// List-display groups of CNMARC (type 0) and CNMARC authority (type 2) with the rows the items read.
void setListParams()
{
    QList<TestGroup> list;
    // Position in this list is the zero-based row an item looks up, while the group code counts
    // from one: 905a is row 7 with code "08". The 999a entries only hold places, so that the rows
    // after them keep their numbers; no record in these tests has that field.
    const QStringList cnmarc { QStringLiteral("999a"), QStringLiteral("517a"), QStringLiteral("200f,701a"),
        QStringLiteral("999a"), QStringLiteral("010a"), QStringLiteral("999a"), QStringLiteral("690a"),
        QStringLiteral("905a"), QStringLiteral("210c"), QStringLiteral("999a"), QStringLiteral("210d") };
    for (qsizetype i = 0; i < cnmarc.size(); ++i)
        list << TestGroup { 0, QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), cnmarc[i] };
    // Authority rows fill another type column of the same table. Row 0 is the record number, so
    // the heading sits in row 1, and nothing is given past row 4.
    const QStringList authority { QStringLiteral("001"), QStringLiteral("200a"), QStringLiteral("400a"),
        QStringLiteral("500a"), QStringLiteral("686a") };
    for (qsizetype i = 0; i < authority.size(); ++i)
        list << TestGroup { 2, QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), authority[i] };
    SetIndexParams({}, list);
    // SetIndexParams leaves the title lists alone, so they are set separately. Both stay in force
    // until ClearIndexParams empties them.
    gTitleFieldsCn = QStringList { QStringLiteral("200a"), QStringLiteral("200e"), QStringLiteral("200h"),
        QStringLiteral("200i") };
    gTitleFieldsUs = QStringList { QStringLiteral("245a"), QStringLiteral("245b") };
}

// Builds ISO text and parses it back, so the record has the directory a read record would have.
// Kind and type are set after parsing; the type letter picks the column of list groups, and the
// kind picks the table a summary is written to.
MarcRecord record(short kind, const QString& type, const QList<TestField>& fields)
{
    MarcRecord r = Parsed(BuildIso(fields));
    r.kind = kind;
    r.marc_type = type;
    return r;
}

TestField title(const QString& subfields)
{
    // The two characters before the first subfield are the field's indicators.
    return { QStringLiteral("200"), QStringLiteral("1 ") + subfields };
}

// Checks item values straight from a parsed record and the in-memory lists, without a database.
class MarcSummaryItems : public BothModes
{
protected:
    void SetUp() override { setListParams(); }
    void TearDown() override { ClearIndexParams(); }
};

// Checks what UpdateMarcSummary leaves in the header tables, on a connected database. The list
// groups are set by hand after connecting, so the expected rows are those of setListParams.
class MarcSummaryColumns : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that call, so it is checked
        // here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
        // With this flag off UpdateMarcSummary sends nothing and still returns 0, so the column
        // checks would have nothing to look at.
        ASSERT_TRUE(gMarcSummary);
        setListParams();
        SetMarcErrorReporter([this] {
            reports << gErrDesc;
            ClearErrorRecord();
        });
    }
    void TearDown() override
    {
        // The reporter captures this fixture and must not outlive it.
        SetMarcErrorReporter(nullptr);
        ClearIndexParams();
        BackendTest::TearDown();
    }
    // Returns the first row only, with NULL cells kept as null variants. An empty table gives an
    // empty list, which fails the comparison instead of reading a missing row.
    static QVariantList header(const QString& sql)
    {
        db::RowSet rs;
        EXPECT_TRUE(gOraDatabase->connection().query(sql, rs)) << gOraDatabase->LastServerErrText().toStdString();
        return rs.rows.isEmpty() ? QVariantList() : QVariantList(rs.rows[0].cbegin(), rs.rows[0].cend());
    }
    QStringList reports;
};

} // namespace

// The separator depends on the subfield and on what came before it. After 200a, e is joined with
// ":" and h with "."; i takes "," when it follows h but "." when it follows a directly. A repeated
// a is joined with ".", and 200f adds nothing because it is not a title field.
TEST_P(MarcSummaryItems, CnmarcTitlesJoinTheirParts)
{
    struct Case
    {
        QString subfields;
        QString title;
    } cases[] = {
        { Sub(u'a', QStringLiteral("Atlas")) + Sub(u'e', QStringLiteral("of rivers"))
                + Sub(u'h', QStringLiteral("Part 2")) + Sub(u'i', QStringLiteral("Asia")),
            QStringLiteral("Atlas:of rivers.Part 2,Asia") },
        { Sub(u'a', QStringLiteral("Atlas")) + Sub(u'i', QStringLiteral("Asia")), QStringLiteral("Atlas.Asia") },
        { Sub(u'a', QStringLiteral("A")) + Sub(u'a', QStringLiteral("B")), QStringLiteral("A.B") },
        { Sub(u'f', QStringLiteral("nobody")), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMarcSummaryItem(record(0, QStringLiteral("C"), { title(c.subfields) }), 0), c.title);
    // Type U takes its title from the 245 list and joins the parts with a space, not with
    // punctuation.
    const MarcRecord us = record(0, QStringLiteral("U"),
        { { QStringLiteral("245"),
            QStringLiteral("10") + Sub(u'a', QStringLiteral("Modern")) + Sub(u'b', QStringLiteral("data")) } });
    EXPECT_EQ(GetMarcSummaryItem(us, 0), QStringLiteral("Modern data"));
}

TEST_P(MarcSummaryItems, ItemsReadTheirListRows)
{
    // Each field holds a distinct value, so an item that reads the wrong row shows up as a wrong
    // text. The item number is not the row number: item 1 reads row 2 (200f), item 2 row 4 (010a),
    // item 3 row 8 (210c) and item 8 row 10 (210d).
    const QList<TestField> fields { title(Sub(u'a', QStringLiteral("题名")) + Sub(u'f', QStringLiteral("著者"))),
        { QStringLiteral("010"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("978-7")) },
        { QStringLiteral("210"),
            QStringLiteral("  ") + Sub(u'c', QStringLiteral("出版社")) + Sub(u'd', QStringLiteral("1998")) },
        { QStringLiteral("690"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("G250")) },
        { QStringLiteral("905"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("G250/12")) } };
    const MarcRecord bib = record(0, QStringLiteral("C"), fields);
    EXPECT_EQ(GetMarcSummaryItem(bib, 1), QStringLiteral("著者"));
    EXPECT_EQ(GetMarcSummaryItem(bib, 2), QStringLiteral("978-7"));
    EXPECT_EQ(GetMarcSummaryItem(bib, 3), QStringLiteral("出版社"));
    EXPECT_EQ(GetMarcSummaryItem(bib, 4), QStringLiteral("G250/12")); // the call number of row 7
    EXPECT_EQ(GetMarcSummaryItem(bib, 7), QStringLiteral("G250")); // copy-cataloguing: row 6
    EXPECT_EQ(GetMarcSummaryItem(bib, 8), QStringLiteral("1998"));
    EXPECT_EQ(GetMarcSummaryItem(bib, 10), QString()); // row 1 holds 517a, which the record lacks

    // Type letter c reads the CNMARC authority column, its title from row 1.
    const MarcRecord heading = record(0, QStringLiteral("c"),
        { { QStringLiteral("001"), QStringLiteral("0000000009") }, title(Sub(u'a', QStringLiteral("标目"))),
            { QStringLiteral("686"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("I247")) } });
    // The record also carries 001, which is row 0 of this type, so reading one row too early would
    // give "0000000009".
    EXPECT_EQ(GetMarcSummaryItem(heading, 0), QStringLiteral("标目"));
    // Item 13 reads row 4, the 686a group.
    EXPECT_EQ(GetMarcSummaryItem(heading, 13), QStringLiteral("I247"));
    EXPECT_EQ(GetMarcSummaryItem(heading, 8), QString()); // beyond the type's groups
    // An unknown item number gives an empty text, not an error.
    EXPECT_EQ(GetMarcSummaryItem(heading, 99), QString());
}

TEST_P(MarcSummaryColumns, ValuesAreCutToTheirColumns)
{
    // The old ISBN is there to be overwritten: the record has no 010 field, so the update must
    // turn the value into NULL, not leave it. UpdateMarcSummary changes existing rows here, which
    // is why both are inserted first.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO marc (marc_rec_no, m_isbn) VALUES ('0000000001', 'old')")), 0);
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO asord_marc (asord_marc_rec_no) VALUES ('0000000001')")), 0);
    // In GBK the T takes one byte and each of the 60 characters two. The stored title keeps 49 of
    // them, 1 + 98 = 99 bytes; a fiftieth would reach 101. The cut therefore falls between
    // characters and never splits one.
    const QString longTitle = QStringLiteral("T") + QString(60, QChar(u'书')); // 121 bytes
    MarcRecord r = record(0, QStringLiteral("C"),
        { title(Sub(u'a', longTitle) + Sub(u'f', QStringLiteral("O'Brien"))),
            { QStringLiteral("690"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("G250")) },
            { QStringLiteral("905"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("G250/12")) } });
    r.recno = QStringLiteral("0000000001");
    ASSERT_EQ(UpdateMarcSummary(r), 0);
    // The author's apostrophe must arrive unchanged, which shows that the value is quoted properly
    // on its way into the statement.
    EXPECT_EQ(header(QStringLiteral("SELECT m_call_no, m_title, m_author, m_publisher, m_pub_year, m_isbn FROM marc")),
        (QVariantList { QStringLiteral("G250/12"), QStringLiteral("T") + QString(49, QChar(u'书')),
            QStringLiteral("O'Brien"), QVariant(), QVariant(), QVariant() })); // empty values are NULL

    // The same record under kind 1 goes to asord_marc, and its call number now comes from 690a
    // instead of 905a.
    r.kind = 1;
    ASSERT_EQ(UpdateMarcSummary(r), 0);
    EXPECT_EQ(header(QStringLiteral("SELECT m_call_no FROM asord_marc")), QVariantList { QStringLiteral("G250") });
    EXPECT_TRUE(reports.isEmpty());

    gMarcSummary = false; // nothing is sent
    // Dropping the table makes any statement sent to it fail, so the 0 that follows proves that
    // nothing was sent. With the flag back on, the same call returns -1.
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE asord_marc")), QString());
    EXPECT_EQ(UpdateMarcSummary(r), 0);
    gMarcSummary = true;
    EXPECT_EQ(UpdateMarcSummary(r), -1); // reported once
    EXPECT_EQ(reports.size(), 1);
}

TEST_P(MarcSummaryColumns, AuthorityColumns)
{
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO au_marc (au_marc_rec_no) VALUES ('0000000002')")), 0);
    // Kind 2 directs the update to au_marc. Field 400 supplies m_see; there is no 500 field, so
    // m_seealso must come back as NULL.
    MarcRecord r = record(2, QStringLiteral("c"),
        { title(Sub(u'a', QStringLiteral("标目"))),
            { QStringLiteral("400"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("参见")) },
            { QStringLiteral("686"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("I247")) } });
    r.recno = QStringLiteral("0000000002");
    ASSERT_EQ(UpdateMarcSummary(r), 0);
    EXPECT_EQ(header(QStringLiteral("SELECT m_classno, m_heading, m_see, m_seealso FROM au_marc")),
        (QVariantList { QStringLiteral("I247"), QStringLiteral("标目"), QStringLiteral("参见"), QVariant() }));
}

// A TEST_P body runs only when its suite is instantiated with parameters.
OSTREL_BOTH_MODES(MarcSummaryItems);
OSTREL_BOTH_BACKENDS(MarcSummaryColumns);
