// The two export writers over stored records with call numbers and copies, on both backends and
// storage modes: the files they write compared byte for byte with the golden files of tests/data,
// read back by another MARC tool, and the cases of one record's work.
#include "MarcToolsFixture.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/ResultShape.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marcexchange/ExportRules.h"
#include "marcexchange/ExportWriters.h"
#include "marcexchange/HoldingsBatch.h"
#include "marcexchange/HoldingsFields.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marctools/MarcJobRun.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"
#include "support/DiskRoom.h"
#include "support/TestDataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <iostream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> Lines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The records another MARC tool finds in a stream file (its line ends removed); -1 when it reports
// a byte it cannot place or fails. Skips the test's check when the tool is not installed.
int RecordsYazReads(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    if (tool.isEmpty())
        return -2;
    QByteArray bytes = ReadAll(path);
    bytes.replace("\r\n", "");
    const QString joined = path + QStringLiteral(".joined");
    QFile out(joined);
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    out.write(bytes);
    out.close();
    QProcess yaz;
    yaz.start(tool, { QStringLiteral("-n"), QStringLiteral("-p"), joined });
    if (!yaz.waitForFinished(60000) || yaz.exitCode() != 0)
        return -1;
    const QString output = QString::fromLatin1(yaz.readAllStandardOutput() + yaz.readAllStandardError());
    if (output.contains(QStringLiteral("Skipping")) || output.contains(QStringLiteral("End of file with data")))
        return -1;
    return int(output.count(QStringLiteral("<!-- Record ")));
}

QString Field(const QString& tag, const QString& body)
{
    return tag + u'|' + body;
}

} // namespace

class ExportWriters : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MarcExchangeParam = ExchangeParams {};
        // The library's identifier and code, which the holdings summary carries.
        execute(QStringLiteral("DELETE FROM sys_comm_para WHERE sys_para_code = '14'"));
        execute(QStringLiteral("INSERT INTO sys_comm_para (sys_para_code, sys_para_value) VALUES ('14', 'LIB01,CN9')"));
        ASSERT_EQ(InitBaseData(), 0);
        storeRecords();
        addHoldings();
        folder = database->folder().path();
    }
    void TearDown() override
    {
        MarcExchangeParam = ExchangeParams {};
        MarcToolsTest::TearDown();
    }

    // Seven bibliographic records: the two CNMARC records of the fixture (the first carries a stored
    // 905, the second gets a 300 with a "|" in its value), the two USMARC ones, then the first three
    // again.
    void storeRecords()
    {
        MarcRecord second = fixtureRecord("cnmarc.iso", 1, 0, QStringLiteral("C"));
        ASSERT_EQ(
            AddMarcField(second, { QStringLiteral("300"), QStringLiteral("  "), Sub(u'a', QStringLiteral("A|B")) }), 0);
        const MarcRecord first = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
        const MarcRecord us = fixtureRecord("usmarc.iso", 0, 0, QStringLiteral("U"));
        for (const MarcRecord& r :
            { first, second, us, fixtureRecord("usmarc.iso", 1, 0, QStringLiteral("U")), first, second, us })
            r_ << store(r);
    }

    // Call numbers and copies at three locations: r0 two call numbers and a copy at A, B and C; r1 a
    // copy at B (empty status) and C (status 3a); r3 one copy at A; r4 a copy with r0's first call
    // number at B though it has no call number of its own; r5 a call number and a copy at C.
    void addHoldings()
    {
        const QString callNo = QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id, lend_grd, "
                                              "circ_type_code) VALUES ('%1', '%2', '%3', %4, %5)");
        execute(callNo.arg(
            r_[0], QStringLiteral("I247.5/123"), QStringLiteral("01"), QStringLiteral("'A'"), QStringLiteral("'01'")));
        execute(callNo.arg(
            r_[0], QStringLiteral("I247.5/124"), QStringLiteral("01"), QStringLiteral("'B'"), QStringLiteral("'02'")));
        execute(callNo.arg(
            r_[1], QStringLiteral("K825.6"), QStringLiteral("02"), QStringLiteral("'A'"), QStringLiteral("'01'")));
        execute(callNo.arg(
            r_[3], QStringLiteral("TP312/C"), QStringLiteral("01"), QStringLiteral("NULL"), QStringLiteral("NULL")));
        execute(callNo.arg(
            r_[5], QStringLiteral("O13/9"), QStringLiteral("01"), QStringLiteral("'A'"), QStringLiteral("'01'")));
        addCopy(r_[0],
            QStringLiteral("'2000-A1', 'A', 'I247.5/123', 'B001', '01', 'BK', 25.5, '2001', 'v.1', '2020-01-02', '01', "
                           "'CD', NULL"));
        addCopy(r_[0],
            QStringLiteral(
                "'A2', 'B', 'I247.5/123', 'B002', '33', 'BK', NULL, '2001', 'v.2', '2020-01-02', '01', NULL, '借出'"));
        addCopy(r_[0],
            QStringLiteral("'2000-2000-A3', 'C', 'I247.5/124', 'B003', '3B', 'BK', 12, '2002', NULL, '2021-03-04', "
                           "'02', NULL, NULL"));
        addCopy(r_[1],
            QStringLiteral("'A4', 'B', 'K825.6', 'B004', '', 'BK', 30, '1998', NULL, '2019-05-06', '01', NULL, NULL"));
        addCopy(r_[1],
            QStringLiteral(
                "'A5', 'C', 'K825.6', 'B005', '3a', 'BK', 30, '1998', NULL, '2019-05-06', '01', NULL, NULL"));
        addCopy(r_[3],
            QStringLiteral(
                "'A6', 'A', 'TP312/C', 'B006', '01', 'BK', 9.99, '2005', NULL, '2022-01-01', '01', NULL, NULL"));
        addCopy(r_[4],
            QStringLiteral(
                "'A8', 'B', 'I247.5/123', 'B008', '01', 'BK', 25.5, '2001', NULL, '2020-01-02', '01', NULL, NULL"));
        addCopy(r_[5],
            QStringLiteral("'A7', 'C', 'O13/9', 'B007', '01', 'BK', 5, '2010', NULL, '2023-01-01', '01', NULL, NULL"));
        addLocations({ { QStringLiteral("A"), QStringLiteral("总馆") }, { QStringLiteral("B"), QStringLiteral("分馆") },
            { QStringLiteral("C"), QStringLiteral("C库") }, { QStringLiteral("Z"), QStringLiteral("空库") } });
    }
    void addCopy(const QString& recno, const QString& values)
    {
        execute(QStringLiteral("INSERT INTO indi_acct (prop_no, location, call_no, bar_code, book_stat_code, "
                               "carrier_code, price, year, vol_peri, in_date, get_mode_code, attachment, remark, "
                               "marc_rec_no) VALUES (%1, '%2')")
                    .arg(values, recno));
    }
    void addLocations(const QList<std::pair<QString, QString>>& locations)
    {
        for (const auto& [code, name] : locations)
            execute(QStringLiteral("INSERT INTO location_lst (location, location_name) VALUES (%1, %2)")
                        .arg(QuoteSqlText(code), QuoteSqlText(name)));
        ASSERT_EQ(LoadCodeTables(), 0);
    }

    // Every record in number order, or the records of one MARC type.
    static void selectAll(const QString& marcType = QString())
    {
        MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
        MarcExchangeParam.FullCond = marcType.isEmpty() ? QStringLiteral("marc_rec_no <> ''")
                                                        : QStringLiteral("marc_type = ") + QuoteSqlText(marcType);
    }

    // The run frame without its window: the files, the list, each record, until the list ends, a
    // record stops the run or stopAfter records are done; then the files closed, or dropped when a
    // record stopped the run.
    QList<short> run(MarcExportWriter&& writer, const QString& chosen, int stopAfter = -1)
    {
        QList<short> statuses;
        if (!writer.openFiles(chosen))
            return { -9 };
        EXPECT_GE(ForEachExportRecord(writer,
                      [&](const QString& recno) {
                          if (statuses.size() == stopAfter)
                              return false;
                          statuses << writer.writeRecord(recno);
                          return statuses.last() != MarcExportWriter::kStopRun;
                      }),
            0)
            << gErrDesc.toStdString();
        if (!statuses.isEmpty() && statuses.last() == MarcExportWriter::kStopRun)
            writer.dropFiles();
        else
            writer.closeFiles();
        return statuses;
    }

    QString out(const QString& name = QStringLiteral("out.mrc")) const { return QDir(folder).filePath(name); }
    static QString tmp(const QString& name) { return QDir(GetSysInfo(13).toString()).filePath(name); }
    static QString locationFile(const QString& name)
    {
        return tmp(name + u'_' + GetSysInfo(1).toString() + QStringLiteral(".mrc"));
    }

    // The file equals its golden file of tests/data/marcexchange (OSTREL_WRITE_GOLDEN=1 writes them
    // anew), and a stream file is read by another MARC tool as records records.
    void expectGolden(const QString& path, const QString& golden, int records, bool stream = true)
    {
        const QString goldenPath = TestDataFolder() + QStringLiteral("/marcexchange/") + golden;
        const QByteArray actual = ReadAll(path);
        if (qEnvironmentVariableIsSet("OSTREL_WRITE_GOLDEN")) {
            QFile g(goldenPath);
            ASSERT_TRUE(g.open(QIODevice::WriteOnly));
            g.write(actual);
        }
        EXPECT_EQ(actual, ReadAll(goldenPath)) << golden.toStdString();
        EXPECT_EQ(Lines(actual).size(), records) << golden.toStdString();
        if (stream && records > 0) {
            const int read = RecordsYazReads(path);
            if (read != -2) {
                EXPECT_EQ(read, records) << golden.toStdString();
            }
        }
    }

    // The fields of each line of a stream file.
    static QList<QStringList> fieldsOf(const QString& path)
    {
        QList<QStringList> records;
        for (const QByteArray& line : Lines(ReadAll(path))) {
            MarcRecord r;
            EXPECT_EQ(IsoBytesToMarc(line, r), 0);
            records << FieldList(r);
        }
        return records;
    }
    static QStringList withTag(const QStringList& fields, const QString& tag)
    {
        QStringList found;
        for (const QString& f : fields)
            if (f.startsWith(tag + u'|'))
                found << f;
        return found;
    }

    QStringList r_; // the stored records' numbers
    QString folder;
};

TEST_P(ExportWriters, InternalFormatFilesEqualTheGoldenFiles)
{
    selectAll();
    MarcExchangeParam.Locations = QStringList { QStringLiteral("A"), QStringLiteral("B") };
    // One file with A and B: the records without a copy there are left out (r2, r5, r6).
    EXPECT_EQ(run(ExportInternalMarc(), out()), (QList<short> { 0, 0, 1, 0, 0, 1, 1 }));
    expectGolden(out(), QStringLiteral("internal-one.mrc"), 4);

    // A file per location: A, B, and Z, which no record reaches.
    MarcExchangeParam.SplitByLocation = 1;
    MarcExchangeParam.Locations << QStringLiteral("Z");
    EXPECT_EQ(run(ExportInternalMarc(), out(QStringLiteral("unused.mrc"))), (QList<short> { 0, 0, 1, 0, 0, 1, 1 }));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("unused.mrc"))));
    expectGolden(locationFile(QStringLiteral("总馆")), QStringLiteral("internal-A.mrc"), 2);
    expectGolden(locationFile(QStringLiteral("分馆")), QStringLiteral("internal-B.mrc"), 3);
    ASSERT_TRUE(QFile::exists(locationFile(QStringLiteral("空库"))));
    EXPECT_EQ(ReadAll(locationFile(QStringLiteral("空库"))), QByteArray());

    // All locations: the split is dropped, every record goes to the one file.
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    EXPECT_EQ(run(ExportInternalMarc(), out()), QList<short>(7, 0));
    EXPECT_EQ(MarcExchangeParam.SplitByLocation, 0);
    expectGolden(out(), QStringLiteral("internal-all.mrc"), 7);
    EXPECT_EQ(messages->count(), 0) << messages->arguments().join(u',').toStdString();
}

TEST_P(ExportWriters, StandardFormatFilesEqualTheGoldenFiles)
{
    MarcExchangeParam.WithHoldings = -1;
    for (const char* type : { "C", "U" }) {
        selectAll(QString::fromLatin1(type));
        MarcExchangeParam.MarcType = QString::fromLatin1(type);
        EXPECT_EQ(run(ExportStandardMarc(), out()), QList<short>(type[0] == 'C' ? 4 : 3, 0));
        expectGolden(
            out(), QStringLiteral("standard-%1.mrc").arg(type[0] == 'C' ? "cn" : "us"), type[0] == 'C' ? 4 : 3);
    }

    selectAll();
    MarcExchangeParam.KeepFields = QStringList { QStringLiteral("001"), QStringLiteral("200a"), QStringLiteral("300a"),
        QStringLiteral("999a"), QStringLiteral("245a") };
    EXPECT_EQ(run(ExportStandardMarc(), out(QStringLiteral("lines.txt"))), QList<short>(7, 0));
    expectGolden(out(QStringLiteral("lines.txt")), QStringLiteral("standard-lines.txt"), 7, false);

    // Split by 3 over seven records, without holdings: 3, 3 and 1, the chosen file itself not made.
    MarcExchangeParam.KeepFields.clear();
    MarcExchangeParam.WithHoldings = 0;
    MarcExchangeParam.RecordsPerFile = 3;
    EXPECT_EQ(run(ExportStandardMarc(), out(QStringLiteral("split.mrc"))), QList<short>(7, 0));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("split.mrc"))));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("split.mrc.003"))));
    for (int n = 0; n < 3; ++n)
        expectGolden(out(QStringLiteral("split.mrc.%1").arg(n, 3, 10, QLatin1Char('0'))),
            QStringLiteral("standard-split.%1").arg(n, 3, 10, QLatin1Char('0')), n < 2 ? 3 : 1);
    EXPECT_EQ(messages->count(), 0) << messages->arguments().join(u',').toStdString();
}

// Each file of an export takes the place of the earlier file of its name only once it is whole and on the
// disk: at every step the writer takes (its lines written, synced) the name still holds the earlier file
// (none for a split export, whose earlier numbered files go first, after the operator's yes), and the file
// is in place before the run ends. Each numbered file alike; nothing unfinished is left beside.
TEST_P(ExportWriters, EachFileReplacesTheEarlierOneOnlyWhenWholeAndSynced)
{
    const QByteArray earlier = "an earlier export\r\n";
    const auto writeEarlier = [&](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(earlier) == earlier.size();
    };
    QStringList names;
    QByteArray before;
    QStringList replacedWhileUnfinished;
    QStringList syncedBeforeRename;
    QStringList synced;
    WatchWholeFileSteps([&](const WholeFileStep& step) {
        const qsizetype at = step.path.lastIndexOf(QStringLiteral(".unfinished-"));
        if (at < 0)
            return;
        const QString name = step.path.left(at);
        if (!names.contains(name))
            return;
        if (step.kind == WholeFileStep::Sync)
            synced << name;
        if (step.kind == WholeFileStep::Rename && synced.contains(name))
            syncedBeforeRename << name;
        // The earlier file's name aside is removed once the new file is in place: no write of the new one.
        if (step.kind != WholeFileStep::Rename && step.kind != WholeFileStep::Remove && ReadAll(name) != before)
            replacedWhileUnfinished << name;
    });
    const struct
    {
        const char* what;
        int perFile;
        QStringList files;
    } cases[] = {
        { "one file", 0, { QStringLiteral("whole.mrc") } },
        { "split by 3", 3,
            { QStringLiteral("split.mrc.000"), QStringLiteral("split.mrc.001"), QStringLiteral("split.mrc.002") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        names.clear();
        synced.clear();
        syncedBeforeRename.clear();
        replacedWhileUnfinished.clear();
        // The earlier split files stay until the run's own are all in place.
        before = earlier;
        for (const QString& name : c.files) {
            names << out(name);
            ASSERT_TRUE(writeEarlier(out(name)));
        }
        selectAll();
        MarcExchangeParam.WithHoldings = 0;
        MarcExchangeParam.RecordsPerFile = c.perFile;
        if (c.perFile > 0)
            messages->answer(PromptAnswer::Ok); // the question about the earlier numbered files
        EXPECT_EQ(run(ExportStandardMarc(), out(c.files.first().section(u'.', 0, 1))), QList<short>(7, 0));
        EXPECT_EQ(replacedWhileUnfinished, QStringList {});
        EXPECT_EQ(syncedBeforeRename, names);
        for (const QString& name : std::as_const(names))
            EXPECT_NE(ReadAll(name), earlier) << name.toStdString();
        EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("*.unfinished-*") }, QDir::Files), QStringList {});
    }
    WatchWholeFileSteps({});
}

TEST_P(ExportWriters, CallNumbersGiveOne905EachAndStored905FieldsGo)
{
    // r0: a stored 905 and two call numbers; $f counts the copies of every record (r4's too).
    // r4: a stored 905 and no call number. own: its own 905 and a 906 no reader takes for a copy (its
    // seventh value is no price), which it keeps unless 906 is discarded.
    MarcRecord withOwn906 = LoadMarc(r_[1]);
    withOwn906.recno.clear();
    const QString lc906 = QStringLiteral("  ") + Sub(u'a', QStringLiteral("7")) + Sub(u'b', QStringLiteral("cbc"))
        + Sub(u'c', QStringLiteral("orignew")) + Sub(u'd', QStringLiteral("1")) + Sub(u'e', QStringLiteral("ecip"))
        + Sub(u'f', QStringLiteral("19")) + Sub(u'g', QStringLiteral("y-gencatlg"));
    ASSERT_EQ(AddMarcField(withOwn906, { QStringLiteral("906"), lc906.left(2), lc906.mid(2) }), 0);
    ASSERT_EQ(
        AddMarcField(withOwn906, { QStringLiteral("905"), QStringLiteral("  "), Sub(u'a', QStringLiteral("old")) }), 0);
    const QString own = store(withOwn906);
    execute(
        QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('%1', 'Q1', '01')").arg(own));
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no IN (%1, %2, %3)")
                                     .arg(QuoteSqlText(r_[0]), QuoteSqlText(r_[4]), QuoteSqlText(own));

    struct Case
    {
        QStringList discard;
        QStringList expected906; // of the last record
    };
    const Case cases[] { { {}, { Field(QStringLiteral("906"), lc906) } }, { { QStringLiteral("906") }, {} } };
    for (const Case& c : cases) {
        MarcExchangeParam.DiscardFields = c.discard;
        EXPECT_EQ(run(ExportInternalMarc(), out()), QList<short>(3, 0));
        const QList<QStringList> records = fieldsOf(out());
        ASSERT_EQ(records.size(), 3);
        EXPECT_EQ(withTag(records[0], QStringLiteral("905")),
            (QStringList { Field(QStringLiteral("905"),
                               QStringLiteral("  ") + Sub(u'a', QStringLiteral("I247.5/123"))
                                   + Sub(u'b', QStringLiteral("01")) + Sub(u'c', QStringLiteral("A"))
                                   + Sub(u'd', QStringLiteral("01")) + Sub(u'f', QStringLiteral("3"))),
                Field(QStringLiteral("905"),
                    QStringLiteral("  ") + Sub(u'a', QStringLiteral("I247.5/124")) + Sub(u'b', QStringLiteral("01"))
                        + Sub(u'c', QStringLiteral("B")) + Sub(u'd', QStringLiteral("02"))
                        + Sub(u'f', QStringLiteral("1"))) }));
        EXPECT_EQ(withTag(records[1], QStringLiteral("905")), QStringList())
            << "a stored 905 goes without call numbers";
        EXPECT_EQ(withTag(records[2], QStringLiteral("905")).size(), 1);
        EXPECT_EQ(withTag(records[2], QStringLiteral("906")), c.expected906);
        EXPECT_TRUE(records[2].last().startsWith(QStringLiteral("905|"))) << "the new fields follow the record's own";
    }
}

// Every 906 of the internal format is a copy: a record's own 906 that a reader would take for one (a
// property number first and no price, or a number, seventh: "906 $a20130322" would come back as copy
// 20130322, "906 $0OCLC" as copy OCLC) fails its record, named with the field in the run's reports, and
// the run goes on; the stored record is not changed. With 906 discarded the record is written, its
// copies the only 906 fields. What the file holds is imported with no copy but the record's own.
TEST_P(ExportWriters, ARecordsOwn906ThatWouldReadAsACopyFailsItsRecordInTheExport)
{
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    for (const QString& own : { Sub(u'a', QStringLiteral("20130322")), Sub(u'0', QStringLiteral("OCLC")) }) {
        SCOPED_TRACE(own.toStdString());
        MarcRecord r = LoadMarc(r_[1]);
        r.recno.clear();
        ASSERT_EQ(AddMarcField(r, { QStringLiteral("906"), QStringLiteral("  "), own }), 0);
        const QString recno = store(r);
        const QStringList stored = FieldList(LoadMarc(recno));
        MarcExchangeParam.FullCond
            = QStringLiteral("marc_rec_no IN (%1, %2)").arg(QuoteSqlText(r_[0]), QuoteSqlText(recno));
        MarcExchangeParam.DiscardFields.clear();
        reports.clear();
        EXPECT_EQ(run(ExportInternalMarc(), out()), (QList<short> { 0, -1 }));
        const QString reported = reports.join(u'\n');
        EXPECT_TRUE(reported.contains(QStringLiteral("记录%1有自己的906字段").arg(recno))) << reported.toStdString();
        EXPECT_TRUE(reported.contains(QString(own).replace(QChar(Iso::SubfieldMark), u'$'))) << reported.toStdString();
        EXPECT_EQ(FieldList(LoadMarc(recno)), stored) << "the stored record is not changed";
        EXPECT_EQ(fieldsOf(out()).size(), 1);

        MarcExchangeParam.DiscardFields = QStringList { QStringLiteral("906") };
        EXPECT_EQ(run(ExportInternalMarc(), out()), (QList<short> { 0, 0 }));
        const QList<QStringList> records = fieldsOf(out());
        ASSERT_EQ(records.size(), 2);
        EXPECT_FALSE(records[1].contains(Field(QStringLiteral("906"), QStringLiteral("  ") + own)));
    }
}

TEST_P(ExportWriters, CopiesGive906WithEveryValueInItsPlace)
{
    selectAll();
    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no = ") + QuoteSqlText(r_[0]);
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    ASSERT_EQ(run(ExportInternalMarc(), out()), QList<short> { 0 });
    const QStringList copies = withTag(fieldsOf(out()).value(0), QStringLiteral("906"));
    ASSERT_EQ(copies.size(), 3);
    struct Expected
    {
        int copy;
        QStringList values;
    };
    // 2000- goes in property numbers; a NULL text is empty, a NULL number 0, a number shortest.
    const Expected expected[] {
        { 0, { "2000A1", "A", "I247.5/123", "B001", "01", "BK", "25.5", "2001", "v.1", "2020-01-02", "01", "CD", "" } },
        { 1, { "A2", "B", "I247.5/123", "B002", "33", "BK", "0", "2001", "v.2", "2020-01-02", "01", "", "借出" } },
        { 2, { "20002000A3", "C", "I247.5/124", "B003", "3B", "BK", "12", "2002", "", "2021-03-04", "02", "", "" } },
    };
    for (const Expected& e : expected) {
        const QString text = copies[e.copy].mid(4);
        EXPECT_EQ(HoldingsFields::CopyValues(text), e.values) << e.copy;
        EXPECT_EQ(text.count(QChar(Iso::SubfieldMark)), 13);
        EXPECT_TRUE(text.startsWith(QStringLiteral("  \x1F"
                                                   "a")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\x1F"
                                                 "m")
            + e.values.last()));
    }
}

TEST_P(ExportWriters, NoLocationChosenWritesEveryRecordWithoutCopies)
{
    selectAll();
    for (qint16 split : { 0, 1 }) {
        // A file per location with none chosen writes the chosen file instead of failing every record.
        MarcExchangeParam.SplitByLocation = split;
        EXPECT_EQ(run(ExportInternalMarc(), out()), QList<short>(7, 0)) << split;
        const QList<QStringList> records = fieldsOf(out());
        ASSERT_EQ(records.size(), 7);
        for (const QStringList& r : records)
            EXPECT_TRUE(withTag(r, QStringLiteral("906")).isEmpty());
        EXPECT_EQ(withTag(records[5], QStringLiteral("905")).size(), 1);
    }
}

TEST_P(ExportWriters, HandoverBatchWritesEachRecordItListsOnceInTheOrderOfTheirNumbers)
{
    // The batch is walked a page of record numbers at a time, so a record listed twice is one record
    // of the file, and the file follows the numbers, not the order the batch was written in.
    // The batches another client stores; the program only reads them.
    for (const QString& recno : { r_[3], r_[0], r_[3] })
        ASSERT_EQ(
            database->setUpAsOwner(
                QStringLiteral("INSERT INTO transfer_doc (move_batch, marc_rec_no) VALUES ('B''1', '%1')").arg(recno)),
            QString());
    ASSERT_EQ(database->setUpAsOwner(
                  QStringLiteral("INSERT INTO transfer_doc (move_batch, marc_rec_no) VALUES ('B2', '%1')").arg(r_[1])),
        QString());
    MarcExchangeParam.MoveBatch = QStringLiteral("B'1");
    MarcExchangeParam.JoinKind = QStringLiteral("call_no");
    MarcExchangeParam.FullCond = QStringLiteral("no such condition");
    EXPECT_EQ(run(ExportInternalMarc(), out()), QList<short>(2, 0));
    const QList<QStringList> records = fieldsOf(out());
    ASSERT_EQ(records.size(), 2);
    EXPECT_NE(records[0], records[1]);
    EXPECT_TRUE(withTag(records[0], QStringLiteral("001")).value(0).endsWith(r_[0]));
    EXPECT_TRUE(withTag(records[1], QStringLiteral("001")).value(0).endsWith(r_[3]));
}

// The holdings are read ahead a batch of records at a time; each record still gets exactly the rows
// of its own select, in its order (rows the order leaves equal, and rows without an order, as the
// record's select alone gives them), across the batches' edges, when listed twice, and when not listed
// at all.
TEST_P(ExportWriters, HoldingsReadAheadGiveEachRecordItsOwnRows)
{
    // Copies of a record whose order by location leaves rows equal, stored out of their numbers' order.
    for (const auto& [prop, location] : { std::pair { "T3", "B" }, { "T1", "A" }, { "T2", "B" }, { "T0", "A" } })
        addCopy(r_[2],
            QStringLiteral("'%1', '%2', 'X1', 'BT%1', '01', 'BK', 1.5, '2001', NULL, '2020-01-02', '01', NULL, NULL")
                .arg(QLatin1StringView(prop), QLatin1StringView(location)));
    QStringList numbers;
    for (int i = 0; i < 250; ++i)
        numbers << QStringLiteral("9%1").arg(i, 9, 10, QLatin1Char('0'));
    const int batch = HoldingsBatch::kBatchRecords;
    numbers[batch - 1] = r_[0];
    numbers[batch] = r_[1];
    numbers[batch + 1] = r_[0];
    numbers[batch + 2] = r_[2];
    numbers[230] = r_[5];
    numbers[231] = r_[3];
    numbers[249] = r_[1];
    ResultShape list;
    list.reset(0, 1);
    for (const QString& n : std::as_const(numbers))
        list.appendText(0, n);
    list.endAppend(int(numbers.size()));
    const struct
    {
        QString columns;
        QString order;
    } selects[] {
        { QStringLiteral("call_no, book_stat_code"), QStringLiteral("call_no, book_stat_code") },
        { QStringLiteral("prop_no, location, price, in_date"), QStringLiteral("location") },
        { QStringLiteral("prop_no, location"), QString() },
    };
    for (const auto& select : selects) {
        SCOPED_TRACE(select.order.toStdString());
        HoldingsBatch copies(select.columns, QStringLiteral("indi_acct"), select.order);
        copies.setRecordList(list);
        const int columns = int(select.columns.count(u',')) + 1;
        const auto rowsText = [&](const HoldingsRows& rows) {
            QStringList out;
            for (int i = 0; i < rows.recordCount(); ++i) {
                QStringList cells;
                for (int c = 0; c < columns; ++c)
                    cells << rows.text(c, i);
                out << cells.join(u'|');
            }
            return out;
        };
        const auto alone = [&](const QString& recno) {
            ResultShape rows;
            EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT ") + select.columns
                              + QStringLiteral(" FROM indi_acct WHERE marc_rec_no=") + QuoteSqlText(recno)
                              + (select.order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + select.order),
                          rows),
                0);
            return rowsText(rows);
        };
        EXPECT_EQ(alone(r_[0]).size(), 3);
        EXPECT_EQ(alone(r_[2]).size(), 4);
        for (const QString& recno : numbers + QStringList { r_[4], r_[0], r_[2] }) {
            HoldingsRows rows;
            ASSERT_TRUE(copies.read(recno, rows)) << gErrDesc.toStdString();
            EXPECT_EQ(rowsText(rows), alone(recno)) << recno.toStdString();
        }
    }
}

// The records themselves are read ahead a batch at a time too: each comes out as LoadMarc gives it
// alone, across the batches' edges, when listed twice, when not stored and when not listed, with header
// values as stored (NULL, trailing blanks), without its header row or without its data rows; a record
// changed before its batch is read comes out changed.
TEST_P(ExportWriters, RecordsReadAheadComeOutAsEachLoadsAlone)
{
    db::Connection& c = gOraDatabase->connection();
    ASSERT_TRUE(c.exec(QStringLiteral("UPDATE marc SET lang_code = NULL, country_code = 'CN  ', cata_oper = ' A ' "
                                      "WHERE marc_rec_no = ?"),
        { r_[0] }));
    ASSERT_TRUE(c.exec(QStringLiteral("DELETE FROM marc_data WHERE marc_rec_no = ?"), { r_[5] }));
    ASSERT_TRUE(c.exec(QStringLiteral("DELETE FROM marc WHERE marc_rec_no = ?"), { r_[6] }));
    MarcRecord long2 = LoadMarc(r_[2]); // stored in many data rows
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(
            AddMarcField(long2, { QStringLiteral("330"), QStringLiteral("  "), Sub(u'a', QString(2000, u'长')) }), 0);
    ASSERT_EQ(SaveMarc(long2, 0), 0);
    ASSERT_GT(count(QStringLiteral("SELECT count(*) FROM marc_data WHERE marc_rec_no = '%1'").arg(r_[2])), 3);
    const int batch = RecordListBatches::kBatchRecords;
    QStringList numbers;
    for (int i = 0; i < 2 * batch + 50; ++i)
        numbers << r_[i % int(r_.size())];
    numbers[batch - 1] = r_[1];
    numbers[batch] = r_[1];
    numbers[batch + 1] = QStringLiteral("9999999999"); // not stored
    numbers[2 * batch + 49] = r_[2];
    ResultShape list;
    list.reset(0, 1);
    for (const QString& n : std::as_const(numbers))
        list.appendText(0, n);
    list.endAppend(int(numbers.size()));
    const auto text = [](const MarcRecord& r) {
        return QStringList { r.recno, r.marc_type.text(), r.doc_type.text(), r.lang.text(), r.country.text(),
            r.use_flag.text(), r.cata_oper.text(), r.cata_date.text(), QString::number(r.count), MarcToIso(r) }
            .join(u'|');
    };
    MarcRecordBatch records;
    records.setRecordList(list);
    short changedCount = 0;
    for (int i = 0; i < int(numbers.size()); ++i) {
        if (i == batch) {
            // The second batch is read after this change, the first before it.
            MarcRecord changed = LoadMarc(r_[1]);
            ASSERT_EQ(AddMarcField(changed, { QStringLiteral("801"), QStringLiteral("  "), Sub(u'a', "CN") }), 0);
            ASSERT_EQ(SaveMarc(changed, 0), 0);
            changedCount = changed.count;
        }
        const MarcRecord read = records.load(numbers[i]);
        EXPECT_EQ(text(read), text(LoadMarc(numbers[i]))) << i;
        EXPECT_EQ(read.count == 0, numbers[i] == QStringLiteral("9999999999") || numbers[i] == r_[5]) << i;
    }
    EXPECT_EQ(text(records.load(r_[4])), text(LoadMarc(r_[4]))) << "a number the list does not hold";
    EXPECT_EQ(records.load(r_[1]).count, changedCount) << "listed more than once, read again";
    EXPECT_EQ(records.load(numbers[batch - 1]).count, changedCount);
}

TEST_P(ExportWriters, LocationNamesFromTheDatabaseStayOneFileInsideTmp)
{
    addLocations({ { QStringLiteral("D"), QStringLiteral("../x") }, { QStringLiteral("E"), QStringLiteral("a/b") },
        { QStringLiteral("F"), QStringLiteral("a/b") }, { QStringLiteral("G"), QStringLiteral("..") } });
    execute(QStringLiteral("UPDATE indi_acct SET location = 'E' WHERE bar_code = 'B001'"));
    execute(QStringLiteral("UPDATE indi_acct SET location = 'F' WHERE bar_code = 'B006'"));
    selectAll();
    MarcExchangeParam.SplitByLocation = 1;
    MarcExchangeParam.Locations
        = QStringList { QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G") };
    EXPECT_EQ(run(ExportInternalMarc(), out()), (QList<short> { 0, 1, 1, 0, 1, 1, 1 }));
    QStringList files = QDir(GetSysInfo(13).toString()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    const QString day = GetSysInfo(1).toString();
    EXPECT_EQ(files,
        (QStringList { QStringLiteral("G_") + day + QStringLiteral(".mrc"),
            QStringLiteral("___x_") + day + QStringLiteral(".mrc"),
            QStringLiteral("a_b(2)_") + day + QStringLiteral(".mrc"),
            QStringLiteral("a_b_") + day + QStringLiteral(".mrc") }));
    EXPECT_EQ(Lines(ReadAll(tmp(QStringLiteral("a_b_") + day + QStringLiteral(".mrc")))).size(), 1);
    EXPECT_EQ(Lines(ReadAll(tmp(QStringLiteral("a_b(2)_") + day + QStringLiteral(".mrc")))).size(), 1);
    EXPECT_FALSE(QFile::exists(
        QDir(GetSysInfo(13).toString()).filePath(QStringLiteral("../x_") + day + QStringLiteral(".mrc"))));
}

TEST(ExportFileNames, LocationNamesBecomeOneSafeComponent)
{
    const struct
    {
        QString name;
        QString safe;
    } cases[] { { "总馆", "总馆" }, { "../x", "___x" }, { ".hidden", "_hidden" }, { "a/b", "a_b" },
        { "a\\b:c*?", "a_b_c__" }, { "..", "" }, { " . ", "" }, { "", "" }, { "x\ny", "x_y" } };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileNameComponent(c.name), c.safe) << c.name.toStdString();
    EXPECT_EQ(LocationFilePaths(QStringLiteral("tmp"), { "A", "B", "C", "D" }, { "x", "X", "", ".." }, "2026-01-02"),
        (QStringList {
            "tmp/x_2026-01-02.mrc", "tmp/X(2)_2026-01-02.mrc", "tmp/C_2026-01-02.mrc", "tmp/D_2026-01-02.mrc" }));
    EXPECT_EQ(SplitFileName(QStringLiteral("p"), 0), QStringLiteral("p.000"));
    EXPECT_EQ(SplitFileName(QStringLiteral("p"), 1000), QStringLiteral("p.1000"));
    EXPECT_EQ(ExportPropertyNumber(QStringLiteral("2000-2000-A1")), QStringLiteral("20002000A1"));
    EXPECT_EQ(ExportPropertyNumber(QStringLiteral("1999-A1")), QStringLiteral("1999-A1"));
}

TEST_P(ExportWriters, ARecordThatDoesNotLoadOrFitIsLoggedAndTheRunGoesOn)
{
    // A thousand copies with long remarks no longer fit ISO 2709; a number without data loads empty.
    QStringList rows;
    for (int i = 0; i < 1000; ++i)
        rows << QStringLiteral("('P%1', 'A', 'X/1', 'X%1', '01', '%2', '%3')").arg(i).arg(QString(90, u'r')).arg(r_[2]);
    execute(QStringLiteral("INSERT INTO indi_acct (prop_no, location, call_no, bar_code, book_stat_code, remark, "
                           "marc_rec_no) VALUES ")
        + rows.join(u','));
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral(
                  "INSERT INTO transfer_doc (move_batch, marc_rec_no) VALUES ('B', '%1'), ('B', '9999999999'), "
                  "('B', '%2')")
                                         .arg(r_[2], r_[0])),
        QString());
    MarcExchangeParam.MoveBatch = QStringLiteral("B");
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    // In the order of the numbers: the record that loads, the one too long for ISO 2709, the missing one.
    EXPECT_EQ(run(ExportInternalMarc(), out()), (QList<short> { 0, -1, -1 }));
    EXPECT_EQ(Lines(ReadAll(out())).size(), 1);
    EXPECT_EQ(reports.size(), 2) << reports.join(u'\n').toStdString();
    EXPECT_TRUE(reports.value(1).contains(QStringLiteral("9999999999")));
    EXPECT_EQ(messages->count(), 0);

    MarcExchangeParam.KeepFields = QStringList { QStringLiteral("001") };
    ExportStandardMarc standard;
    ASSERT_TRUE(standard.openFiles(out()));
    // Given as a record of the catalogue's selection, a number that holds no record was deleted since.
    EXPECT_EQ(standard.writeRecord(QStringLiteral("9999999999")), MarcJobRun::kLeftSelection);
    EXPECT_EQ(standard.writeRecord(r_[0]), 0);
    standard.closeFiles();
    EXPECT_EQ(Lines(ReadAll(out())).size(), 1);
}

// Another workstation deletes a record after the page that lists it was read and before the record itself
// was: it has left the selection, written to no file and no failure, in both formats; the records about it
// are written.
TEST_P(ExportWriters, ARecordDeletedAfterItsPageWasReadIsNoFailureAndNotWritten)
{
    ASSERT_GE(r_.size(), 3);
    int deleted = 0;
    for (const bool internal : { true, false }) {
        SCOPED_TRACE(internal ? "internal" : "standard");
        const QString gone = r_[internal ? 1 : 2];
        std::unique_ptr<MarcExportWriter> writer;
        if (internal)
            writer = std::make_unique<ExportInternalMarc>();
        else
            writer = std::make_unique<ExportStandardMarc>();
        ASSERT_TRUE(writer->openFiles(out()));
        QMap<QString, short> statuses;
        // The page of the selection read, then the record deleted before the writer is given the page.
        ResultShape page;
        ASSERT_GE(LIB_DB_Select(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"), page), 0);
        for (const char* table : { "marc_idx", "marc_data", "marc" })
            execute(QStringLiteral("DELETE FROM %1 WHERE marc_rec_no = '%2'").arg(QString::fromLatin1(table), gone));
        writer->setRecordList(page);
        for (int row = 0; row < page.recordCount(); ++row)
            statuses.insert(page.text(0, row), writer->writeRecord(page.text(0, row)));
        writer->closeFiles();
        ++deleted;
        EXPECT_EQ(statuses.value(gone, 9), MarcJobRun::kLeftSelection);
        EXPECT_EQ(statuses.size(), int(r_.size()) - deleted + 1)
            << "each record still stored once, and the one deleted";
        for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
            if (it.key() != gone) {
                EXPECT_EQ(it.value(), 0) << it.key().toStdString();
            }
        EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
        EXPECT_EQ(int(Lines(ReadAll(out())).size()), int(r_.size()) - deleted);
    }
}

TEST_P(ExportWriters, FailedSelectsEndTheRunWithTheirReason)
{
    selectAll();
    struct Case
    {
        const char* drop;
        std::function<std::unique_ptr<MarcExportWriter>()> writer;
        const char* message;
    };
    // Without indi_acct the call numbers cannot be counted: the call numbers' read fails before the
    // copies are read. The reason goes to the run's end, with the server's words; no box of the writer's.
    const Case cases[] { { "call_no_lst", [] { return std::make_unique<ExportInternalMarc>(); },
                             "读取索书号数据失败：ORA-" },
        { "indi_acct", [] { return std::make_unique<ExportInternalMarc>(); }, "读取索书号数据失败：ORA-" },
        { "indi_acct", [] { return std::make_unique<ExportStandardMarc>(); }, "读取馆藏复本数据失败：ORA-" } };
    MarcExchangeParam.KeepFields = QStringList { QStringLiteral("001") };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messages->clearShown();
        ASSERT_EQ(
            database->setUpAsOwner(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(QString::fromLatin1(c.drop))),
            QString());
        std::unique_ptr<MarcExportWriter> writer = c.writer();
        EXPECT_EQ(run(std::move(*writer), out()), QList<short> { MarcExportWriter::kStopRun });
        ASSERT_EQ(
            database->setUpAsOwner(QStringLiteral("ALTER TABLE gone RENAME TO %1").arg(QString::fromLatin1(c.drop))),
            QString());
        EXPECT_TRUE(writer->stopReason().startsWith(QString::fromUtf8(c.message)))
            << writer->stopReason().toStdString();
        EXPECT_EQ(messages->count(), 0);
        ClearErrorRecord();
        EXPECT_FALSE(QFile::exists(out())) << "a file that holds no record is not left to pass for an export";
    }
}

// A run a fault stops (a select that fails, a file that cannot be made or written) drops what it wrote: an earlier export of the same name stays whole, and an earlier split set stays whole beside, as
// many files as it had, until a run's own set is all in place.
TEST_P(ExportWriters, ARunAFaultStopsKeepsTheEarlierFilesWhole)
{
    selectAll();
    MarcExchangeParam.WithHoldings = 0;
    const auto split = [this](int n) { return SplitFileName(out(), n); };
    const auto unfinished = [this] {
        return QDir(folder).entryList({ QStringLiteral("*.unfinished-*") }, QDir::Files | QDir::Hidden);
    };
    // The earlier single file: every record of a run before.
    MarcExchangeParam.RecordsPerFile = 0;
    ASSERT_EQ(run(ExportStandardMarc(), out()), QList<short>(7, 0));
    const QByteArray single = ReadAll(out());
    // The earlier split set: four files of two records, the last of one.
    MarcExchangeParam.RecordsPerFile = 2;
    ASSERT_EQ(run(ExportStandardMarc(), out()), QList<short>(7, 0));
    QList<QByteArray> set;
    for (const QString& path : SplitFilesOnDisk(out()))
        set << ReadAll(path);
    ASSERT_EQ(set.size(), 4);

    // A fault stops the run, one file and split: the copies' select fails at the first record (the table
    // gone), or the disk takes part of the second record's write and then has no room left. The earlier
    // export stays whole, the run's reason names the disk's, and the run again with room writes it all.
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    const struct
    {
        const char* what;
        qint64 room; // the bytes a file may hold, 0 for no limit
        QString reason;
    } faults[] = {
        { "the copies' select fails", 0, QStringLiteral("读取馆藏复本数据失败") },
        { "the disk full from the second record's write on", set[0].size() - 10, tooLarge },
    };
    for (const auto& f : faults) {
        for (const qint32 perFile : { 0, 2 }) {
            SCOPED_TRACE(std::string(f.what) + (perFile > 0 ? ", split" : ", one file"));
            MarcExchangeParam.RecordsPerFile = perFile;
            if (perFile > 0)
                messages->answer(PromptAnswer::Ok); // the earlier split files may go
            ExportStandardMarc writer;
            if (f.room == 0) {
                ASSERT_EQ(database->setUpAsOwner(QStringLiteral("ALTER TABLE indi_acct RENAME TO gone")), QString());
                EXPECT_EQ(run(std::move(writer), out()), QList<short> { MarcExportWriter::kStopRun });
                ASSERT_EQ(database->setUpAsOwner(QStringLiteral("ALTER TABLE gone RENAME TO indi_acct")), QString());
            } else {
                DiskRoomLimit room(f.room);
                ASSERT_TRUE(room.ok());
                run(std::move(writer), out());
            }
            ClearErrorRecord();
            EXPECT_TRUE(writer.stopReason().contains(f.reason)) << writer.stopReason().toStdString();
            EXPECT_EQ(ReadAll(out()), single);
            QList<QByteArray> left;
            for (const QString& path : SplitFilesOnDisk(out()))
                left << ReadAll(path);
            EXPECT_EQ(left, set);
            EXPECT_EQ(unfinished(), QStringList {});
        }
    }
    // The runs again with room: every record, in place of the earlier files.
    for (const qint32 perFile : { 0, 2 }) {
        MarcExchangeParam.RecordsPerFile = perFile;
        if (perFile > 0)
            messages->answer(PromptAnswer::Ok);
        ASSERT_EQ(run(ExportStandardMarc(), out()), QList<short>(7, 0));
    }
    EXPECT_EQ(ReadAll(out()), single);
    QList<QByteArray> again;
    for (const QString& path : SplitFilesOnDisk(out()))
        again << ReadAll(path);
    EXPECT_EQ(again, set);

    // The third split file cannot be made (a folder stands at its name): the two before it stay beside,
    // never in place of the earlier ones.
    ASSERT_TRUE(QFile::remove(split(2)));
    ASSERT_TRUE(QDir(folder).mkdir(QFileInfo(split(2)).fileName()));
    set.removeAt(2);
    messages->answer(PromptAnswer::Ok);
    EXPECT_EQ(run(ExportStandardMarc(), out()), (QList<short> { 0, 0, 0, 0, MarcExportWriter::kStopRun }));
    QList<QByteArray> left;
    for (const QString& path : SplitFilesOnDisk(out()))
        left << ReadAll(path);
    EXPECT_EQ(left, set);
    EXPECT_EQ(unfinished(), QStringList {});
}

TEST_P(ExportWriters, HoldingsSummaryByTypeStatusAndCallNumber)
{
    MarcRecord twice = LoadMarc(r_[1]);
    twice.recno.clear();
    ASSERT_EQ(
        AddMarcField(twice, { QStringLiteral("905"), QStringLiteral("  "), Sub(u'a', QStringLiteral("one")) }), 0);
    ASSERT_EQ(
        AddMarcField(twice, { QStringLiteral("905"), QStringLiteral("  "), Sub(u'a', QStringLiteral("two")) }), 0);
    ASSERT_EQ(
        AddMarcField(twice, { QStringLiteral("999"), QStringLiteral("  "), Sub(u'a', QStringLiteral("last")) }), 0);
    const QString recno = store(twice);
    // r0: I247.5/123 first, statuses 01, 33, 3B; recno: statuses "" and 3a, no slash; r2: no copy.
    execute(QStringLiteral("UPDATE indi_acct SET marc_rec_no = %1 WHERE marc_rec_no = %2")
                .arg(QuoteSqlText(recno), QuoteSqlText(r_[1])));
    const QString library = QStringLiteral("LIB01");
    const QString code = QStringLiteral("CN9");
    struct Case
    {
        QString marcType;
        QStringList discard;
        QString record;
        QString expected; // the summary field; empty for none
    };
    const Case cases[] {
        { "C", {}, r_[0], "905|  " + Sub(u'a', library) + Sub(u'd', "I247.5") + Sub(u'e', "123") + Sub(u'f', "1") },
        { "U", {}, r_[0], "852|  " + Sub(u'a', code) + Sub(u'h', "I247.5") + Sub(u'i', "123") + Sub(u't', "1") },
        { "C", {}, recno, "905|  " + Sub(u'a', library) + Sub(u'd', "K825.6") + Sub(u'e', "") + Sub(u'f', "2") },
        { "C", { "905" }, recno, "905|  " + Sub(u'a', library) + Sub(u'd', "K825.6") + Sub(u'e', "") + Sub(u'f', "2") },
        { "C", {}, r_[2], "905|  " + Sub(u'a', library) + Sub(u'd', "") + Sub(u'e', "") + Sub(u'f', "0") },
        { "c", {}, r_[0], "" },
        { "u", {}, r_[0], "" },
        { "", {}, r_[0], "" },
    };
    MarcExchangeParam.WithHoldings = -1;
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    for (const Case& c : cases) {
        SCOPED_TRACE((c.marcType + u' ' + c.record).toStdString());
        MarcExchangeParam.MarcType = c.marcType;
        MarcExchangeParam.DiscardFields = c.discard;
        MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no = ") + QuoteSqlText(c.record);
        ASSERT_EQ(run(ExportStandardMarc(), out()), QList<short> { 0 });
        const QStringList fields = fieldsOf(out()).value(0);
        const QStringList stored = FieldList(LoadMarc(c.record));
        if (c.expected.isEmpty()) {
            EXPECT_EQ(fields, stored);
            continue;
        }
        const QString tag = c.expected.left(3);
        EXPECT_EQ(withTag(fields, tag), QStringList { c.expected });
        EXPECT_EQ(fields.last(), c.expected);
        QStringList others = stored;
        others.removeIf([&](const QString& f) { return f.startsWith(tag + u'|'); });
        EXPECT_EQ(fields.mid(0, fields.size() - 1), others);
    }
}

TEST_P(ExportWriters, SplitFilesAndEmptyListsAndAStopDuringTheFirstRecord)
{
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no = 'none'");
    // An export that wrote no record leaves no file behind, whether or not it splits.
    for (qint32 perFile : { 0, 2, -1 }) {
        QFile::remove(out());
        MarcExchangeParam.RecordsPerFile = perFile;
        EXPECT_EQ(run(ExportStandardMarc(), out()), QList<short>());
        EXPECT_FALSE(QFile::exists(out())) << perFile;
        EXPECT_FALSE(QFile::exists(out() + QStringLiteral(".000")));
    }
    selectAll();
    MarcExchangeParam.RecordsPerFile = 2;
    EXPECT_EQ(run(ExportStandardMarc(), out(), 1), QList<short> { 0 });
    EXPECT_EQ(Lines(ReadAll(out() + QStringLiteral(".000"))).size(), 1);
    EXPECT_FALSE(QFile::exists(out() + QStringLiteral(".001")));
}

TEST_P(ExportWriters, AFailedWriteEndsTheRunWithItsReason)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no device that refuses writes";
    selectAll();
    for (bool internal : { true, false }) {
        messages->clearShown();
        std::unique_ptr<MarcExportWriter> writer = internal ? std::unique_ptr<MarcExportWriter>(new ExportInternalMarc)
                                                            : std::unique_ptr<MarcExportWriter>(new ExportStandardMarc);
        EXPECT_EQ(run(std::move(*writer), QStringLiteral("/dev/full")), QList<short> { MarcExportWriter::kStopRun });
        // The reason goes to the run's end, which says the export stopped.
        EXPECT_EQ(messages->count(), 0);
        EXPECT_TRUE(writer->stopReason().startsWith(QStringLiteral("输出文件写入失败：")))
            << writer->stopReason().toStdString();
        EXPECT_TRUE(writer->stopReason().contains(QStringLiteral("/dev/full")));
    }
}

TEST_P(ExportWriters, RecordsWrittenByLibrariesAreExportedReadablyInBothFormats)
{
    if (SharedMarcFiles(QStringLiteral("gbk")).isEmpty())
        GTEST_SKIP() << kNoSharedData;
    const QStringList numbers = storeSharedRecords();
    ASSERT_GT(numbers.size(), 100);
    for (int i = 0; i < numbers.size(); i += 3) {
        execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('%1', 'R%1', '01')")
                    .arg(numbers[i]));
        addCopy(numbers[i],
            QStringLiteral("'P%1', 'A', 'R%1', 'S%1', '01', 'BK', 1, '2000', NULL, NULL, NULL, NULL, NULL")
                .arg(numbers[i]));
    }
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no >= ") + QuoteSqlText(numbers.first());
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    const QList<short> internal = run(ExportInternalMarc(), out());
    EXPECT_EQ(internal.count(0), numbers.size()) << reports.join(u'\n').toStdString();
    MarcExchangeParam.WithHoldings = -1;
    MarcExchangeParam.MarcType = QStringLiteral("U");
    const QList<short> standard = run(ExportStandardMarc(), out(QStringLiteral("standard.mrc")));
    EXPECT_EQ(standard.count(0), numbers.size()) << reports.join(u'\n').toStdString();
    for (const QString& file : { out(), out(QStringLiteral("standard.mrc")) }) {
        const int read = RecordsYazReads(file);
        if (read != -2) {
            EXPECT_EQ(read, numbers.size()) << file.toStdString();
        }
    }
}

// The holdings rows as a select gives them, each cell as the file carries it: an empty text and NULL
// are one (an empty value is stored as NULL), a property number without its "2000-", a NULL price 0
// (the selects give the price in cents for that). Sorted, since the numbers change the order.
static QStringList AsCarried(const QStringList& rows, bool propertyNumberFirst)
{
    QStringList carried;
    for (const QString& row : rows) {
        QStringList cells = row.split(u'|');
        for (QString& cell : cells)
            if (cell.isEmpty())
                cell = QStringLiteral("<null>");
        if (propertyNumberFirst)
            cells[0] = ExportPropertyNumber(cells[0]);
        carried << cells.join(u'|');
    }
    carried.sort();
    return carried;
}

// The import run over a file or a folder, as the Import button starts it, with step 3's values.
static ImportProgress ImportHandover(const QString& file, const QString& folder = QString())
{
    ExchangeParams& p = MarcExchangeParam;
    p = ExchangeParams {};
    p.MarcType = QStringLiteral("U");
    p.DocTypeCode = QStringLiteral("03");
    p.LangCode = QStringLiteral("eng");
    p.CountryCode = QStringLiteral("US");
    p.UseFlag = QStringLiteral("3");
    p.ImportFile = file;
    p.ImportDir = folder;
    MarcJobRun job(nullptr, {}, nullptr);
    return ImportMarcFiles(job);
}

TEST_P(ExportWriters, AnInternalExportImportedIntoAFreshDatabaseGivesBackRecordsAndHoldings)
{
    selectAll();
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    ASSERT_EQ(run(ExportInternalMarc(), out()), QList<short>(7, 0));
    QTemporaryDir kept;
    ASSERT_TRUE(kept.isValid());
    const QString file = kept.filePath(QStringLiteral("handover.mrc"));
    ASSERT_TRUE(QFile::copy(out(), file));
    const QList<QByteArray> exported = Lines(ReadAll(file));
    ASSERT_EQ(exported.size(), 7);

    const QString callSql
        = QStringLiteral("SELECT call_no, cls_id, lend_grd, circ_type_code, marc_rec_no FROM call_no_lst");
    // The 906 columns with the record number; get_mode_code and remark last, as an item has neither.
    const QString copyColumns = QStringLiteral("prop_no, marc_rec_no, location, call_no, bar_code, book_stat_code, "
                                               "carrier_code, ROUND(COALESCE(price, 0) * 100), year, vol_peri, "
                                               "in_date, attachment");
    const QString copySql = QStringLiteral("SELECT %1, get_mode_code, remark FROM indi_acct").arg(copyColumns);
    const QStringList storedCallNumbers = AsCarried(rows(callSql), false);
    const QStringList storedCopies = AsCarried(rows(copySql), true);
    QStringList storedItems;
    for (const QString& copy : storedCopies)
        if (copy.section(u'|', 4, 4) != QLatin1String("<null>"))
            storedItems << copy.section(u'|', 0, 11);
    ASSERT_EQ(storedItems.size(), 8);
    QMap<QString, QStringList> storedRecords; // the fields of each record but its holdings fields
    const auto withoutHoldings = [](QStringList fields) {
        fields.removeIf([](const QString& f) { return f.startsWith(u"905|") || f.startsWith(u"906|"); });
        return fields;
    };
    for (const QString& recno : r_)
        storedRecords[recno] = withoutHoldings(storedFields(recno));

    openFreshDatabase();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), 0);
    const auto import = [&file] { return ImportHandover(file); };
    ImportProgress progress = import();
    EXPECT_EQ(progress.num, 7);
    EXPECT_EQ(progress.errNum, 0);
    EXPECT_EQ(progress.refusedCallNumbers, 0);
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });

    for (const QByteArray& line : exported) {
        MarcRecord parsed;
        ASSERT_EQ(IsoBytesToMarc(line, parsed), 0);
        ResetMarcCursor();
        const QString recno = NextMarcField(parsed, u"001");
        SCOPED_TRACE(recno.toStdString());
        const MarcRecord imported = LoadMarc(recno);
        // The stored text is the exported line without the fields that became holdings.
        EXPECT_EQ(FieldList(imported), withoutHoldings(FieldList(parsed)));
        EXPECT_EQ(FieldList(imported), storedRecords.value(recno));
    }
    EXPECT_EQ(AsCarried(rows(callSql), false), storedCallNumbers);
    EXPECT_EQ(AsCarried(rows(copySql), false), storedCopies);
    const QString itemSql = QStringLiteral("SELECT %1 FROM item").arg(copyColumns);
    EXPECT_EQ(AsCarried(rows(itemSql), false), storedItems);
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT book_lend_flag, year_circ_times, circ_times FROM item")),
        QStringList { "0|0|0" });

    // The same file again: every record and every holding is there as the file gives it, so each record
    // is counted as present, nothing fails and nothing is written twice.
    messages->clearShown();
    progress = import();
    EXPECT_EQ(progress.num, 7);
    EXPECT_EQ(progress.errNum, 0);
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), 7);
    EXPECT_EQ(AsCarried(rows(callSql), false), storedCallNumbers);
    EXPECT_EQ(AsCarried(rows(copySql), false), storedCopies);
    EXPECT_EQ(AsCarried(rows(itemSql), false), storedItems);
    QFile logFile(progress.logPath);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QStringList log = gbk::decode(logFile.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(log.value(0), QStringLiteral("MARC 文件：") + file);
    EXPECT_EQ(log.filter(QStringLiteral("已存在，没有改动")).size(), 7) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("ORA-|Error!"))).size(), 0) << log.join(u'\n').toStdString();
}

// Records numbered as the format allows (ten digits, up to 9999999999) and copies priced at a million and
// at the most their column holds go out of the catalogue and back into a fresh one whole, on both
// backends: every number in its digits, never "1e+06", and the register of the fresh catalogue stands at
// the highest number imported. Past the last ten-digit number there is none to give.
TEST_P(ExportWriters, TenDigitNumbersAndLargePricesGoOutAndComeBackWhole)
{
    const MarcRecord record = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    execute(QStringLiteral("UPDATE marc_number SET marc_number = 5000000000"));
    const QString low = store(record);
    execute(QStringLiteral("UPDATE marc_number SET marc_number = 9999999998"));
    const QString high = store(record);
    ASSERT_EQ(low, QStringLiteral("5000000001"));
    ASSERT_EQ(high, QStringLiteral("9999999999"));
    // The register holds the last number: the next record is refused, naming the number, and the
    // register is not moved past it.
    MarcRecord more = record;
    more.recno.clear();
    reports.clear();
    EXPECT_EQ(SaveMarc(more, 0), -1);
    EXPECT_TRUE(reports.join(u'\n').contains(QStringLiteral("“记录号”的值10000000000超出了它能保存的范围"
                                                            "（0000000001～9999999999）")))
        << reports.join(u'\n').toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT marc_number FROM marc_number")), QStringList { "9999999999" });
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc WHERE length(marc_rec_no) > 10")), 0);

    addCopy(low,
        QStringLiteral("'P1', 'A', 'I247.5/123', 'T001', '01', 'BK', 1000000.00, '2001', NULL, '2020-01-02', '01', "
                       "NULL, NULL"));
    addCopy(high,
        QStringLiteral("'P2', 'A', 'I247.5/123', 'T002', '01', 'BK', 9999999999.99, '2001', NULL, '2020-01-02', "
                       "'01', NULL, NULL"));
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    MarcExchangeParam.FullCond = FilterText({ {}, {}, {}, {}, {}, low, high });
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    ASSERT_EQ(run(ExportInternalMarc(), out()), QList<short>(2, 0)) << reports.join(u'\n').toStdString();
    QTemporaryDir kept;
    ASSERT_TRUE(kept.isValid());
    const QString file = kept.filePath(QStringLiteral("numbers.mrc"));
    ASSERT_TRUE(QFile::copy(out(), file));
    const QList<QStringList> exported = fieldsOf(file);
    ASSERT_EQ(exported.size(), 2);
    EXPECT_EQ(withTag(exported[0], QStringLiteral("001")), QStringList { "001|" + low });
    EXPECT_EQ(withTag(exported[1], QStringLiteral("001")), QStringList { "001|" + high });
    const QString prices = withTag(exported[0], QStringLiteral("906")).join(u' ') + u' '
        + withTag(exported[1], QStringLiteral("906")).join(u' ');
    const QString mark(QChar(Iso::SubfieldMark));
    EXPECT_TRUE(prices.contains(mark + QStringLiteral("g1000000") + mark)) << prices.toStdString();
    EXPECT_TRUE(prices.contains(mark + QStringLiteral("g9999999999.99") + mark)) << prices.toStdString();
    EXPECT_FALSE(prices.contains(QStringLiteral("e+"))) << prices.toStdString();

    openFreshDatabase();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
    const ImportProgress progress = ImportHandover(file);
    EXPECT_EQ(progress.num, 2);
    EXPECT_EQ(progress.errNum, 0);
    EXPECT_EQ(progress.refusedCopies, 0);
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });
    EXPECT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")), (QStringList { low, high }));
    EXPECT_EQ(rows(QStringLiteral("SELECT prop_no, marc_rec_no, ROUND(price * 100) FROM indi_acct ORDER BY prop_no")),
        (QStringList { "P1|" + low + "|100000000", "P2|" + high + "|999999999999" }));
    EXPECT_EQ(rows(QStringLiteral("SELECT marc_number FROM marc_number")), QStringList { "9999999999" });
}

// A line break inside a value is the record's: written as stored in both formats (a copy's remark,
// attachment or volume in the internal format, a record's own field in the stream), where the loaders'
// reader takes each record by its length, so the records read back whole and as they were, and the
// internal format's import into a fresh database gives back every copy and call number with its values
// as stored: line breaks, tabs, the line text's "|" and characters at both ends of GBK. A value of the
// line text, read by its lines, gets a blank for each CR or LF.
TEST_P(ExportWriters, ALineBreakInAValueIsWrittenAsStoredAndReadsBackWhole)
{
    ASSERT_TRUE(gOraDatabase->connection().exec(
        QStringLiteral("UPDATE indi_acct SET remark = ?, attachment = ?, vol_peri = ? WHERE bar_code = 'B001'"),
        { QStringLiteral("封面破损\n已修补"), QStringLiteral("CD\r"), QStringLiteral("v.1\r\n") }));
    ASSERT_TRUE(gOraDatabase->connection().exec(
        QStringLiteral("UPDATE indi_acct SET remark = ?, attachment = ?, vol_peri = ? WHERE bar_code = 'B002'"),
        { QStringLiteral("丂\t﨩|€"), QStringLiteral("光盘\t1"), QStringLiteral("第1卷\r\n第2卷") }));
    MarcRecord broken = LoadMarc(r_[2]);
    ASSERT_EQ(AddMarcField(broken, { QStringLiteral("500"), QStringLiteral("  "), Sub(u'a', "first\r\nsecond") }), 0);
    ASSERT_EQ(SaveMarc(broken, 0), 0);
    selectAll();
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    const auto recordsIn = [](const QString& path) {
        QList<QStringList> records;
        IsoFileReader reader(path);
        EXPECT_TRUE(reader.open(nullptr));
        IsoFilePiece piece;
        while (reader.next(piece)) {
            MarcRecord r;
            EXPECT_TRUE(piece.isRecord);
            EXPECT_EQ(IsoBytesToMarc(piece.bytes, r), 0);
            records << FieldList(r);
        }
        return records;
    };
    ASSERT_EQ(run(ExportInternalMarc(), out()), QList<short>(7, 0));
    const QList<QStringList> records = recordsIn(out());
    ASSERT_EQ(records.size(), 7);
    const QStringList copies = withTag(records.value(0), QStringLiteral("906"));
    ASSERT_FALSE(copies.isEmpty());
    const QStringList values = HoldingsFields::CopyValues(copies[0].mid(4));
    EXPECT_EQ(values.value(11), QStringLiteral("CD\r"));
    EXPECT_EQ(values.value(12), QStringLiteral("封面破损\n已修补"));
    EXPECT_EQ(values.value(8), QStringLiteral("v.1\r\n"));
    EXPECT_TRUE(withTag(records.value(2), QStringLiteral("500"))
                    .contains(QStringLiteral("500|  ") + Sub(u'a', "first\r\nsecond")));

    MarcExchangeParam.KeepFields.clear();
    ASSERT_EQ(run(ExportStandardMarc(), out(QStringLiteral("stream.mrc"))), QList<short>(7, 0));
    EXPECT_EQ(recordsIn(out(QStringLiteral("stream.mrc"))).size(), 7);
    MarcExchangeParam.KeepFields = QStringList { QStringLiteral("001"), QStringLiteral("500a") };
    ASSERT_EQ(run(ExportStandardMarc(), out(QStringLiteral("lines.txt"))), QList<short>(7, 0));
    EXPECT_EQ(Lines(ReadAll(out(QStringLiteral("lines.txt")))).value(2), r_[2].toUtf8() + "|first  second");

    // The internal file into a fresh database: every copy and call number comes back as stored.
    const QString copySql = QStringLiteral(
        "SELECT prop_no, marc_rec_no, location, call_no, bar_code, book_stat_code, carrier_code, "
        "ROUND(COALESCE(price, 0) * 100), year, vol_peri, in_date, attachment, get_mode_code, remark FROM indi_acct");
    const QString callSql
        = QStringLiteral("SELECT call_no, cls_id, lend_grd, circ_type_code, marc_rec_no FROM call_no_lst");
    const QStringList storedCopies = AsCarried(rows(copySql), true);
    const QStringList storedCallNumbers = AsCarried(rows(callSql), false);
    ASSERT_TRUE(storedCopies.join(u' ').contains(QStringLiteral("封面破损\n已修补")));
    QTemporaryDir kept;
    ASSERT_TRUE(kept.isValid());
    const QString file = kept.filePath(QStringLiteral("handover.mrc"));
    ASSERT_TRUE(QFile::copy(out(), file));
    openFreshDatabase();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
    const ImportProgress progress = ImportHandover(file);
    EXPECT_EQ(progress.num, 7);
    EXPECT_EQ(progress.errNum, 0);
    EXPECT_EQ(progress.refusedCopies, 0);
    EXPECT_EQ(progress.refusedCallNumbers, 0);
    EXPECT_EQ(AsCarried(rows(copySql), false), storedCopies);
    EXPECT_EQ(AsCarried(rows(callSql), false), storedCallNumbers);
    EXPECT_TRUE(withTag(FieldList(LoadMarc(r_[2])), QStringLiteral("500"))
                    .contains(QStringLiteral("500|  ") + Sub(u'a', "first\r\nsecond")));
}

// A holdings value holding a separator of the format (another client may store one) would end its
// subfield, field or record inside it, and the import would read other values: its record fails,
// named in the run's reports with the value's copy or call number, and the run goes on.
TEST_P(ExportWriters, AHoldingsValueHoldingASeparatorOfTheFormatFailsItsRecordAndTheRunGoesOn)
{
    selectAll();
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    for (const QChar separator : { QChar(Iso::SubfieldMark), QChar(Iso::FieldEnd), QChar(Iso::RecordEnd) }) {
        SCOPED_TRACE(int(separator.unicode()));
        ASSERT_TRUE(
            gOraDatabase->connection().exec(QStringLiteral("UPDATE indi_acct SET remark = ? WHERE bar_code = 'B001'"),
                { QStringLiteral("封面") + separator + QStringLiteral("b破损") }));
        reports.clear();
        const QList<short> statuses = run(ExportInternalMarc(), out());
        EXPECT_EQ(statuses.count(-1), 1);
        EXPECT_EQ(statuses.count(0), 6);
        EXPECT_TRUE(reports.join(u'\n').contains(QStringLiteral("“2000-A1”含有ISO 2709的分隔符")))
            << reports.join(u'\n').toStdString();
        int written = 0;
        IsoFileReader reader(out());
        ASSERT_TRUE(reader.open(nullptr));
        IsoFilePiece piece;
        while (reader.next(piece)) {
            MarcRecord r;
            ASSERT_EQ(IsoBytesToMarc(piece.bytes, r), 0);
            ResetMarcCursor();
            EXPECT_NE(NextMarcField(r, u"001"), r_[0]);
            ++written;
        }
        EXPECT_EQ(written, 6);
    }
}

// A split run beside the files of an earlier, longer run of the same name asks before it removes
// them; refused, it writes nothing. Files of other names, and ones that are no split file, stay.
TEST_P(ExportWriters, ASplitRunRemovesTheSplitFilesOfAnEarlierRunAfterAsking)
{
    selectAll();
    MarcExchangeParam.RecordsPerFile = 2;
    ASSERT_EQ(run(ExportStandardMarc(), out()), QList<short>(7, 0));
    for (const char* other : { ".bak", ".12", ".x001" })
        QFile(out() + QString::fromLatin1(other)).open(QIODevice::WriteOnly);
    QFile(out(QStringLiteral("other.mrc.000"))).open(QIODevice::WriteOnly);
    const auto split = [this](int n) { return SplitFileName(out(), n); };
    EXPECT_EQ(SplitFilesOnDisk(out()), (QStringList { split(0), split(1), split(2), split(3) }));

    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no = ") + QuoteSqlText(r_[6]);
    messages->clearShown();
    messages->answer(PromptAnswer::Cancel);
    EXPECT_EQ(run(ExportStandardMarc(), out()), QList<short> { -9 });
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->texts().value(0).contains(QStringLiteral("4个文件")))
        << messages->texts().value(0).toStdString();
    EXPECT_EQ(Lines(ReadAll(split(0))).size(), 2) << "nothing written";
    EXPECT_TRUE(QFile::exists(split(3)));

    messages->answer(PromptAnswer::Ok);
    EXPECT_EQ(run(ExportStandardMarc(), out()), QList<short> { 0 });
    EXPECT_EQ(SplitFilesOnDisk(out()), QStringList { split(0) });
    EXPECT_EQ(Lines(ReadAll(split(0))).size(), 1);
    for (const char* other : { ".bak", ".12", ".x001" })
        EXPECT_TRUE(QFile::exists(out() + QString::fromLatin1(other))) << other;
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("other.mrc.000"))));
}

// A handover per location imported from the TMP folder it was written to, into a fresh database: the
// import's log of an earlier run lies in that folder and is passed over, not read; a call number
// that comes in several files, the same each time, is stored from the first and counted as present
// after it, and the run ends clean.
TEST_P(ExportWriters, AHandoverPerLocationImportedFromTmpEndsCleanWithTheCallNumbersStoredAlreadyCountedAsPresent)
{
    selectAll();
    MarcExchangeParam.SplitByLocation = 1;
    MarcExchangeParam.Locations = QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") };
    // What killed exports of earlier days left unfinished: the one no writer holds goes with this run, the
    // one a running export holds stays.
    const QString dead = tmp(QStringLiteral("总馆_2026-01-01.mrc.unfinished-Ab12Cd"));
    const QString held = tmp(QStringLiteral("分馆_2026-01-02.mrc.unfinished-Cd34Ef"));
    for (const QString& path : { dead, held }) {
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write("00024") == 5);
    }
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0);
    ASSERT_EQ(run(ExportInternalMarc(), out()), (QList<short> { 0, 0, 1, 0, 0, 0, 1 }));
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(held));
    ::close(holder);
    QTemporaryDir kept;
    ASSERT_TRUE(kept.isValid());
    QStringList names;
    for (const QString& name : { QStringLiteral("总馆"), QStringLiteral("分馆"), QStringLiteral("C库") }) {
        names << QFileInfo(locationFile(name)).fileName();
        ASSERT_TRUE(QFile::copy(locationFile(name), kept.filePath(names.last())));
    }
    const QByteArray strayRecord = Lines(ReadAll(locationFile(QStringLiteral("总馆")))).value(0);

    openFreshDatabase();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
    for (const QString& name : names)
        ASSERT_TRUE(QFile::copy(kept.filePath(name), tmp(name)));
    // An earlier run's log holds the lines of the records it could not import.
    QFile earlierLog(ImportLogPath());
    ASSERT_TRUE(earlierLog.open(QIODevice::WriteOnly));
    earlierLog.write("MARC 转换 Error!\r\n" + strayRecord + "\r\n");
    earlierLog.close();
    // And what a killed export left beside its file: passed over, and not said to be the import's own.
    const QString unfinished = tmp(names.value(0) + QStringLiteral(".unfinished-Xy12Zq"));
    QFile left(unfinished);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write(strayRecord + "\r\n") > 0);
    left.close();

    messages->clearShown();
    const ImportProgress progress = ImportHandover(QString(), GetSysInfo(13).toString());
    EXPECT_EQ(progress.errNum, 0);
    EXPECT_EQ(progress.num, 8) << "two records at A, three at B, three at C";
    EXPECT_EQ(progress.newRecords, 5);
    EXPECT_EQ(progress.presentRecords, 3);
    EXPECT_EQ(progress.presentCallNumbers, 5) << "r0's two call numbers twice more, r1's once more";
    EXPECT_EQ(progress.refusedCallNumbers, 0);
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM indi_acct")), 8);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM call_no_lst")), 5);
    QFile log(progress.logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = gbk::decode(log.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("跳过本次导入写入的文件：") + progress.logPath);
    EXPECT_EQ(lines.filter(QStringLiteral("跳过本次导入写入的文件：")).size(), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("跳过程序留下的日志、标记、锁或没有写完的文件：") + unfinished))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("MARC 文件：")).size(), 3);
    EXPECT_TRUE(lines.filter(QStringLiteral("转换 Error!")).isEmpty());
}

// Records and holdings handed from library A to B and on to C: every shared real record the storage
// takes, some with call numbers and copies, a fifth of those copies without a bar code and price,
// and the 906 fields other catalogues gave 54 of them. A's export imported into a fresh B and
// exported again is the same file, line for line; B and then C hold A's holdings, the records keep
// their own 906 fields in their text (refused as copies, counted apart) and no record fails.
TEST_P(ExportWriters, AHandoverOfEverySharedRecordComesBackWholeFromLibraryToLibrary)
{
    if (SharedMarcFiles(QStringLiteral("gbk")).isEmpty())
        GTEST_SKIP() << kNoSharedData;
    execute(QStringLiteral("DELETE FROM indi_acct"));
    execute(QStringLiteral("DELETE FROM call_no_lst"));
    const QStringList numbers = storeSharedRecords({ QStringLiteral("gbk"), QStringLiteral("real") });
    ASSERT_GT(numbers.size(), 700);
    int copiesAdded = 0;
    for (int i = 0; i < numbers.size(); i += 3) {
        const QString& n = numbers[i];
        execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id, lend_grd, circ_type_code) "
                               "VALUES ('%1', 'R%1', '01', 'A', '01')")
                    .arg(n));
        addCopy(n,
            QStringLiteral("'P%1', 'A', 'R%1', 'S%1', '01', 'BK', 12.5, '2000', 'v.1', '2020-01-02', '01', 'CD', "
                           "'借出'")
                .arg(n));
        ++copiesAdded;
        if (i % 5 == 0) {
            execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('%1', 'T%1', '02')")
                        .arg(n));
            addCopy(n,
                QStringLiteral("'2000-Q%1', 'B', 'T%1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL")
                    .arg(n));
            ++copiesAdded;
        }
    }
    // Every shared record read ahead with the others of its batch is the record LoadMarc gives alone.
    {
        ResultShape list;
        list.reset(0, 1);
        for (const QString& n : numbers)
            list.appendText(0, n);
        list.endAppend(int(numbers.size()));
        MarcRecordBatch batch;
        batch.setRecordList(list);
        for (const QString& n : numbers) {
            const MarcRecord ahead = batch.load(n);
            const MarcRecord alone = LoadMarc(n);
            ASSERT_EQ(MarcToIso(ahead), MarcToIso(alone)) << n.toStdString();
            ASSERT_EQ(
                QStringList({ ahead.marc_type.text(), ahead.doc_type.text(), ahead.lang.text(), ahead.country.text(),
                    ahead.use_flag.text(), ahead.cata_oper.text(), ahead.cata_date.text() }),
                QStringList({ alone.marc_type.text(), alone.doc_type.text(), alone.lang.text(), alone.country.text(),
                    alone.use_flag.text(), alone.cata_oper.text(), alone.cata_date.text() }))
                << n.toStdString();
        }
    }
    selectAll();
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    const QList<short> statuses = run(ExportInternalMarc(), out());
    QTemporaryDir kept;
    ASSERT_TRUE(kept.isValid());
    const QString fromA = kept.filePath(QStringLiteral("a.mrc"));
    ASSERT_TRUE(QFile::copy(out(), fromA));
    const QList<QByteArray> linesA = Lines(ReadAll(fromA));
    // Wide storage keeps characters a GBK file cannot hold: those records are refused by the writer.
    EXPECT_EQ(int(linesA.size()), statuses.count(0));
    EXPECT_EQ(statuses.count(0) + statuses.count(-1), numbers.size() + r_.size()) << "with the fixture's records";
    if (!std::get<1>(GetParam())) {
        EXPECT_EQ(statuses.count(-1), 0);
    }
    QSet<QString> handed;
    int all906 = 0;
    for (const QByteArray& line : linesA) {
        MarcRecord r;
        ASSERT_EQ(IsoBytesToMarc(line, r), 0);
        ResetMarcCursor();
        handed.insert(NextMarcField(r, u"001"));
        all906 += int(withTag(FieldList(r), QStringLiteral("906")).size());
    }

    // The holdings as the file carries them, of the records handed over.
    const QString callSql
        = QStringLiteral("SELECT call_no, cls_id, lend_grd, circ_type_code, marc_rec_no FROM call_no_lst");
    const QString copySql = QStringLiteral(
        "SELECT prop_no, marc_rec_no, location, call_no, bar_code, book_stat_code, carrier_code, "
        "ROUND(COALESCE(price, 0) * 100), year, vol_peri, in_date, attachment, get_mode_code, remark FROM indi_acct");
    const QString itemSql = QStringLiteral("SELECT prop_no, marc_rec_no, location, call_no, bar_code, "
                                           "book_stat_code, carrier_code, ROUND(COALESCE(price, 0) * 100), year, "
                                           "vol_peri, in_date, attachment FROM item");
    const auto handedRows = [&](const QString& sql, int recnoColumn, bool propertyNumberFirst) {
        QStringList kept = AsCarried(rows(sql), propertyNumberFirst);
        kept.removeIf(
            [&](const QString& row) { return !handed.contains(row.section(u'|', recnoColumn, recnoColumn)); });
        return kept;
    };
    const QStringList callNumbersA = handedRows(callSql, 4, false);
    const QStringList copiesA = handedRows(copySql, 1, true);
    EXPECT_LE(copiesA.size(), copiesAdded);
    EXPECT_GT(copiesA.size(), 200);
    const int own906 = all906 - int(copiesA.size()); // the 906 fields other catalogues gave the records
    EXPECT_GT(own906, 50);
    QStringList itemsA;
    for (const QString& copy : copiesA)
        if (copy.section(u'|', 4, 4) != QLatin1String("<null>"))
            itemsA << copy.section(u'|', 0, 11);

    // B, then C: each a fresh database that takes the file of the library before it.
    QString fromPrevious = fromA;
    for (const char* library : { "B", "C" }) {
        SCOPED_TRACE(library);
        openFreshDatabase();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
        ASSERT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
        messages->clearShown();
        const ImportProgress progress = ImportHandover(fromPrevious);
        EXPECT_EQ(progress.errNum, 0);
        EXPECT_EQ(progress.num, linesA.size());
        EXPECT_EQ(progress.newRecords, linesA.size());
        EXPECT_EQ(progress.refusedCopies, own906) << "another catalogue's 906 is no copy";
        EXPECT_EQ(progress.refusedCallNumbers, 0);
        EXPECT_EQ(messages->codes(), QStringList { "ICM300" });
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), linesA.size());
        EXPECT_EQ(AsCarried(rows(callSql), false), callNumbersA);
        EXPECT_EQ(AsCarried(rows(copySql), true), copiesA);
        EXPECT_EQ(AsCarried(rows(itemSql), false), itemsA);

        MarcExchangeParam = ExchangeParams {};
        selectAll();
        MarcExchangeParam.AllLocations = -1;
        MarcExchangeParam.Locations = QStringList { QString() };
        const QString exported = kept.filePath(QStringLiteral("%1.mrc").arg(QLatin1String(library)));
        EXPECT_EQ(run(ExportInternalMarc(), exported), QList<short>(linesA.size(), 0));
        const QList<QByteArray> lines = Lines(ReadAll(exported));
        ASSERT_EQ(lines.size(), linesA.size());
        int equal = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i] == linesA[i])
                ++equal;
            else
                ADD_FAILURE() << "line " << i + 1 << " differs: " << lines[i].left(40).toStdString();
            if (i - equal > 5)
                break;
        }
        EXPECT_EQ(equal, linesA.size());
        std::cout << "[handover " << StoreName(::testing::TestParamInfo<StoreParam>(GetParam(), 0)) << " A->" << library
                  << "] records exported " << linesA.size() << ", imported " << progress.newRecords << ", lines equal "
                  << equal << "; call numbers " << callNumbersA.size() << ", copies " << copiesA.size() << ", items "
                  << itemsA.size() << ", own 906 kept " << own906 << std::endl;
        fromPrevious = exported;
    }
}

OSTREL_STORE_PARAMS(ExportWriters);
