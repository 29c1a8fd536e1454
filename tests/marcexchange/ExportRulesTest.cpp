// The export wizard's rules without windows: the record conditions of every route, the route file,
// the summary of step 6 and the record list's repeated numbers.
#include "ExportFixture.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "core/SysParams.h"
#include "marc/IndexParams.h"
#include "marcexchange/ExportRules.h"

#include <QFile>

namespace {

using ExportRules = ExportWizardTest;

// The three empty strings at the front filter nothing: kDefaultText below has no condition for
// them. The record number limits are ten-digit strings, so comparing them as text gives the same
// order as comparing them as numbers.
const ExportFilters kDefaults { {}, {}, {}, QStringLiteral("C"), QStringLiteral("4"), QStringLiteral("0000000000"),
    QStringLiteral("9999999999") };
// The expected conditions are compared character by character, so the doubled blanks after "AND"
// and the missing blank before the second "AND" are part of the expected text.
const QString kDefaultText = QStringLiteral("marc.marc_type='C' AND  marc.marc_use_flag='4' AND  marc.marc_rec_no >= "
                                            "'0000000000'AND marc.marc_rec_no <= '9999999999'");

// Each case goes the whole way from the typed text to the records found: RouteSearchText prepares
// the text, SeekCondition makes the route's condition, CompleteCondition joins it to the filters
// and RecordSelection turns the result into a select. Both the text and the rows are checked, so a
// condition that reads right but selects wrongly fails too.
TEST_F(ExportRules, EveryRouteGivesItsConditionAndItsFormOfSelect)
{
    addRecords(1, 3);
    // Record 1 has two terms that begin with O'BRIEN, yet the case for it expects the number once,
    // and nothing here removes repeats. Only records 1 and 2 get index rows from this insert. The
    // date route selects through marc_idx as well, which is why its case expects those two and not
    // record 3.
    execute(QStringLiteral("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('%1', '03', "
                           "'O''BRIEN J'), ('%1', '03', 'O''BRIEN K'), ('%2', '10', 'HISTORY OF ROME')")
                .arg(RecNo(1), RecNo(2)));
    // Record 3 has the same call number under two schemes. The case with scheme 01 must take one
    // of these rows and find the record once.
    execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('%1', 'I247/12', '01'), "
                           "('%1', 'I247/12', '02')")
                .arg(RecNo(3)));
    // An emptied lower box becomes ">= NULL" in the condition. A comparison with NULL is never
    // true in SQL, so the select runs without error and finds no row.
    ExportFilters emptyLow = kDefaults;
    emptyLow.beginNo.clear();
    struct Case
    {
        const char* what;
        QString code; // "" for no route
        QString from, to, text, scheme;
        ExportFilters filters;
        QString fullCond;
        // CompleteCondition chooses this and RecordSelection needs it: empty when marc alone is
        // read, "call_no" when call_no_lst has to be joined, "marc_idx" when the condition holds a
        // subselect on the index.
        QString joinKind;
        // Listed in ascending order, because the numbers found are sorted before they are
        // compared.
        QStringList found;
    } cases[] = {
        { "defaults, no route", {}, {}, {}, {}, {}, kDefaults, kDefaultText, {}, { RecNo(1), RecNo(2), RecNo(3) } },
        { "record numbers", QStringLiteral("01"), QStringLiteral("0000000001"), QStringLiteral("0000000002"), {}, {},
            { {}, {}, {}, QStringLiteral("C"), {}, QStringLiteral("0000000000"), QStringLiteral("9999999999") },
            QStringLiteral("marc.marc_rec_no>='0000000001' AND marc.marc_rec_no<='0000000002' AND marc.marc_type='C' "
                           "AND  marc.marc_rec_no >= '0000000000'AND marc.marc_rec_no <= '9999999999'"),
            {}, { RecNo(1), RecNo(2) } },
        { "call number of a scheme, upper-cased", QStringLiteral("91"), {}, {}, QStringLiteral("i247"),
            QStringLiteral("01"), kDefaults,
            QStringLiteral("call_no_lst.call_no LIKE 'I247%' ESCAPE '\\' AND call_no_lst.cls_id='01' AND "
                           "call_no_lst.marc_rec_no=marc.marc_rec_no AND ")
                + kDefaultText,
            QStringLiteral("call_no"), { RecNo(3) } },
        { "cataloguing date, not upper-cased", QStringLiteral("94"), QStringLiteral("2024-01-01"),
            QStringLiteral("2024-12-31"), {}, {}, kDefaults,
            kDefaultText
                + QStringLiteral(" AND marc_rec_no IN (SELECT marc_rec_no FROM marc_idx WHERE "
                                 "marc.cata_date>='2024-01-01' AND marc.cata_date<='2024-12-31')"),
            QStringLiteral("marc_idx"), { RecNo(1), RecNo(2) } },
        { "index group with an apostrophe", QStringLiteral("03"), {}, {}, QStringLiteral("o'brien"), {}, kDefaults,
            kDefaultText
                + QStringLiteral(" AND marc_rec_no IN (SELECT marc_rec_no FROM marc_idx WHERE "
                                 "marc_idx.marc_idx_grp='03' AND marc_idx.marc_idx_cont LIKE 'O''BRIEN%' ESCAPE '\\')"),
            QStringLiteral("marc_idx"), { RecNo(1) } },
        { "index group without the stopword filter", QStringLiteral("03"), {}, {}, QStringLiteral("the history"), {},
            kDefaults,
            kDefaultText
                + QStringLiteral(
                    " AND marc_rec_no IN (SELECT marc_rec_no FROM marc_idx WHERE "
                    "marc_idx.marc_idx_grp='03' AND marc_idx.marc_idx_cont LIKE 'THE HISTORY%' ESCAPE '\\')"),
            QStringLiteral("marc_idx"), {} },
        { "index group with the stopword filter", QStringLiteral("10"), {}, {}, QStringLiteral("the history"), {},
            kDefaults,
            kDefaultText
                + QStringLiteral(" AND marc_rec_no IN (SELECT marc_rec_no FROM marc_idx WHERE "
                                 "marc_idx.marc_idx_grp='10' AND marc_idx.marc_idx_cont LIKE 'HISTORY%' ESCAPE '\\')"),
            QStringLiteral("marc_idx"), { RecNo(2) } },
        { "an empty number box matches nothing", {}, {}, {}, {}, {}, emptyLow,
            QStringLiteral("marc.marc_type='C' AND  marc.marc_use_flag='4' AND  marc.marc_rec_no >= NULL AND "
                           "marc.marc_rec_no <= '9999999999'"),
            {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What happens to the text depends on the route. "the history" becomes "THE HISTORY" for
        // group 03 but "HISTORY" for group 10, where the leading stopword is dropped.
        const QString text = RouteSearchText(c.code, c.text);
        // Without a route there is no condition to build, and CompleteCondition gets an empty one
        // and returns the filters alone.
        const QString seek = c.code.isEmpty() ? QString() : SeekCondition(c.code, c.from, c.to, text, c.scheme);
        // The place of the route's condition differs: for 01 and 91 it stands before the filters,
        // for 94 and the index groups it follows them inside "marc_rec_no IN (...)".
        const ExportCondition condition = CompleteCondition(seek, c.code, FilterText(c.filters));
        EXPECT_EQ(condition.fullCond, c.fullCond);
        EXPECT_EQ(condition.joinKind, c.joinKind);
        QStringList found;
        // A negative result means that the select failed. It has to be told apart from an empty
        // list, since two cases expect no records and would otherwise pass on a broken select.
        ASSERT_GE(ForEachKey(RecordSelection(condition.joinKind, condition.fullCond),
                      [&](const ResultShape& page, int i) {
                          found << page.text(0, i);
                          return true;
                      }),
            0)
            << gErrDesc.toStdString();
        found.sort();
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(ExportRules, TheRouteFileListsItsRoutesInKeyOrderUpToTheRowsOfTheIndexParameters)
{
    // The name is appended without a separator, so the folder has to end in one. It must also be
    // the file that writeRouteFile writes, or the cases with routes would read nothing.
    const QString file = GetSysInfo(17).toString() + QStringLiteral("BM_MarcIDX.ini");
    const QString head = QStringLiteral("[导出使用检索途径]\r\n");
    struct Case
    {
        const char* what;
        QString text; // "" writes no file
        // The upper limit on the routes returned: with 2, the third route of a valid file is left
        // out.
        int maxRoutes;
        QStringList routes; // name|code
    } cases[] = {
        { "no file", {}, 20, {} },
        { "no section", QStringLiteral("[其他]\r\n001=题名:01\r\n"), 20, {} },
        { "Chinese names, the code after the first colon", head + QStringLiteral("001=记录号:01\r\n002=题名:01:x\r\n"),
            20, { "记录号|01", "题名|01:x" } },
        { "a gap at 003 ends the list", head + QStringLiteral("001=a:01\r\n002=b:91\r\n004=d:94\r\n"), 20,
            { "a|01", "b|91" } },
        { "more routes than rows", head + QStringLiteral("001=a:01\r\n002=b:91\r\n003=c:94\r\n"), 2,
            { "a|01", "b|91" } },
        { "a value without a colon is passed over", head + QStringLiteral("001=a:01\r\n002=plain\r\n003=c:03\r\n"), 20,
            { "a|01", "c|03" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before every case, so that a case with an empty text really has no file,
        // whatever ran before it.
        QFile::remove(file);
        if (!c.text.isEmpty())
            writeRouteFile(c.text);
        QStringList routes;
        // A missing key and an unusable value are treated differently. With 001, 002 and 004 the
        // missing 003 ends the list and 004 is never reached; with "002=plain" the key is there,
        // so only that entry is dropped and 003 still counts.
        for (const ExportRoute& r : ReadExportRoutes(file, c.maxRoutes))
            routes << r.name + u'|' + r.code;
        EXPECT_EQ(routes, c.routes);
    }
}

TEST_F(ExportRules, TheSummaryListsTheChoicesLineByLine)
{
    const QStringList lists { QStringLiteral("CN"), QStringLiteral("普通图书"), QStringLiteral("中国"),
        QStringLiteral("汉语"), QStringLiteral("审校") };
    // Only the captions and list texts are set, so this case also fixes the defaults: internal
    // format, all locations and no route line.
    ExportSummaryInput internal;
    internal.listTexts = lists;
    internal.groupCaption = QStringLiteral("合并输出一个文件");
    internal.fileTypeCaption = QStringLiteral("MARC流文件类型");
    // Splitting at the line ends keeps empty lines as empty entries, so the number and place of
    // the blank lines are checked too.
    EXPECT_EQ(ExportSummary(internal).split(QStringLiteral("\r\n")),
        (QStringList { "系统内部MARC格式输出", "", "", "", "MARC基本参数", lists.join(u' '), "MARC放弃字段", "", "",
            "馆藏信息选择", "选择所有馆藏地", "", "", "合并输出一个文件", "", "", "MARC流文件类型" }));

    // Starts from the first input, so the differences in the expected lines come from the fields
    // set below.
    ExportSummaryInput chosen = internal;
    chosen.allLocations = false;
    chosen.locationNames = QStringList { QStringLiteral("总馆"), QStringLiteral("分馆") };
    chosen.discardFields = QStringList { QStringLiteral("905"), QStringLiteral("906") };
    chosen.routeShown = true;
    chosen.routeName = QStringLiteral("编目日期");
    // Route 94 is summed up as a range from the two boxes, "从A到B". The values are printed as
    // given, without a check that they are dates.
    chosen.routeCode = QStringLiteral("94");
    chosen.from = QStringLiteral("A");
    chosen.to = QStringLiteral("B");
    EXPECT_EQ(ExportSummary(chosen).split(QStringLiteral("\r\n")),
        (QStringList { "系统内部MARC格式输出", "", "编目日期从A到B", "", "", "MARC基本参数", lists.join(u' '),
            "MARC放弃字段", "905,906,", "", "馆藏信息选择", "总馆,分馆,", "", "合并输出一个文件", "", "",
            "MARC流文件类型" }));

    // The standard format has no section for locations or grouping. withHoldings shows only as the
    // words added to the first line.
    ExportSummaryInput standard;
    standard.internalFormat = false;
    standard.withHoldings = true;
    standard.listTexts = lists;
    standard.routeShown = true;
    standard.routeName = QStringLiteral("题名");
    // A code that merely begins with 01 is summed up by its search text, "题名等于罗马", and not as a
    // range.
    standard.routeCode = QStringLiteral("01x");
    standard.text = QStringLiteral("罗马");
    standard.fileTypeCaption = QStringLiteral("MARC行文本文件类型");
    EXPECT_EQ(ExportSummary(standard).split(QStringLiteral("\r\n")),
        (QStringList { "标准MARC格式输出 (包括只导出MARC指定字段文本)生成馆藏信息", "", "题名等于罗马", "",
            "MARC基本参数", lists.join(u' '), "MARC放弃字段", "", "", "", "MARC行文本文件类型" }));
}

TEST_F(ExportRules, NumberBoxesTakeTenDigits)
{
    EXPECT_EQ(TenDigitRecordNumber(QStringLiteral("123")), QStringLiteral("0000000123"));
    // A fraction is rounded before the padding: 12.6 becomes 13 and then 0000000013.
    EXPECT_EQ(TenDigitRecordNumber(QStringLiteral("12.6")), QStringLiteral("0000000013"));
    // Text that is no number comes back unchanged, neither padded nor cleared.
    EXPECT_EQ(TenDigitRecordNumber(QStringLiteral("12a")), QStringLiteral("12a"));
    // An empty box stays empty instead of becoming ten zeros; the filter text then compares with
    // NULL and matches nothing.
    EXPECT_EQ(TenDigitRecordNumber(QString()), QString());
    EXPECT_EQ(RecordsPerFileOf(QStringLiteral("5000")), 5000);
    // Zero stands for no splitting: the export goes to one file.
    EXPECT_EQ(RecordsPerFileOf(QString()), 0);
}

} // namespace

namespace {

class TransferBatches : public ExportWizardTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam can already
    // choose the backend here.
    TransferBatches()
        : ExportWizardTest(GetParam())
    {
    }
};

} // namespace

// Step 2's batches as other clients store them: a catalogued batch once however many documents it
// holds, a lower-case batch a batch of its own, NULL copies as none, a blank or NULL store flag as not
// stored, and the first document's date and remark without their trailing blanks.
TEST_P(TransferBatches, EachCataloguedBatchOnceAndItsSummaryAsStored)
{
    // setUpAsOwner returns the error text, which is empty on success, so a failed insert shows its
    // reason in the test output.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral(
                  "INSERT INTO transfer_doc (move_batch, marc_rec_no, cata_flag, copys, store_flag, send_store_date, "
                  "remark) VALUES ('B1', '0000000001', '3', 2, '1', '2024-05-01', 'r1  '), ('B1', '0000000002', '3', "
                  "NULL, '1', '2024-05-02', NULL), ('b1', '0000000003', '3', 4, ' ', NULL, NULL), ('B2', '0000000004', "
                  "'1', 1, NULL, NULL, NULL)")),
        QString());
    QStringList batches;
    ASSERT_EQ(LoadTransferBatches(batches), 0);
    // B2 is missing because its document has cata_flag '1' and not '3'. The order is checked as
    // well, the upper-case batch before the lower-case one.
    EXPECT_EQ(batches, (QStringList { "B1", "b1" }));

    struct Case
    {
        QString batch;
        int documents;
        qint64 copies;
        bool stored;
        QString sentDate;
        QString remark;
    };
    // B1 adds 2 and a NULL to 2 copies. B2 is not offered in the list, but its summary can still
    // be loaded. The unknown B9 is no error: it gives no documents and yet stored is true, so
    // stored means nothing until documents has been looked at.
    for (const Case& c : { Case { "B1", 2, 2, true, "2024-05-01", "r1" }, Case { "b1", 1, 4, false, "", "" },
             Case { "B2", 1, 1, false, "", "" }, Case { "B9", 0, 0, true, "", "" } }) {
        // A new summary for each batch, so that no value of the one before can pass for a loaded
        // one.
        TransferBatchSummary summary;
        ASSERT_EQ(LoadTransferBatchSummary(c.batch, summary), 0) << c.batch.toStdString();
        EXPECT_EQ(summary.documents, c.documents) << c.batch.toStdString();
        EXPECT_EQ(summary.copies, c.copies) << c.batch.toStdString();
        EXPECT_EQ(summary.stored, c.stored) << c.batch.toStdString();
        EXPECT_EQ(summary.sentDate, c.sentDate) << c.batch.toStdString();
        EXPECT_EQ(summary.remark, c.remark) << c.batch.toStdString();
    }
}

OSTREL_BOTH_BACKENDS(TransferBatches);

namespace {

class SearchBoxes : public ExportWizardTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    SearchBoxes()
        : ExportWizardTest(GetParam())
    {
    }
};

} // namespace

// The search text of a call-number or index route is a prefix in which "%" and "_" are a LIKE's
// wildcards, as in the program's other search boxes (the word list, the book-number maxima), on both
// backends alike; the backslash and the apostrophe match only themselves.
TEST_P(SearchBoxes, TheSearchTextsWildcardsFindWhatTheyStandFor)
{
    addRecords(1, 4);
    // In the C++ literal "\\" is one backslash, so record 3's call number is stored as I2\7.
    execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('%1', 'I247/12', '01'), "
                           "('%2', 'I248/3', '01'), ('%3', 'I2\\7', '01'), ('%4', 'K24/1', '01')")
                .arg(RecNo(1), RecNo(2), RecNo(3), RecNo(4)));
    // The "%" in "50% OFF" survives arg(), which replaces only a "%" followed by a place number.
    execute(QStringLiteral("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('%1', '03', "
                           "'O''BRIEN J'), ('%2', '03', 'O_BRIEN'), ('%3', '03', 'OXBRIEN'), ('%4', '03', '50% OFF')")
                .arg(RecNo(1), RecNo(2), RecNo(3), RecNo(4)));
    // The typed text gets a closing "%" of its own: "i24%/1" searches for I24%/1%, which fits
    // I247/12 but not I248/3. "%24" also finds K24/1, as the leading wildcard frees the start.
    // "o_brien" takes the apostrophe, the underscore and the X alike, while "o'brien" takes record
    // 1 alone.
    const struct
    {
        const char* code;
        const char* text;
        QStringList found;
    } cases[] = {
        { "91", "i24_", { RecNo(1), RecNo(2) } },
        { "91", "i24%/1", { RecNo(1) } },
        { "91", "%24", { RecNo(1), RecNo(2), RecNo(4) } },
        { "91", "i2\\", { RecNo(3) } },
        { "91", "i247", { RecNo(1) } },
        { "03", "o_brien", { RecNo(1), RecNo(2), RecNo(3) } },
        { "03", "o_b", { RecNo(1), RecNo(2), RecNo(3) } },
        { "03", "ox", { RecNo(3) } },
        { "03", "o'brien", { RecNo(1) } },
        { "03", "50%", { RecNo(4) } },
        { "03", "%brien", { RecNo(1), RecNo(2), RecNo(3) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.text);
        const QString code = QString::fromLatin1(c.code);
        // Both range boxes are empty, since these routes search by text. Scheme 01 is the one
        // under which all the call numbers above are stored.
        const QString seek
            = SeekCondition(code, {}, {}, RouteSearchText(code, QString::fromUtf8(c.text)), QStringLiteral("01"));
        const ExportCondition condition = CompleteCondition(seek, code, FilterText(kDefaults));
        QStringList found;
        ASSERT_GE(ForEachKey(RecordSelection(condition.joinKind, condition.fullCond),
                      [&](const ResultShape& page, int i) {
                          found << page.text(0, i);
                          return true;
                      }),
            0)
            << gErrDesc.toStdString();
        found.sort();
        // Repeats are dropped here, so this test fixes which records a pattern finds and not how
        // often the select returns them.
        found.removeDuplicates();
        EXPECT_EQ(found, c.found);
    }
}

// Both backends matter for this test: by default LIKE ignores the case of ASCII letters in SQLite
// but not in PostgreSQL, where "i247" finds I247 only because the search text was upper-cased
// first.
OSTREL_BOTH_BACKENDS(SearchBoxes);
