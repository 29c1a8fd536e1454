// The import loader without its window: lines built in the internal-format export's layout, also
// ones the export never writes, imported into a fresh database on both backends; the records, call
// numbers, copies and items read back, the counters, the register and the day's log. The round trip
// through the real export writer is in the writers' tests, over their stored records.
#include "MarcTestSupport.h"
#include "WizardImportFixture.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/ResultShape.h"
#include "core/SysEnvironment.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/RecordSaving.h"
#include "marcexchange/HoldingsFields.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marctools/MarcDataImport.h"
#include "marctools/MarcJobRun.h"
#include "marctools/frmRebuiltMarc.h"
#include "platform/db/ServerClock.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"
#include "support/CommitAnswerRelay.h"
#include "support/OtherWorkstation.h"
#include "support/SharedData.h"
#include "support/TestProgramFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

namespace {

const QString kLetters = QStringLiteral("abcdefghijklm");

// A 906 field: the values by position, under the codes given (the writer's a to m by default).
TestField copyField(const QStringList& values, const QString& codes = kLetters)
{
    QString body = QStringLiteral("  ");
    for (int i = 0; i < values.size(); ++i)
        body += Sub(codes[i], values[i]);
    return { QStringLiteral("906"), body };
}

TestField callNoField(const QString& callNo, const QString& clsId, const QString& count = QStringLiteral("1"))
{
    return { QStringLiteral("905"),
        QStringLiteral("  ") + Sub(u'a', callNo) + Sub(u'b', clsId) + Sub(u'c', QStringLiteral("01"))
            + Sub(u'd', QStringLiteral("02")) + Sub(u'f', count) };
}

// A copy as the writer gives it: property number, location, call number, bar code, then the rest.
QStringList copy(const QString& prop, const QString& barCode, const QString& price = QStringLiteral("25.00"),
    const QString& callNo = QStringLiteral("I247/1"))
{
    return { prop, QStringLiteral("A"), callNo, barCode, QStringLiteral("01"), QStringLiteral("01"), price,
        QStringLiteral("2024"), QStringLiteral("v.1"), QStringLiteral("2024-03-01"), QStringLiteral("02"),
        QStringLiteral("CD"), QStringLiteral("备注") };
}

// One record as the export writes it: 001 (none when recno is null), 005, a title, then the holdings.
QByteArray record(const QString& recno, const QList<TestField>& holdings = {}, QChar level = u'm')
{
    QList<TestField> fields;
    if (!recno.isNull())
        fields << TestField { QStringLiteral("001"), recno };
    fields << TestField { QStringLiteral("005"), QStringLiteral("20240315101010.0") }
           << TestField { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名") + recno) };
    fields += holdings;
    QString leader = QStringLiteral("00000nam0 2200000   450 ");
    leader[7] = level;
    return gbk::encode(BuildIso(fields, leader));
}

QByteArray lines(const QList<QByteArray>& records)
{
    QByteArray bytes;
    for (const QByteArray& r : records)
        bytes += r + "\r\n";
    return bytes;
}

class ImportLoader : public WizardImportTest
{
protected:
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Imports the file (a folder when file is empty) as the Import button does.
    ImportProgress import(const QString& file, const QString& folder = QString())
    {
        messages->clearShown();
        return RunWizardImport(file, folder);
    }
    ImportProgress importBytes(const QByteArray& bytes) { return import(writeFile("in.iso", bytes)); }

    static QStringList logLines(const ImportProgress& p)
    {
        QFile f(p.logPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = gbk::decode(f.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // The numbers the run's log names as stored, as the next run reads them (records named ahead of their
    // commits and said not stored afterwards left out), sorted and each once.
    static QStringList namedStored(const ImportProgress& p)
    {
        QFile f(p.logPath);
        QSet<QString> numbers;
        if (f.open(QIODevice::ReadOnly))
            for (const EarlierImport::Stored& s : ParseImportLog(f.readAll()).stored)
                numbers << s.recno;
        QStringList sorted(numbers.begin(), numbers.end());
        sorted.sort();
        return sorted;
    }
    // The log without the lines that name each record stored (or taken back) and each file read to its end.
    static QStringList logLinesButStored(const ImportProgress& p)
    {
        QStringList lines = logLines(p);
        lines.removeIf([](const QString& line) {
            return line.startsWith(QStringLiteral("已存入 记录号"))
                || line.startsWith(QStringLiteral("没有存入 记录号")) || line.startsWith(QStringLiteral("文件读完："))
                || line.startsWith(QStringLiteral("文件内容："));
        });
        return lines;
    }
    static QStringList copies(const QString& recno)
    {
        return rows(QStringLiteral("SELECT prop_no, bar_code, price, location, call_no, book_stat_code, "
                                   "carrier_code, year, vol_peri, in_date, get_mode_code, attachment, remark, "
                                   "resp_wkr FROM indi_acct WHERE marc_rec_no = '%1' ORDER BY prop_no")
                        .arg(recno));
    }
    static QString header(const QString& recno)
    {
        return rows(QStringLiteral("SELECT doc_type_code, marc_type, lang_code, country_code, marc_use_flag FROM "
                                   "marc WHERE marc_rec_no = '%1'")
                        .arg(recno))
            .value(0);
    }

    // The wizard's import in a program of its own of the file (or folder, ending in "/"), killed once the
    // run has done `more` records more than before; answer is what it answers about an earlier run.
    void killWizardAfter(const QString& input, int more, const QString& answer = QStringLiteral("Yes"));
};

struct LineCase
{
    const char* what;
    QByteArray bytes;
    int num;
    int errNum;
    QString message;
    std::function<void()> check;
    int refused = 0; // holdings refused while their records went through
};

TEST_P(ImportLoader, EachLineIsImportedCountedOrRefusedAsItDeserves)
{
    const QString existing = storeFixtures().value(0);
    ASSERT_FALSE(existing.isEmpty());
    const QString storedBefore
        = rows(QStringLiteral("SELECT * FROM marc_data WHERE marc_rec_no = '%1'").arg(existing)).join(u'\n');
    const QList<LineCase> cases {
        { "price 25.00", lines({ record("0000000101", { copyField(copy("P101", "B101")) }) }), 1, 0, "ICM300",
            [] {
                EXPECT_EQ(copies("0000000101").value(0),
                    QStringLiteral("P101|B101|25|A|I247/1|01|01|2024|v.1|2024-03-01|02|CD|备注|ADM"));
                EXPECT_EQ(rows("SELECT bar_code, price, book_lend_flag, year_circ_times FROM item WHERE "
                               "prop_no = 'P101'"),
                    QStringList { "B101|25|0|0" });
            } },
        { "empty price", lines({ record("0000000102", { copyField(copy("P102", "", "")) }) }), 1, 0, "ICM300",
            [] {
                EXPECT_EQ(rows("SELECT price FROM indi_acct WHERE prop_no = 'P102'"), QStringList { "<null>" });
                EXPECT_EQ(count("SELECT count(*) FROM item WHERE prop_no = 'P102'"), 0) << "no bar code, no item";
            } },
        // A 906 that is no copy (another catalogue's own 906, "y-gencatlg" where the price stands) does
        // not fail its record: it stays in the stored text, refused as a copy.
        { "price with a currency",
            lines(
                { record("0000000103", { callNoField("K103/1", "01"), copyField(copy("P103", "B103", "CNY25.00")) }) }),
            1, 0, "ICM300",
            [] {
                EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE prop_no = 'P103'"), 0);
                EXPECT_EQ(count("SELECT count(*) FROM call_no_lst WHERE marc_rec_no = '0000000103'"), 1);
                const QStringList fields = storedFields("0000000103");
                EXPECT_EQ(fields.filter(QRegularExpression("^906\\|.*CNY25.00")).size(), 1) << "kept in the record";
                EXPECT_TRUE(fields.filter(QRegularExpression("^905\\|")).isEmpty()) << "became a call number";
            },
            1 },
        { "price that is a statement, and a 906 of another catalogue",
            lines({ record("0000000104",
                { copyField(copy("P104", "B104", "1); drop table marc; --")),
                    copyField({ "7", "cbc", "orignew", "1", "ecip", "19", "y-gencatlg" }, "abcdefg"),
                    copyField(copy("P104b", "B104b")) }) }),
            1, 0, "ICM300",
            [] {
                EXPECT_GT(count("SELECT count(*) FROM marc"), 0) << "the table stays";
                EXPECT_EQ(
                    rows("SELECT prop_no FROM indi_acct WHERE marc_rec_no = '0000000104'"), QStringList { "P104b" });
                const QStringList fields = storedFields("0000000104");
                EXPECT_EQ(fields.filter(QRegularExpression("^906\\|")).size(), 2) << "the two that are no copy";
                EXPECT_TRUE(fields.filter("P104b").isEmpty()) << "the copy became a copy row";
            },
            2 },
        { "906 without property number", lines({ record("0000000118", { copyField(copy("", "B118")) }) }), 1, 0,
            "ICM300", [] { EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE bar_code = 'B118'"), 0); }, 1 },
        { "no 001", lines({ record(QString(), { copyField(copy("P105", "B105")) }) }), 0, 1, "ICM301",
            [] { EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE prop_no = 'P105'"), 0); } },
        { "001 of another system", lines({ record("ocm42943498") }), 0, 1, "ICM301",
            [] { EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = 'ocm42943498'"), 0); } },
        { "leader/07 m, s and a",
            lines({ record("0000000107"), record("0000000108", {}, u's'), record("0000000109", {}, u'a') }), 3, 0,
            "ICM300",
            [] {
                EXPECT_EQ(header("0000000107"), QStringLiteral("01|C|CHI|CN|3"));
                EXPECT_EQ(header("0000000108"), QStringLiteral("11|C|CHI|CN|3"));
                EXPECT_EQ(header("0000000109"), QStringLiteral("06|C|CHI|CN|3")) << "step 3's, not the record before";
            } },
        // Only a 906 shaped as the export writes a copy is one: two blank indicators, then $a to $m. Any
        // other is a record's own field (a Library of Congress 906 "$a20130322", "$0OCLC"), kept in its
        // text and refused as a copy with the reason, never read by position into a copy; so is a 905 not
        // shaped as a call number ($a to $d and $f), such as another CNMARC system's "$a library $d ...".
        { "906 with four subfields", lines({ record("0000000110", { copyField({ "P110", "A", "I247/1", "B110" }) }) }),
            1, 0, "ICM300",
            [] {
                EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE marc_rec_no = '0000000110'"), 0);
                EXPECT_EQ(storedFields("0000000110").filter(QRegularExpression("^906\\|.*P110")).size(), 1)
                    << "kept in the record";
            },
            1 },
        { "906 subfields out of order",
            lines({ record("0000000111", { copyField(copy("P111", "B111"), QStringLiteral("mlkjihgfedcba")) }) }), 1, 0,
            "ICM300", [] { EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE marc_rec_no = '0000000111'"), 0); },
            1 },
        { "a record's own 905 and 906 fields, and a copy",
            lines({ record("0000000119",
                { { QStringLiteral("905"),
                      QStringLiteral("  ") + Sub(u'a', "LIB01") + Sub(u'd', "I247") + Sub(u'e', "119")
                          + Sub(u'f', "2") },
                    copyField({ "20130322" }), copyField({ "OCLC" }, QStringLiteral("0")),
                    { QStringLiteral("906"), QStringLiteral("1 ") + Sub(u'a', "P119x") },
                    { QStringLiteral("906"), QStringLiteral("  ") },
                    { QStringLiteral("906"), copyField(copy("P119y", "B119y")).body.replace(0, 2, "0 ") },
                    copyField(copy("P119", "B119")) }) }),
            1, 0, "ICM300",
            [] {
                EXPECT_EQ(
                    rows("SELECT prop_no FROM indi_acct WHERE marc_rec_no = '0000000119'"), QStringList { "P119" });
                EXPECT_EQ(storedFields("0000000119").filter(QRegularExpression("^906\\|")).size(), 5)
                    << "the record's own, kept";
                EXPECT_EQ(count("SELECT count(*) FROM call_no_lst WHERE marc_rec_no = '0000000119'"), 0);
                EXPECT_EQ(storedFields("0000000119").filter(QRegularExpression("^905\\|.*LIB01")).size(), 1);
            },
            6 },
        { "905 without $a or without $b",
            lines({ record("0000000112",
                { { QStringLiteral("905"), QStringLiteral("  ") + Sub(u'b', "01") }, callNoField("K2/1", ""),
                    callNoField("K3/1", "01") }) }),
            1, 0, "ICM300",
            [] {
                EXPECT_EQ(
                    rows("SELECT call_no FROM call_no_lst WHERE marc_rec_no = '0000000112'"), QStringList { "K3/1" })
                    << "no class id is refused, the record and the next call number go on";
                EXPECT_EQ(storedFields("0000000112").filter(QRegularExpression("^905\\|")),
                    QStringList { "905|  " + Sub(u'b', "01") })
                    << "the 905 that gave no call number stays";
            },
            1 },
        { "three records on one line", record("0000000113") + record("0000000114") + record("0000000115") + "\r\n", 3,
            0, "ICM300",
            [] {
                EXPECT_EQ(
                    count("SELECT count(*) FROM marc WHERE marc_rec_no BETWEEN '0000000113' AND '0000000115'"), 3);
            } },
        { "an empty middle line", record("0000000116") + "\r\n\r\n" + record("0000000117") + "\r\n", 2, 0, "ICM300",
            [] {
                EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no IN ('0000000116', '0000000117')"), 2);
            } },
        // The number of a stored record that is not the file's: the stored record keeps its rows and gets
        // no holdings; the file's record is stored under a number of its own (the register's next: the
        // last case, so that no later case's file holds it), with its holdings.
        { "number another record holds: a number of its own",
            lines({ record(existing, { callNoField("K1/1", "01"), copyField(copy("P106", "B106")) }, u's') }), 1, 0,
            "ICM300",
            [&] {
                EXPECT_EQ(
                    rows(QStringLiteral("SELECT * FROM marc_data WHERE marc_rec_no = '%1'").arg(existing)).join(u'\n'),
                    storedBefore)
                    << "the stored record is not touched";
                EXPECT_EQ(
                    count(QStringLiteral("SELECT count(*) FROM call_no_lst WHERE marc_rec_no = '%1'").arg(existing)),
                    0);
                EXPECT_TRUE(copies(existing).isEmpty());
                const QStringList own = rows("SELECT marc_rec_no FROM call_no_lst WHERE call_no = 'K1/1'");
                ASSERT_EQ(own.size(), 1);
                EXPECT_NE(own[0], existing);
                EXPECT_EQ(rows(QStringLiteral("SELECT prop_no FROM indi_acct WHERE marc_rec_no = '%1'").arg(own[0])),
                    QStringList { "P106" });
            } },
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportProgress p = importBytes(c.bytes);
        EXPECT_EQ(p.num, c.num);
        EXPECT_EQ(p.errNum, c.errNum);
        EXPECT_EQ(p.refusedCallNumbers + p.refusedCopies, c.refused);
        EXPECT_EQ(messages->codes(), QStringList { c.message });
        c.check();
    }
}

TEST_P(ImportLoader, TheRegisterStandsAtLeastAtTheHighestNumberImported)
{
    execute("UPDATE marc_number SET marc_number = 5");
    const ImportProgress p = importBytes(lines({ record("0000000700"), record("0000000650") }));
    EXPECT_EQ(p.num, 2);
    EXPECT_GE(rows("SELECT marc_number FROM marc_number").value(0).toLongLong(), 700);
    MarcRecord next;
    ASSERT_EQ(IsoBytesToMarc(record(QString()), next), 0);
    next.marc_type = QStringLiteral("C");
    next.doc_type = QStringLiteral("01");
    next.use_flag = QStringLiteral("3");
    EXPECT_EQ(SaveMarc(next, 0), 0);
    EXPECT_GT(next.recno.toLongLong(), 700) << "the next number handed out collides with none imported";
}

// Records numbered as the format allows, up to 9999999999, are stored under their numbers on both
// backends, and the register follows them; a copy priced at the most its column holds is stored, one
// priced past it is refused on its own, naming the price, alike on both backends.
TEST_P(ImportLoader, TenDigitNumbersAndPricesAtTheirLimitsAreStoredAlikeOnBothBackends)
{
    const ImportProgress p = importBytes(lines({ record("5000000001", { copyField(copy("P1", "B1", "9999999999.99")) }),
        record("9999999999",
            { copyField(copy("P2", "B2", "10000000000.00")), copyField(copy("P3", "B3", "1000000")) }) }));
    EXPECT_EQ(p.num, 2);
    EXPECT_EQ(p.errNum, 0);
    EXPECT_EQ(p.refusedCopies, 1);
    EXPECT_EQ(rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"), (QStringList { "5000000001", "9999999999" }));
    EXPECT_EQ(rows("SELECT marc_number FROM marc_number"), QStringList { "9999999999" });
    EXPECT_EQ(rows("SELECT prop_no, marc_rec_no, ROUND(price * 100) FROM indi_acct ORDER BY prop_no"),
        (QStringList { "P1|5000000001|999999999999", "P3|9999999999|100000000" }));
    const QStringList log = logLines(p);
    EXPECT_EQ(
        log.filter(QStringLiteral("“价格”的值10000000000.00超出了它能保存的范围（-9999999999.99～9999999999.99）"))
            .size(),
        1)
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QRegularExpression(QStringLiteral("ORA-|Error!|overflow|out of range"))).isEmpty())
        << log.join(u'\n').toStdString();
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });
}

// A record the loader cannot read in the encoding its leader names fails and is logged naming the
// record and the bytes, never stored with other characters: a UTF-8 record with a lone surrogate or a
// cut four-byte sequence whose bytes are no GBK either. A GB18030 four-byte character in a GBK record is kept as itself
// by wide storage and refused by plain storage, never stored as stand-ins for its bytes.
TEST_P(ImportLoader, RecordsNotReadableInTheirEncodingFailAndAreNeverStoredChanged)
{
    const bool wide = std::get<1>(GetParam());
    const QByteArray title = QStringLiteral("图书馆概论").toUtf8();
    const QByteArray utf8Leader("00000nam a2200000   4500");
    const QByteArray stamp("20240315101010.0");
    const auto utf8Record = [&](const QByteArray& recno, const QByteArray& body) {
        return BuildIsoBytes({ { "001", recno }, { "005", stamp },
                                 { "200",
                                     "1 \x1F"
                                     "a" + body } },
            utf8Leader);
    };
    const QByteArray fourByte = BuildIsoBytes({ { "001", "0000000104" }, { "005", stamp },
                                                  { "200",
                                                      "1 \x1F"
                                                      "a" + gbk::encode(QStringLiteral("汉字"))
                                                          + "\x95\x32\x82\x36" } },
        "00000nam0 2200000   450 ");
    const ImportProgress p = importBytes(lines({ utf8Record("0000000101", "\xED\xA0\x80x" + title),
        utf8Record("0000000102", "\xF0\xA0\x80" + title), utf8Record("0000000103", title), fourByte }));
    EXPECT_EQ(p.num, wide ? 2 : 1);
    EXPECT_EQ(p.errNum, wide ? 2 : 3);
    EXPECT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")),
        (wide ? QStringList { "0000000103", "0000000104" } : QStringList { "0000000103" }));
    ResetMarcCursor();
    EXPECT_EQ(NextSubfieldValue(load(0, QStringLiteral("0000000103")), u"200a"), QStringLiteral("图书馆概论"));
    if (wide) {
        ResetMarcCursor();
        EXPECT_EQ(NextSubfieldValue(load(0, QStringLiteral("0000000104")), u"200a"),
            QStringLiteral("汉字") + QString::fromUcs4(U"\U00020000"));
    }
    const QString log = logLines(p).join(u'\n');
    for (const char* named : { "0000000101", "ED A0 80", "0000000102", "F0 A0 80" })
        EXPECT_TRUE(log.contains(QString::fromLatin1(named))) << named << "\n" << log.toStdString();
    EXPECT_EQ(log.contains(QStringLiteral("U+20000")), !wide) << log.toStdString();
}

// The import wizard over every shared record whose leader says UTF-8 and whose data part is no UTF-8:
// each that an outside reader (Qt's GB18030 converter) reads as clean GBK is read (then stored, or
// refused for a number of another system in its 001), in plain storage but for the characters GBK
// lacks; each that is neither is logged as damaged UTF-8.
TEST_P(ImportLoader, SharedRecordsBehindAUtf8LeaderAreReadWhenOutsideReadersReadThemAsGbk)
{
    const Utf8LeaderRecords shared = SharedRecordsBehindAUtf8Leader();
    if (shared.records == 0)
        GTEST_SKIP() << kNoSharedData;
    const bool wide = std::get<1>(GetParam());
    const ImportProgress p = importBytes(shared.lines);
    EXPECT_EQ(p.num + p.errNum, shared.records);
    const QStringList log = logLines(p);
    EXPECT_EQ(int(log.filter(QStringLiteral("记录不能读取")).size()), shared.damaged + (wide ? 0 : shared.lackGbk))
        << log.filter(QStringLiteral("记录不能读取")).mid(0, 5).join(u'\n').toStdString();
    EXPECT_EQ(int(log.filter(QStringLiteral("不是UTF-8")).size()), shared.damaged);
}

// A price with more decimals than its column keeps is rounded as the column rounds, half away from
// zero in decimal digits, on both backends: 1.005 is 1.01, never the 1.00 a double's nearest value gives.
TEST_P(ImportLoader, APriceWithThreeDecimalsIsRoundedAsTheColumnRounds)
{
    const ImportProgress p = importBytes(lines({ record("0000000401",
        { copyField(copy("P1", "B1", "1.005")), copyField(copy("P2", "B2", "2.675")),
            copyField(copy("P3", "B3", "1.015")), copyField(copy("P4", "", "0.125")) }) }));
    EXPECT_EQ(p.num, 1);
    EXPECT_EQ(p.errNum, 0);
    EXPECT_EQ(rows("SELECT prop_no, ROUND(price * 100) FROM indi_acct ORDER BY prop_no"),
        (QStringList { "P1|101", "P2|268", "P3|102", "P4|13" }));
    EXPECT_EQ(rows("SELECT prop_no, ROUND(price * 100) FROM item ORDER BY prop_no"),
        (QStringList { "P1|101", "P2|268", "P3|102" }));
}

TEST_P(ImportLoader, TheLogNamesEachFileAndEachFailedRecordWithItsLine)
{
    writeFile("a.iso", lines({ record("0000000301") }));
    // The second copy takes the first one's property number: the server refuses it.
    const QByteArray bad = record("0000000302", { copyField(copy("P302", "B302")), copyField(copy("P302", "B302x")) });
    writeFile("b.iso", lines({ bad, record("abc") }));
    const ImportProgress p = import(QString(), dir.path());
    EXPECT_EQ(p.num, 1);
    EXPECT_EQ(p.errNum, 2);
    EXPECT_TRUE(MarcExchangeParam.ImportFile.isEmpty()) << "a folder run leaves no file behind";
    const QStringList log = logLinesButStored(p);
    const QStringList whole = logLines(p);
    EXPECT_TRUE(whole.contains(QStringLiteral("已存入 记录号0000000301 第1条 第1行：") + dir.filePath("a.iso")));
    EXPECT_EQ(whole.filter(QStringLiteral("已存入 记录号0000000302")).size(),
        whole.filter(QStringLiteral("没有存入 记录号0000000302")).size())
        << "every try at the failed record is taken back";
    ASSERT_GE(log.size(), 8);
    EXPECT_EQ(log[0], QStringLiteral("MARC 文件：") + dir.filePath("a.iso"));
    EXPECT_EQ(log[1], QStringLiteral("MARC 文件：") + dir.filePath("b.iso"));
    EXPECT_EQ(log[2], QStringLiteral("记录0000000302的复本没有导入：财产号“P302”在记录中出现了两次"));
    EXPECT_EQ(log[3], QStringLiteral("CallNo/Prop/Item 转换 Error!"));
    EXPECT_EQ(log[4], gbk::decode(bad));
    EXPECT_EQ(log[5], QString(26, u'-'));
    EXPECT_EQ(log[6], QStringLiteral("MARC 转换 Error!"));
    EXPECT_TRUE(log[7].contains(QStringLiteral("abc")));
    EXPECT_TRUE(p.logPath.endsWith(QStringLiteral("Import") + GetSysInfo(1).toString().left(10) + ".txt"));
}

// A file named like a message's places ("x%1%2.iso") is named whole, with the line, where its record
// fails: the line's number never lands in the name.
TEST_P(ImportLoader, AFileNamedLikeAMessagesPlacesIsNamedWholeWithTheLineOfItsFailedRecord)
{
    const QString path = writeFile("x%1%2.iso", lines({ record("0000000301"), record("abc") }));
    const int before = int(TodaysLogLines().size());
    const ImportProgress p = import(path);
    EXPECT_EQ(p.num, 1);
    EXPECT_EQ(p.errNum, 1);
    const QStringList daily = TodaysLogLines().mid(before);
    EXPECT_EQ(daily.filter(QStringLiteral("记录") + path + QStringLiteral("第2行没有处理")).size(), 1)
        << daily.join(u'\n').toStdString();
}

// A record and its holdings go to the server at once; when anything of it fails, it is stored again
// statement by statement, so a refused call number still keeps its record, the record's other
// holdings and the register's raise, a failed copy still undoes its record whole, each reason is
// logged once, and the record after it is stored as if nothing had happened.
TEST_P(ImportLoader, AFailureInTheRecordSentAtOnceEndsAsTheStepByStepStoreWouldEndIt)
{
    execute("UPDATE marc_number SET marc_number = 5");
    const QByteArray refusedCallNo = record("0000000801",
        { callNoField("K801/1", ""), callNoField("K801/2", "01"), copyField(copy("P801", "B801", "25.00", "K801/2")) });
    const QByteArray failedCopy = record("0000000900",
        { callNoField("K900/1", "01"), copyField(copy("P900", "B900")), copyField(copy("P900", "B900x")) });
    const ImportProgress p = importBytes(lines({ refusedCallNo, failedCopy, record("0000000802") }));
    EXPECT_EQ(p.num, 2);
    EXPECT_EQ(p.newRecords, 2);
    EXPECT_EQ(p.errNum, 1);
    EXPECT_EQ(p.refusedCallNumbers, 1);

    EXPECT_EQ(rows("SELECT marc_rec_no FROM marc WHERE marc_rec_no IN ('0000000801', '0000000802', '0000000900') "
                   "ORDER BY marc_rec_no"),
        (QStringList { "0000000801", "0000000802" }));
    EXPECT_EQ(rows("SELECT call_no FROM call_no_lst WHERE marc_rec_no = '0000000801'"), QStringList { "K801/2" });
    EXPECT_EQ(rows("SELECT prop_no FROM item WHERE marc_rec_no = '0000000801'"), QStringList { "P801" });
    EXPECT_EQ(count("SELECT count(*) FROM call_no_lst WHERE marc_rec_no = '0000000900'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE marc_rec_no = '0000000900'"), 0);
    EXPECT_EQ(rows("SELECT marc_number FROM marc_number").value(0).toLongLong(), 900)
        << "raised past the file's numbers before any record was stored";

    const QStringList log = logLinesButStored(p);
    ASSERT_EQ(log.size(), 7) << log.join(u'\n').toStdString();
    EXPECT_EQ(log[0], QStringLiteral("MARC 文件：") + dir.filePath("in.iso"));
    EXPECT_FALSE(log[1].contains(QStringLiteral("ORA-00001"))) << "the refused call number, once";
    EXPECT_EQ(log[2], QStringLiteral("记录0000000900的复本没有导入：财产号“P900”在记录中出现了两次"))
        << "the failed copy, once, in the program's words";
    EXPECT_EQ(log[3], QStringLiteral("CallNo/Prop/Item 转换 Error!"));
    EXPECT_EQ(log[4], gbk::decode(failedCopy));
    EXPECT_EQ(log[5], QString(26, u'-'));
    EXPECT_EQ(log[6], ImportOutcome(p));
}

// A call number, property number or bar code another record holds (stored before the run, or by another
// workstation meanwhile) is refused in the program's words, naming the record that holds it, never with
// the server's text: the call number alone, the copy with its record. Nothing goes on the other record. The
// record's own copy, known by its property number, is held whatever its price or state became since.
TEST_P(ImportLoader, AHoldingAnotherRecordHoldsIsRefusedNamingThatRecord)
{
    ASSERT_EQ(
        importBytes(lines({ record("0000000851", { callNoField("K851", "01"), copyField(copy("P851", "B851")) }) }))
            .errNum,
        0);
    const ImportProgress p = importBytes(lines({ record("0000000852", { callNoField("K851", "01") }),
        record("0000000853", { copyField(copy("P851", "B853")) }),
        record("0000000854", { copyField(copy("P854", "B851")) }),
        record("0000000851", { callNoField("K851", "01"), copyField(copy("P851", "B851", "26.00")) }) }));
    EXPECT_EQ(p.newRecords, 1);
    EXPECT_EQ(p.refusedCallNumbers, 1);
    EXPECT_EQ(p.errNum, 2);
    EXPECT_EQ(rows("SELECT marc_rec_no FROM marc WHERE marc_rec_no > '0000000851' ORDER BY marc_rec_no"),
        QStringList { "0000000852" });
    EXPECT_EQ(rows("SELECT call_no, marc_rec_no FROM call_no_lst"), QStringList { "K851|0000000851" });
    EXPECT_EQ(rows("SELECT prop_no, bar_code, marc_rec_no FROM indi_acct"), QStringList { "P851|B851|0000000851" });
    EXPECT_EQ(rows("SELECT prop_no, marc_rec_no FROM item"), QStringList { "P851|0000000851" });
    const QStringList log = logLinesButStored(p);
    for (const char* line :
        { "记录0000000852的索书号“K851”没有导入：这个索书号已属于记录0000000851（此前存入，或由另一工作站同时存入）",
            "记录0000000853的复本没有导入：财产号“P851”已属于记录0000000851的复本（此前存入，或由另一工作站同时存入）",
            "记录0000000854的复本没有导入：条码号“B851”已属于记录0000000851的复本（此前存入，或由另一工作站同时存入）",
            "记录0000000851已存在，没有改动；补入索书号0个、复本0册，已有索书号1个、复本1册" })
        EXPECT_EQ(log.count(QString::fromUtf8(line)), 1) << line << "\n" << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("ORA-")).isEmpty()) << log.join(u'\n').toStdString();
}

// A register without its row fails the file with the register's own reason before any of its records is
// stored: none of its numbers could be kept from another workstation's numbering.
TEST_P(ImportLoader, ARegisterWithoutItsRowFailsNewRecordsWithItsOwnReason)
{
    const QString existing = storeFixtures().value(0);
    ASSERT_FALSE(existing.isEmpty());
    execute("DELETE FROM marc_number");
    const ImportProgress p
        = importBytes(lines({ record("0000000811"), record(existing, { callNoField("K811/1", "01") }) }));
    EXPECT_EQ(p.errNum, 1);
    EXPECT_EQ(p.num, 0);
    EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = '0000000811'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM call_no_lst WHERE call_no = 'K811/1'"), 0);
    const QStringList log = logLinesButStored(p);
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[1], QStringLiteral("MARC 转换 Error!"));
    EXPECT_TRUE(log[2].contains(QStringLiteral("ORA-01403"))) << log[2].toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("ORA-01476")).isEmpty() && log.filter(QStringLiteral("zero")).isEmpty())
        << log.join(u'\n').toStdString();
}

// A record the catalogue holds is passed over, its holdings added: the counters tell it from a new
// one, the log names it with what it got, and the log ends with the run's outcome.
TEST_P(ImportLoader, RecordsAlreadyPresentAreCountedApartAndNamedInTheLog)
{
    ASSERT_EQ(importBytes(lines({ record("0000000501"), record("0000000502") })).newRecords, 2);
    const ImportProgress p = importBytes(lines({ record("0000000501", { copyField(copy("P501", "B501")) }),
        record("0000000502", { callNoField("K502/1", "01"), callNoField("K502/1", "01") }), record("0000000503"),
        record("abc") }));
    EXPECT_EQ(p.num, 3);
    EXPECT_EQ(p.newRecords, 1);
    EXPECT_EQ(p.presentRecords, 2);
    EXPECT_EQ(p.addedCopies, 1);
    EXPECT_EQ(p.addedCallNumbers, 1);
    EXPECT_EQ(p.refusedCallNumbers, 1) << "the second time the call number came";
    EXPECT_EQ(p.errNum, 1);
    const QStringList log = logLines(p);
    EXPECT_TRUE(log.contains(QStringLiteral("记录0000000501已存在，没有改动；补入索书号0个、复本1册")));
    EXPECT_TRUE(log.contains(QStringLiteral("记录0000000502已存在，没有改动；补入索书号1个、复本0册")));
    // Named ahead with its slice; the record before it, stored step by step after its refused call
    // number, was committed out of the order named, so 503 was said not stored and named again alone.
    EXPECT_TRUE(log.filter(QStringLiteral("0000000503")).filter(QStringLiteral("已存在")).isEmpty())
        << "a new record is named only as stored";
    EXPECT_EQ(namedStored(p), (QStringList { "0000000501", "0000000502", "0000000503" }));
    EXPECT_EQ(log.value(log.size() - 1), ImportOutcome(p));
    EXPECT_EQ(ImportOutcome(p),
        QStringLiteral("新记录1条，已有记录2条（补入索书号1个、复本1册，已有索书号0个、复本0册），出错1条；拒收馆藏1项"
                       "（索书号1个、复本0个）"));
}

// A record whose leader another system filled with blanks where the standard has digits (indicator
// count, subfield code length, a base address written with blanks) is read by the parser, and so
// imported with its copy between the records around it.
TEST_P(ImportLoader, ARecordWithBlanksInItsLeaderIsImported)
{
    QByteArray odd = record("0000000721", { copyField(copy("P721", "B721")) });
    odd.replace(8, 16, "    " + QByteArray::number(odd.mid(12, 5).toInt()).rightJustified(5, ' ') + "       ");
    const ImportProgress p = importBytes(record("0000000720") + odd + record("0000000722") + "\r\n" + odd);
    EXPECT_EQ(p.errNum, 0) << logLines(p).join(u'\n').toStdString();
    EXPECT_EQ(p.newRecords, 3);
    EXPECT_EQ(p.presentRecords, 1);
    EXPECT_EQ(rows("SELECT marc_rec_no FROM marc WHERE marc_rec_no >= '0000000720' ORDER BY marc_rec_no"),
        (QStringList { "0000000720", "0000000721", "0000000722" }));
    EXPECT_EQ(rows("SELECT prop_no FROM indi_acct WHERE marc_rec_no = '0000000721'"), QStringList { "P721" });
    EXPECT_EQ(messages->codes().value(0), QStringLiteral("ICM300"));
}

// A file read again after its run was cut: the records stored the first time are present with the
// call numbers and copies they got, which are counted as present and left as they were; the record the
// cut left out is stored; the run ends without a failure. A copy stored otherwise than the file gives
// it, or a call number, still fails or is refused as before.
TEST_P(ImportLoader, AFileReadAgainAfterACutCountsItsStoredHoldingsAsPresent)
{
    const QByteArray first = record("0000000731",
        { callNoField("K731/1", "01"), copyField(copy("P731", "B731")), copyField(copy("P731b", "", "")),
            copyField(copy("P731c", "B731c", "19.9", "K731/1")) });
    const QByteArray second = record("0000000732",
        { callNoField("K732/1", "01"), callNoField("K732/2", "01"), copyField(copy("P732", "B732", "12")) });
    const QByteArray third = record("0000000733", { copyField(copy("P733", "B733")) });
    const ImportProgress cut = importBytes(lines({ first, second }));
    ASSERT_EQ(cut.newRecords, 2);
    ASSERT_EQ(cut.errNum, 0);
    const auto holdings = [] {
        return rows("SELECT * FROM indi_acct ORDER BY prop_no") + rows("SELECT * FROM item ORDER BY prop_no")
            + rows("SELECT * FROM call_no_lst ORDER BY call_no");
    };
    const QStringList before = holdings();

    const ImportProgress again = importBytes(lines({ first, second, third }));
    EXPECT_EQ(again.errNum, 0) << logLines(again).join(u'\n').toStdString();
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });
    EXPECT_EQ(again.newRecords, 1);
    EXPECT_EQ(again.presentRecords, 2);
    EXPECT_EQ(again.presentCopies, 4);
    EXPECT_EQ(again.presentCallNumbers, 3);
    EXPECT_EQ(again.addedCopies + again.addedCallNumbers + again.refusedCallNumbers + again.refusedCopies, 0);
    QStringList after = holdings();
    after.removeIf([](const QString& row) { return row.contains(QStringLiteral("0000000733")); });
    EXPECT_EQ(after, before) << "nothing stored changed";
    const QStringList log = logLines(again);
    EXPECT_TRUE(
        log.contains(QStringLiteral("记录0000000731已存在，没有改动；补入索书号0个、复本0册，已有索书号1个、复本3册")))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.value(log.size() - 1),
        QStringLiteral("新记录1条，已有记录2条（补入索书号0个、复本0册，已有索书号3个、复本4册），出错0条；"
                       "拒收馆藏0项（索书号0个、复本0个）"));

    // Changed since by circulation (a copy's place) and by the call numbers' rebuild (a loan grade): still the
    // record's own holdings, held as they are, nothing refused and nothing written over.
    execute("UPDATE indi_acct SET location = 'B' WHERE prop_no = 'P732'");
    execute("UPDATE call_no_lst SET lend_grd = '09' WHERE call_no = 'K731/1'");
    const QStringList changedBefore = holdings();
    const ImportProgress changed = importBytes(lines({ first, second }));
    EXPECT_EQ(changed.errNum, 0);
    EXPECT_EQ(changed.refusedCallNumbers + changed.refusedCopies, 0);
    EXPECT_EQ(changed.presentCopies, 4);
    EXPECT_EQ(changed.presentCallNumbers, 3);
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });
    EXPECT_EQ(holdings(), changedBefore);
}

// A run lists its files before it opens its log: the log of an earlier run in the chosen folder is
// passed over and named, never read (it holds the bytes of failed records, and every line read back
// and logged again would grow it without end); the log chosen as the one file refuses the run.
TEST_P(ImportLoader, TheLogInTheChosenFolderIsNeverRead)
{
    const QString tmp = MarcImportLog::TmpFolder();
    QFile first(tmp + QStringLiteral("first.iso"));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.write(lines({ record("abc"), record("0000000601") }));
    first.close();
    const ImportProgress earlier = import(first.fileName());
    EXPECT_EQ(earlier.errNum, 1);
    ASSERT_TRUE(first.remove());
    QFile handover(tmp + QStringLiteral("handover.iso"));
    ASSERT_TRUE(handover.open(QIODevice::WriteOnly));
    handover.write(lines({ record("0000000602") }));
    handover.close();

    const ImportProgress p = import(QString(), tmp);
    EXPECT_EQ(p.num, 1);
    EXPECT_EQ(p.errNum, 0);
    EXPECT_EQ(p.logPath, earlier.logPath);
    const QStringList log = logLines(p);
    EXPECT_EQ(log.value(0), QStringLiteral("跳过本次导入写入的文件：") + tmp + QFileInfo(p.logPath).fileName());
    EXPECT_EQ(
        log.filter(QStringLiteral("MARC 文件：")), QStringList { QStringLiteral("MARC 文件：") + handover.fileName() });
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });

    QFile logFile(p.logPath);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QByteArray logBefore = logFile.readAll();
    logFile.close();
    const ImportProgress refused = import(p.logPath);
    EXPECT_EQ(refused.num + refused.errNum, 0);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->texts().value(0).contains(QStringLiteral("日志")))
        << messages->texts().value(0).toStdString();
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(logFile.readAll(), logBefore) << "the log is not opened";
}

TEST_P(ImportLoader, TheSpeedIsShownAfterEachHundredRecordsFailedOnesIncluded)
{
    QList<QByteArray> records;
    for (int i = 0; i < 250; ++i)
        records << record(i % 2 ? QStringLiteral("x") : QStringLiteral("%1").arg(400 + i, 10, 10, QLatin1Char('0')));
    QList<ImportProgress> shown;
    MarcExchangeParam.ImportFile = writeFile("many.iso", lines(records));
    MarcJobRun run(nullptr, {}, nullptr);
    const ImportProgress p = ImportMarcFiles(run, [&](const ImportProgress& now) { shown << now; });
    EXPECT_EQ(p.num, 125);
    EXPECT_EQ(p.errNum, 125);
    EXPECT_EQ(p.speedMarks, 2);
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d$").match(p.speed).hasMatch()) << p.speed.toStdString();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().num, 125) << "the labels end on the run's counters";
}

TEST_P(ImportLoader, ARunWithoutAFileOrAFolderReadsNothingAndSaysSo)
{
    const ImportProgress p = import(QString(), QString());
    EXPECT_EQ(p.num + p.errNum, 0);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->texts().value(0).contains(QStringLiteral("没有选择")));
    const ImportProgress missing = import(dir.filePath("none.iso"));
    EXPECT_EQ(missing.errNum, 1) << "an unreadable file is counted";
    EXPECT_EQ(messages->codes(), QStringList { "ICM301" });
}

// A call number or a copy with a value longer than its column (41 characters for a call number of 40,
// 21 for a property number of 20) is refused on its own and logged, alike on both backends: the record
// and its other holdings are stored, the refused field stays in the record's text.
TEST_P(ImportLoader, HoldingsLongerThanTheirColumnsAreRefusedAloneAlikeOnEveryBackend)
{
    const QString longCallNo = QStringLiteral("I247/") + QString(36, u'1');
    const QString longPropNo = QStringLiteral("P") + QString(20, u'7');
    const ImportProgress p = importBytes(lines({ record("0000000701",
        { callNoField(longCallNo, "01"), callNoField("K701/1", "01"), copyField(copy(longPropNo, "B701a")),
            copyField(copy("P701", "B701")) }) }));
    EXPECT_EQ(p.num, 1);
    EXPECT_EQ(p.errNum, 0);
    EXPECT_EQ(p.refusedCallNumbers, 1);
    EXPECT_EQ(p.refusedCopies, 1);
    EXPECT_EQ(rows("SELECT call_no FROM call_no_lst WHERE marc_rec_no = '0000000701'"), QStringList { "K701/1" });
    EXPECT_EQ(rows("SELECT prop_no FROM indi_acct WHERE marc_rec_no = '0000000701'"), QStringList { "P701" });
    EXPECT_EQ(rows("SELECT prop_no FROM item"), QStringList { "P701" });
    const QStringList fields = storedFields("0000000701");
    EXPECT_EQ(fields.filter(longCallNo).size(), 1) << "kept in the record";
    EXPECT_EQ(fields.filter(longPropNo).size(), 1) << "kept in the record";
    const QStringList log = logLines(p);
    EXPECT_EQ(log.filter(longCallNo).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(longPropNo).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });
}

// A link planted where the log stands (here to a device that takes nothing): the run refuses it before
// it imports anything, names it, and never promises a log.
TEST_P(ImportLoader, ALinkPlantedAtTheLogsNameIsRefusedBeforeAnythingIsImported)
{
    const QString in = writeFile("in.iso", lines({ record("0000000801"), record("0000000802") }));
    const QString logPath = ImportLogPath();
    QFile::remove(logPath);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), logPath));
    const ImportProgress p = import(in);
    QFile::remove(logPath);
    EXPECT_EQ(p.num, 0);
    EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no IN ('0000000801', '0000000802')"), 0);
    ASSERT_EQ(messages->count(), 1);
    const QString text = messages->texts().value(0);
    EXPECT_TRUE(text.contains(QStringLiteral("导入日志不能写入，没有开始导入")) && text.contains(logPath)
        && text.contains(QStringLiteral("请删除它")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("写入日志。"))) << text.toStdString();
}

// A record found present whose deletion another workstation commits while the import adds holdings to
// it: the holdings wait for the delete and are refused with the record, which stays deleted.
TEST_P(ImportLoader, HoldingsOfARecordDeletedMeanwhileAreRefusedAndTheRecordStaysDeleted)
{
    ASSERT_EQ(importBytes(lines({ record("0000000901") })).newRecords, 1);
    OtherWorkstation other(*database);
    // The register stands past the file's numbers already: the run's first wait is the record's lock.
    ASSERT_TRUE(other.run({ "UPDATE marc_number SET marc_number = 1000" })) << other.lastError().toStdString();
    ASSERT_TRUE(other.hold({ "DELETE FROM marc_idx WHERE marc_rec_no = '0000000901'",
        "DELETE FROM marc_data WHERE marc_rec_no = '0000000901'",
        "DELETE FROM marc WHERE marc_rec_no = '0000000901'" }))
        << other.lastError().toStdString();
    ImportProgress p;
    ASSERT_TRUE(other.commitWhileProgramWaits([&] {
        p = importBytes(lines({ record("0000000901", { callNoField("K901/1", "01"), copyField(copy("P901", "B901")) }),
            record("0000000902") }));
    }));
    EXPECT_EQ(p.newRecords, 1) << "the next record is imported";
    EXPECT_EQ(p.errNum, 1);
    for (const char* table : { "marc", "marc_data", "marc_idx", "call_no_lst", "indi_acct" })
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no = '0000000901'").arg(table)), 0)
            << table;
    EXPECT_EQ(count("SELECT count(*) FROM item"), 0);
    EXPECT_EQ(logLines(p).filter(QStringLiteral("已被删除")).size(), 1) << logLines(p).join(u'\n').toStdString();
}

// Another workstation stores a record under the number a new record of the file carries while the
// import saves it: the other workstation's record is left as it stored it, without the file's holdings,
// and the file's record is stored under the register's next number, which the log names and says.
TEST_P(ImportLoader, ARecordNumberStoredMeanwhileIsLeftAsItIsAndTheFilesRecordTakesANumberOfItsOwn)
{
    OtherWorkstation other(*database);
    ASSERT_TRUE(
        other.hold({ "INSERT INTO marc (marc_rec_no, marc_type, cata_oper) VALUES ('0000000951', 'C', 'OTH')" }))
        << other.lastError().toStdString();
    ImportProgress p;
    ASSERT_TRUE(other.commitWhileProgramWaits([&] {
        p = importBytes(lines({ record("0000000951", { copyField(copy("P951", "B951")) }), record("0000000952") }));
    }));
    EXPECT_EQ(p.newRecords, 2) << logLines(p).join(u'\n').toStdString();
    EXPECT_EQ(p.errNum, 0);
    EXPECT_EQ(p.renumberedRecords, 1);
    EXPECT_EQ(rows("SELECT marc_type, cata_oper FROM marc WHERE marc_rec_no = '0000000951'"), QStringList { "C|OTH" });
    for (const char* table : { "marc_data", "marc_idx", "indi_acct" })
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no = '0000000951'").arg(table)), 0)
            << table;
    const QStringList numbers = rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no");
    ASSERT_EQ(numbers.size(), 3);
    const QString own = numbers[2];
    EXPECT_GT(own, QStringLiteral("0000000952")) << "a number past the file's";
    EXPECT_EQ(rows(QStringLiteral("SELECT prop_no FROM indi_acct WHERE marc_rec_no = '%1'").arg(own)),
        QStringList { "P951" });
    EXPECT_EQ(
        logLines(p).filter(QStringLiteral("记录号0000000951已属于另一条记录，文件中的这条记录存为新记录") + own).size(),
        1)
        << logLines(p).join(u'\n').toStdString();
    EXPECT_EQ(namedStored(p), (QStringList { "0000000952", own }));
}

// The presence of a file's records is asked for a hundred records at a time. A number that comes again
// finds the record the run stored the first time, within the hundred and past it, and a record the
// catalogue held before is found present wherever it stands; a line whose number cannot be guessed from
// its directory is looked up on its own.
TEST_P(ImportLoader, ANumberThatComesAgainFindsTheRecordTheRunStoredBeforeIt)
{
    ASSERT_EQ(importBytes(lines({ record("0000000701") })).newRecords, 1);
    QList<QByteArray> file;
    file << record("0000000711", { callNoField("K711/1", "01") })
         << record("0000000701", { callNoField("K701/1", "01") })
         << record("0000000711", { copyField(copy("P711", "B711")) });
    // A base address written with blanks before its digits: nothing guessed, the record still imported.
    QByteArray blankBase = record("0000000712");
    blankBase.replace(12, 5, QByteArray::number(blankBase.mid(12, 5).toInt()).rightJustified(5, ' '));
    file << blankBase;
    for (int n = 0; n < 110; ++n)
        file << record(RecNo(800 + n));
    file << record("0000000711", { callNoField("K711/2", "01"), callNoField("K711/1", "01") })
         << record("0000000712", { copyField(copy("P712", "")) }) << record("0000000701");
    const ImportProgress p = importBytes(lines(file));
    EXPECT_EQ(p.errNum, 0) << logLines(p).join(u'\n').toStdString();
    EXPECT_EQ(p.newRecords, 112);
    EXPECT_EQ(p.presentRecords, 5);
    EXPECT_EQ(p.addedCallNumbers, 2) << "K701/1 and K711/2";
    EXPECT_EQ(p.presentCallNumbers, 1) << "K711/1 the second time";
    EXPECT_EQ(p.addedCopies, 2);
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 113);
    EXPECT_EQ(rows("SELECT call_no FROM call_no_lst WHERE marc_rec_no = '0000000711' ORDER BY call_no"),
        (QStringList { "K711/1", "K711/2" }));
    EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE marc_rec_no IN ('0000000711', '0000000712')"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM item"), 1);
    // The slices named ahead stop before a number named twice; each record stored or given holdings is
    // named, and no other.
    EXPECT_EQ(namedStored(p), rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"));
}

// A record stored by the run and deleted by another workstation before its number comes again: the
// second line finds it gone and stores it anew, as a check of its own would.
TEST_P(ImportLoader, ARecordDeletedAfterItsFailedLineIsStoredAnewByTheNextLine)
{
    ASSERT_EQ(importBytes(lines({ record("0000000921") })).newRecords, 1);
    OtherWorkstation other(*database);
    // The register stands past the file's numbers already: the run's first wait is the record's lock.
    ASSERT_TRUE(other.run({ "UPDATE marc_number SET marc_number = 1000" })) << other.lastError().toStdString();
    ASSERT_TRUE(other.hold({ "DELETE FROM marc_idx WHERE marc_rec_no = '0000000921'",
        "DELETE FROM marc_data WHERE marc_rec_no = '0000000921'",
        "DELETE FROM marc WHERE marc_rec_no = '0000000921'" }))
        << other.lastError().toStdString();
    ImportProgress p;
    ASSERT_TRUE(other.commitWhileProgramWaits([&] {
        p = importBytes(lines({ record("0000000921", { callNoField("K921/1", "01") }),
            record("0000000921", { callNoField("K921/2", "01") }) }));
    }));
    EXPECT_EQ(p.errNum, 1) << "the first line's holdings wait for the delete and are refused";
    EXPECT_EQ(p.newRecords, 1) << logLines(p).join(u'\n').toStdString();
    EXPECT_EQ(rows("SELECT call_no FROM call_no_lst WHERE marc_rec_no = '0000000921'"), QStringList { "K921/2" });
}

// The wizard's import in a program of its own, on the test's database (the folder of its ostrel.ini given
// first) with its logs in the test's TMP folder (given second), of the file given third (a folder when it
// ends in "/"), until the test kills it: questions get Yes where they offer it (the earlier run's records
// are gone on after), or No when "No" is given fourth.
OSTREL_CHILD_JOB(WizardImportUntilKilled)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, arguments.value(3) == QStringLiteral("No") ? PromptAnswer::No : PromptAnswer::Yes);
    ChooseTestWizardStamps();
    const QString path = arguments.value(2);
    if (path.endsWith(u'/'))
        RunWizardImport(QString(), path);
    else
        RunWizardImport(path);
    return 0;
}

// The numbers a wizard's log names as stored, the last one settled against the database.
QStringList loggedAsStored(const QString& log)
{
    EarlierImport earlier = ReadEarlierImport(log);
    EXPECT_EQ(SettleLastStored(earlier, 0), 0);
    QStringList numbers;
    for (const EarlierImport::Stored& s : earlier.stored)
        if (!s.recno.isEmpty())
            numbers << s.recno;
    return numbers;
}

int storedLines(const QString& log)
{
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(gbk::encode(QStringLiteral("已存入 记录号")))) : 0;
}

// Killed at any moment, the wizard's log names every record it stored, and none more; the next run of the
// file says the last one did not end and goes on after its records. The file holds several records a line,
// as other systems write them: the run goes on after the records, not after their line.
TEST_P(ImportLoader, AKilledWizardRunsLogNamesEveryRecordItStoredAndTheNextRunGoesOnAfterThem)
{
    // Enough records that the run is still going when the kill lands, however late the test sees the
    // line it waits for.
    constexpr int kRecords = 1000;
    QByteArray bytes;
    for (int i = 1; i <= kRecords; ++i)
        bytes += record(RecNo(2000 + i)) + (i % 7 == 0 ? "\r\n" : "");
    const QString path = writeFile("many.iso", bytes);
    const QString log = ImportLogPath();
    ASSERT_FALSE(log.isEmpty());
    QSet<QString> stored; // what the database holds, as the logs of the runs killed name it
    // Killed once its first record is committed, and again further on: in the middle of a slice the log
    // names ahead of its commits.
    for (const int after : { 1, 25 }) {
        SCOPED_TRACE(after);
        const int storedBefore = count("SELECT count(*) FROM marc");
        ChildProgram run(
            QStringLiteral("WizardImportUntilKilled"), { database->folder().path(), MarcImportLog::TmpFolder(), path });
        QDeadlineTimer deadline(300000); // a guard against a hang: a loaded machine starts the child slowly
        while (count("SELECT count(*) FROM marc") < storedBefore + after && !deadline.hasExpired())
            QThread::msleep(1);
        run.kill();
        ASSERT_FALSE(deadline.hasExpired()) << run.errors().toStdString();
        for (const QString& n : loggedAsStored(log))
            stored.insert(n);
        const QStringList inDatabase = rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"));
        EXPECT_EQ(QSet<QString>(inDatabase.begin(), inDatabase.end()), stored)
            << "the logs name every record stored, and none more";
    }
    ASSERT_LT(stored.size(), kRecords) << "killed before the end";

    messages->answer(PromptAnswer::Yes);
    const ImportProgress p = import(path);
    ASSERT_EQ(messages->count(), 2) << messages->texts().join(u'\n').toStdString();
    const QString question = messages->texts().value(0);
    EXPECT_TRUE(question.contains(QStringLiteral("上次导入这些文件没有做完")) && question.contains(path)
        && question.contains(QStringLiteral("已存入到第")))
        << question.toStdString();
    EXPECT_EQ(messages->codes().value(1), QStringLiteral("ICM300"));
    EXPECT_EQ(count("SELECT count(*) FROM marc"), kRecords);
    EXPECT_EQ(p.newRecords, kRecords - stored.size()) << "every record the killed runs left";
    EXPECT_LE(p.presentRecords, 1) << "only the last record logged is read again";
    EXPECT_FALSE(JobLog::LeftUnfinished(log)) << "this run ended";
    EXPECT_EQ(QDir(MarcImportLog::TmpFolder())
                  .entryList({ QFileInfo(log).completeBaseName() + QStringLiteral(".unfinished-*.txt") }, QDir::Files)
                  .size(),
        2)
        << "the logs of the two killed runs are kept";

    // Run again, the file is read whole and nothing asked: the last run ended.
    const ImportProgress again = import(path);
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" });
    EXPECT_EQ(again.presentRecords, kRecords);
}

// The answer to a record's COMMIT lost with the connection, the server having committed (a relay between
// the program and the server keeps it from the program): the wizard's log says the record's outcome is
// unknown, never that it was not stored, and the end counts it apart; the next run, answering Yes, stores
// every record left, none twice.
TEST_P(ImportLoader, ACommitWhoseAnswerWasLostIsOfUnknownOutcomeInTheWizardsLog)
{
    const std::unique_ptr<CommitAnswerRelay> relay = connectThroughRelay();
    if (!relay)
        return;
    constexpr int kRecords = 20;
    QByteArray bytes;
    for (int i = 1; i <= kRecords; ++i)
        bytes += record(RecNo(3000 + i));
    const QString path = writeFile("lost.iso", bytes);
    messages->answerUnscriptedWith(
        [](const MessagePrompt& box) { return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok; });
    relay->dropCommitAnswer(6); // the run's mark is committed first, then each record
    const ImportProgress p = import(path);
    ASSERT_EQ(relay->answersDropped(), 1) << messages->texts().join(u'\n').toStdString();
    EXPECT_EQ(p.unknownRecords, 1);
    EXPECT_EQ(p.errNum, 0);
    const QString logged = logLines(p).join(u'\n');
    EXPECT_TRUE(logged.contains(QStringLiteral("是否存入不明"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("提交失败"))) << logged.toStdString();
    EXPECT_TRUE(messages->texts().join(u'\n').contains(QStringLiteral("1条是否已导入不明")))
        << messages->texts().join(u'\n').toStdString();
    const int storedBefore = count("SELECT count(*) FROM marc");

    const ImportProgress again = import(path);
    EXPECT_TRUE(messages->texts().value(0).contains(QStringLiteral("上次导入这些文件没有做完")))
        << messages->texts().join(u'\n').toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM marc"), kRecords);
    EXPECT_EQ(again.newRecords, kRecords - storedBefore) << "the record whose answer was lost is known stored";
    EXPECT_EQ(again.presentRecords, 0);
}

// A run of an earlier day killed; the operator answers No (read the file whole): the records stored are
// recognised, none stored twice, and the question about that day's run does not come back at the next run.
TEST_P(ImportLoader, AfterNoTheQuestionAboutAnEarlierDaysKilledRunDoesNotComeBack)
{
    constexpr int kRecords = 300;
    QByteArray bytes;
    for (int i = 1; i <= kRecords; ++i)
        bytes += record(RecNo(5000 + i)) + "\r\n";
    const QString path = writeFile("day.iso", bytes);
    const QString log = ImportLogPath();
    ASSERT_FALSE(log.isEmpty());
    {
        ChildProgram run(
            QStringLiteral("WizardImportUntilKilled"), { database->folder().path(), MarcImportLog::TmpFolder(), path });
        QDeadlineTimer deadline(300000);
        while (count("SELECT count(*) FROM marc") < 5 && !deadline.hasExpired())
            QThread::msleep(1);
        run.kill();
        ASSERT_FALSE(deadline.hasExpired()) << run.errors().toStdString();
    }
    // The killed run was an earlier day's.
    const QString earlierDay = MarcImportLog::TmpFolder() + QStringLiteral("Import2026-01-02.txt");
    ASSERT_TRUE(QFile::rename(log, earlierDay));
    ASSERT_TRUE(QFile::rename(JobLog::RunningMarkPath(log), JobLog::RunningMarkPath(earlierDay)));
    const int stored = count("SELECT count(*) FROM marc");
    ASSERT_GT(stored, 0);
    ASSERT_LT(stored, kRecords) << "killed before the end";

    messages->answer(PromptAnswer::No);
    const ImportProgress whole = import(path);
    ASSERT_EQ(messages->count(), 2) << messages->texts().join(u'\n').toStdString();
    EXPECT_TRUE(messages->texts().value(0).contains(QStringLiteral("上次导入这些文件没有做完")));
    EXPECT_EQ(whole.newRecords, kRecords - stored);
    EXPECT_EQ(count("SELECT count(*) FROM marc"), kRecords);

    import(path);
    EXPECT_EQ(messages->codes(), QStringList { "ICM300" }) << messages->texts().join(u'\n').toStdString();
    EXPECT_FALSE(JobLog::LeftUnfinished(earlierDay)) << "the earlier day's run is taken over";
}

void ImportLoader::killWizardAfter(const QString& input, int more, const QString& answer)
{
    const QString log = ImportLogPath();
    ASSERT_FALSE(log.isEmpty());
    // Over the logs kept beside too: each run's open moves the log of the one killed before it aside.
    const auto lines = [] {
        int n = 0;
        const QDir tmp(MarcImportLog::TmpFolder());
        for (const QString& name : tmp.entryList({ QStringLiteral("Import*.txt") }, QDir::Files))
            n += storedLines(tmp.filePath(name));
        return n;
    };
    // The log names a slice of records ahead of their commits, so progress is counted in the database; a
    // run over records already stored adds none there, and its log naming a slice more than asked for means
    // the records asked for were done.
    const int before = count("SELECT count(*) FROM marc");
    const int linesBefore = lines();
    const auto done = [&] {
        return count("SELECT count(*) FROM marc") >= before + more
            || lines() >= linesBefore + more + MarcImportLog::kSliceRecords;
    };
    ChildProgram run(QStringLiteral("WizardImportUntilKilled"),
        { database->folder().path(), MarcImportLog::TmpFolder(), input, answer });
    QDeadlineTimer deadline(300000); // a guard against a hang: a loaded machine starts the child slowly
    while (!done() && !deadline.hasExpired())
        QThread::msleep(1);
    run.kill();
    ASSERT_FALSE(deadline.hasExpired()) << run.errors().toStdString();
}

// Records a killed wizard run committed and a library changed before the next run (MARC字段增删 taking the
// 690 out of every record, a cataloguer's save of the newest adding a 300) are the run's: the next run goes
// on after them, reads none of them again, and every record of the file is stored once, the changes kept.
TEST_P(ImportLoader, RecordsAKilledWizardRunCommittedAreNotReadAgainWhateverWasDoneToThemSince)
{
    constexpr int kRecords = 400;
    const TestField subject { QStringLiteral("690"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("主题   ")) };
    QByteArray bytes;
    for (int i = 1; i <= kRecords; ++i)
        bytes += record(RecNo(3000 + i), { subject }) + "\r\n";
    const QString path = writeFile("edited.iso", bytes);
    killWizardAfter(path, 8);
    if (HasFatalFailure())
        return;
    const int stored = count("SELECT count(*) FROM marc");
    ASSERT_LT(stored, kRecords) << "killed before the end";

    frmRebuiltMarc tool;
    tool.show();
    typeIntoNextDialog({ QStringLiteral("690") });
    QTest::keyClick(tool.lstMarcFieldDel, Qt::Key_Insert);
    QTest::mouseClick(tool.optArea[0], Qt::LeftButton);
    messages->answer(PromptAnswer::Ok); // QBM009
    QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    const QString newest = rows(QStringLiteral("SELECT max(marc_rec_no) FROM marc")).value(0);
    ASSERT_TRUE(storedFields(newest).filter(QRegularExpression(QStringLiteral("^690\\|"))).isEmpty());
    MarcRecord edited = load(0, newest);
    ASSERT_EQ(AddMarcField(
                  edited, MarcField { FixedText<3>(u"300"), QStringLiteral("  "), Sub(u'a', QStringLiteral("附注")) }),
        0);
    ASSERT_EQ(SaveMarc(edited, 0), 0);

    messages->clearShown();
    messages->answer(PromptAnswer::Yes);
    const ImportProgress p = import(path);
    ASSERT_EQ(messages->count(), 2) << messages->texts().join(u'\n').toStdString();
    EXPECT_TRUE(messages->texts().value(0).contains(QStringLiteral("上次导入这些文件没有做完")));
    EXPECT_EQ(messages->codes().value(1), QStringLiteral("ICM300"));
    EXPECT_EQ(count("SELECT count(*) FROM marc"), kRecords);
    EXPECT_EQ(p.newRecords, kRecords - stored);
    EXPECT_EQ(p.presentRecords, 0) << "no record the killed run committed is read again";
    ResetMarcCursor();
    EXPECT_EQ(NextSubfieldValue(load(0, newest), u"300a"), QStringLiteral("附注")) << "the cataloguer's save stays";
}

// The killed wizard run's file fetched again under another name: the same bytes are the same file, the
// question names both names, and the run goes on after the records stored.
TEST_P(ImportLoader, AKilledWizardRunsFileUnderAnotherNameIsGoneOnAfterAndTheQuestionNamesBoth)
{
    constexpr int kRecords = 400;
    QByteArray bytes;
    for (int i = 1; i <= kRecords; ++i)
        bytes += record(RecNo(4000 + i)) + "\r\n";
    const QString path = writeFile("p.iso", bytes);
    killWizardAfter(path, 8);
    if (HasFatalFailure())
        return;
    const int stored = count("SELECT count(*) FROM marc");
    const QString renamed = dir.filePath(QStringLiteral("p (1).iso"));
    ASSERT_TRUE(QFile::rename(path, renamed));
    messages->clearShown();
    messages->answer(PromptAnswer::Yes);
    const ImportProgress p = import(renamed);
    ASSERT_EQ(messages->count(), 2) << messages->texts().join(u'\n').toStdString();
    const QString question = messages->texts().value(0);
    EXPECT_TRUE(question.contains(QDir::toNativeSeparators(renamed) + QStringLiteral("（上次导入时名为 ")
        + QDir::toNativeSeparators(path) + QStringLiteral("）：已存入到第")))
        << question.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM marc"), kRecords);
    EXPECT_LE(p.presentRecords, 1) << "the file is not read again from its start";
    EXPECT_GE(p.newRecords, kRecords - stored - 1);
    EXPECT_TRUE(JobLog::Unfinished(MarcImportLog::TmpFolder(), { QStringLiteral("Import*.txt") }).isEmpty());
}

// A folder run killed in its second file after reading the first whole; the first then imported alone,
// answered No (read it whole: its records are found stored) and killed; then the folder again: every record
// of both files stored once, the run ends clean, and no killed run's log is left to ask about.
TEST_P(ImportLoader, AFileReadWholeThenImportedAloneAnsweredNoAndKilledIsStoredOnce)
{
    constexpr int kFirst = 300;
    constexpr int kSecond = 300;
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    QByteArray first;
    for (int i = 1; i <= kFirst; ++i)
        first += record(RecNo(6000 + i)) + "\r\n";
    QByteArray second;
    for (int i = 1; i <= kSecond; ++i)
        second += record(RecNo(7000 + i)) + "\r\n";
    const QString a = writeFile("in/a.iso", first);
    writeFile("in/b.iso", second);
    const QString folder = dir.filePath(QStringLiteral("in")) + u'/';
    killWizardAfter(folder, kFirst + 3);
    if (HasFatalFailure())
        return;
    killWizardAfter(a, 10, QStringLiteral("No"));
    if (HasFatalFailure())
        return;
    messages->clearShown();
    messages->answer(PromptAnswer::Yes);
    const ImportProgress p = import(QString(), folder);
    EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300")) << messages->texts().join(u'\n').toStdString();
    EXPECT_EQ(p.errNum, 0);
    EXPECT_EQ(count("SELECT count(*) FROM marc"), kFirst + kSecond);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc WHERE marc_rec_no BETWEEN '%1' AND '%2'")
                        .arg(RecNo(6001), RecNo(6000 + kFirst))),
        kFirst);
    EXPECT_TRUE(JobLog::Unfinished(MarcImportLog::TmpFolder(), { QStringLiteral("Import*.txt") }).isEmpty());
}

// A folder run over TMP with other jobs' lock files beside their logs reads none of them as a record.
TEST_P(ImportLoader, AFolderRunOverTmpReadsNoLockFileAsARecord)
{
    const QString tmp = MarcImportLog::TmpFolder();
    QDir().mkpath(tmp);
    for (const char* name :
        { "success.txt.lock", "log.txt.lock.next", "fail.txt.lock.rmlock", "log.txt.lock.next.rmlock" }) {
        QFile f(tmp + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("4242\nostrel-sysadmin\nws-7\n");
    }
    QFile real(tmp + QStringLiteral("real.iso"));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly | QIODevice::Truncate));
    real.write(record(RecNo(8001)) + "\r\n" + record(RecNo(8002)) + "\r\n");
    real.close();
    const ImportProgress p = import(QString(), tmp);
    EXPECT_EQ(p.errNum, 0) << logLines(p).join(u'\n').toStdString();
    EXPECT_EQ(p.newRecords, 2);
    EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300"));
}

// The number guessed from a record's directory is the 001 the parser reads, on the records libraries
// wrote, numbered as the export numbers them (001 first) and numbered where their 001 stood; a record
// whose 001 holds no ten digits gets no guess.
TEST(ImportNumberGuess, RealRecordsGuessThe001TheParserReads)
{
    const QStringList files = SharedMarcFiles(QStringLiteral("gbk")) + SharedMarcFiles(QStringLiteral("real"));
    if (files.isEmpty())
        GTEST_SKIP() << kNoSharedData;
    int guessed = 0;
    int numbered = 0;
    for (const QString& file : files) {
        const QByteArray fileBytes = SharedMarcFile(file);
        for (QByteArrayView bytes : SplitIsoRecords(fileBytes)) {
            MarcRecord record;
            if (IsoBytesToMarc(bytes, record) < 0)
                continue;
            const auto parsed001 = [](MarcRecord& r) {
                ResetMarcCursor();
                const QString n = NextMarcField(r, u"001");
                const bool tenDigits
                    = n.size() == 10 && std::all_of(n.begin(), n.end(), [](QChar c) { return c.isDigit(); });
                return tenDigits ? n : QString();
            };
            EXPECT_EQ(ImportNumberGuess(bytes.toByteArray()), parsed001(record)) << file.toStdString();
            const QString recno = RecNo(++numbered);
            for (const bool first : { false, true }) {
                MarcRecord r = record;
                if (ReplaceField001(r, recno) < 0 || (first && MoveField001First(r) < 0))
                    continue;
                const QByteArray line = MarcToIsoBytes(r);
                MarcRecord back;
                ASSERT_EQ(IsoBytesToMarc(line, back), 0);
                EXPECT_EQ(ImportNumberGuess(line), parsed001(back)) << file.toStdString();
                guessed += ImportNumberGuess(line) == recno;
            }
        }
    }
    EXPECT_GT(guessed, numbered) << "most records numbered both ways";
}

TEST(ImportNumberGuess, ADirectoryThatCannotBeReadGivesNoGuess)
{
    const QByteArray good = gbk::encode(BuildIso(
        { { QStringLiteral("001"), QStringLiteral("0000000042") } }, QStringLiteral("00000nam0 2200000   450 ")));
    ASSERT_EQ(ImportNumberGuess(good), QStringLiteral("0000000042"));
    const auto changed
        = [&good](qsizetype at, QByteArray with) { return QByteArray(good).replace(at, with.size(), with); };
    for (const QByteArray& bytes : { QByteArray(), good.left(20), changed(12, "ab"), changed(12, "00000"),
             changed(24 + 3, "0009"), changed(24 + 7, "99999"), good.left(good.indexOf('\x1e') + 5) })
        EXPECT_TRUE(ImportNumberGuess(bytes).isEmpty()) << bytes.toStdString();
}

// The server's date read with a hundred records' numbers holds for them until the server's clock, moved
// on by the time since, comes near the end of its day; an unreadable time never holds.
TEST(ImportServerDate, HoldsUntilNearTheEndOfTheDay)
{
    EXPECT_EQ(db::ClockSecondsOfDay(QStringLiteral("2024-03-15 10:10:10")), 36610);
    EXPECT_EQ(db::ClockSecondsOfDay(QStringLiteral("2024-03-15 00:00:00")), 0);
    EXPECT_EQ(db::ClockSecondsOfDay(QStringLiteral("2024-03-15 23:59:59")), 86399);
    for (const char* text : { "", "2024-03-15", "2024-03-15 25:00:00", "2024-03-15 1:2:3" })
        EXPECT_EQ(db::ClockSecondsOfDay(QString::fromLatin1(text)), -1) << text;
    const qint64 last = 86400 - 5;
    const struct
    {
        qint64 at;
        qint64 elapsedMs;
        bool holds;
    } cases[] = { { 0, 0, true }, { 36610, 3600000, true }, { last - 1, 999, true }, { last - 1, 1000, false },
        { last, 0, false }, { 86399, 0, false }, { 80000, 7000000, false }, { -1, 0, false }, { 10, -1, false } };
    for (const auto& c : cases)
        EXPECT_EQ(db::ServerDateHolds(c.at, c.elapsedMs, last), c.holds) << c.at << " " << c.elapsedMs;

    db::HeldServerDate held;
    EXPECT_FALSE(held.holds()) << "nothing read yet";
    held.take(QStringLiteral("2024-03-15 10:10:10"));
    EXPECT_TRUE(held.holds());
    EXPECT_EQ(held.date(), QStringLiteral("2024-03-15"));
    held.take(QStringLiteral("2024-03-15 23:59:58"));
    EXPECT_FALSE(held.holds()) << "read again near midnight";
    held.take(QStringLiteral("2024-03-15"));
    EXPECT_FALSE(held.holds()) << "a clock without its time";
}

TEST(ImportPrice, OnlyADecimalNumberEntersTheCall)
{
    const QList<std::pair<QString, QString>> good { { "25.00", "25.00" }, { "", "NULL" }, { " 7 ", "7.00" },
        { ".5", "0.50" }, { "+3", "3.00" }, { "-2.", "-2.00" }, { "+.5", "0.50" }, { "\t8\n", "8.00" },
        { "12.346", "12.35" }, { "1.005", "1.01" }, { "2.675", "2.68" }, { "1.015", "1.02" }, { "-1.005", "-1.01" },
        { "9.995", "10.00" }, { "0.004", "0.00" }, { "99999999999.995", "100000000000.00" } };
    for (const auto& [text, argument] : good) {
        QString out;
        EXPECT_TRUE(ImportPriceArgument(text, &out)) << text.toStdString();
        EXPECT_EQ(out, argument);
    }
    for (const QString text : { "CNY25.00", "1); drop table marc; --", "1e5", "25,00", "NaN", ".", "+", "-.", "1.2.3",
             "+-1", "１２", "1 2", "0x10" }) {
        QString out;
        EXPECT_FALSE(ImportPriceArgument(text, &out)) << text.toStdString();
    }
}

// Only a field shaped as the export writes its holdings fields reads as holdings: two blank indicators,
// then exactly the codes in order, each value of any text but a subfield mark; anything else is refused
// with the message that says what the field holds instead.
TEST(HoldingsShape, OnlyTheExportsOwnLayoutIsHoldings)
{
    const auto field = [](const char* indicators, std::initializer_list<const char*> subfields) {
        QString text = QString::fromLatin1(indicators);
        for (const char* s : subfields)
            text += QChar(Iso::SubfieldMark) + QString::fromUtf8(s);
        return text;
    };
    const struct
    {
        QString text;
        bool callNumber; // shaped as a 905 of the export
    } cases[] = {
        { field("  ", { "aI247/1", "b01", "c", "d02", "f3" }), true },
        { field("  ", { "a", "b", "c", "d", "f" }), true },
        { field("  ", { "aI247/1", "b01", "c", "d02" }), false }, // $f missing
        { field("  ", { "aI247/1", "b01", "c", "d02", "f3", "g" }), false }, // one more
        { field("  ", { "aI247/1", "b01", "", "d02", "f3" }), false }, // a mark without a code
        { field("  ", { "aI247/1", "b01", "c", "d02", "f3", "" }), false }, // a mark at the end
        { field("  ", { "aI247/1", "c", "b01", "d02", "f3" }), false }, // out of order
        { field(" 1", { "aI247/1", "b01", "c", "d02", "f3" }), false },
        { field("   ", { "aI247/1", "b01", "c", "d02", "f3" }), false }, // a blank before the first mark
        { field(" ", { "aI247/1", "b01", "c", "d02", "f3" }), false },
        { field("  ", {}), false },
        { QString(), false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HoldingsFields::CallNumberShapeFault(c.text).isEmpty(), c.callNumber) << c.text.toStdString();
        EXPECT_FALSE(HoldingsFields::CopyShapeFault(c.text).isEmpty()) << c.text.toStdString();
    }
    QString copy = field("  ", {});
    for (char16_t code = u'a'; code <= u'm'; ++code)
        copy += QChar(Iso::SubfieldMark) + QString(QChar(code)) + QStringLiteral("值");
    EXPECT_EQ(HoldingsFields::CopyShapeFault(copy), QString());
    EXPECT_FALSE(HoldingsFields::CallNumberShapeFault(copy).isEmpty());
    EXPECT_EQ(HoldingsFields::CopyShapeFault(copy + QChar(Iso::SubfieldMark) + u'n'),
        QStringLiteral("子字段是$a$b$c$d$e$f$g$h$i$j$k$l$m$n，不是复本的$a到$m共13个子字段"));
}

OSTREL_STORE_PARAMS(ImportLoader);

} // namespace
