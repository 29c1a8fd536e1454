// The three-family ISO 2709 import through its window: the picker chooses the file or folder, Import
// runs, the records are read back from the family's tables.
#include "MarcToolsFixture.h"

#include "core/CodeTables.h"
#include "core/FileJobPaths.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/IndexParams.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marc/MarcFamily.h"
#include "marc/RecordNumbers.h"
#include "marc/RecordSaving.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcDataImport.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "platform/files/JobLogs.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/PathChooser.h"
#include "support/ChildJobs.h"
#include "support/DialogPlayer.h"
#include "support/DiskRoom.h"
#include "support/ForeignLocks.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <set>

namespace {

const QChar kSub(Iso::SubfieldMark);

QByteArray isoBytes(const QList<TestField>& fields)
{
    return gbk::encode(BuildIso(fields));
}

QByteArray titleRecord(const QString& title, const QList<TestField>& more = {})
{
    QList<TestField> fields { { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', title) } };
    fields += more;
    return isoBytes(fields);
}

QStringList withoutTag(QStringList fields, const QString& tag)
{
    fields.removeIf([&](const QString& f) { return f.startsWith(tag + u'|'); });
    return fields;
}

class MarcDataImport : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        gImportFile.clear();
        gImportDir.clear();
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Select: the picker shows the folder, and the file when one is named; OK (and OK to the question
    // about reading the whole folder when none is).
    void pick(frmMarcData& w, const QString& folder, const QString& file)
    {
        if (file.isEmpty())
            messages->answer(PromptAnswer::Ok);
        PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
            ASSERT_TRUE(box.chooser->setFolder(folder));
            if (!file.isEmpty()) {
                ASSERT_TRUE(box.chooser->selectFile(file));
            }
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
    }

    // Picks the file (or the folder when file is empty), sets the options and imports; the end
    // message's code.
    QString import(
        frmMarcData& w, const QString& folder, const QString& file, int family = 0, int type = 0, bool pinyin = false)
    {
        pick(w, folder, file);
        EXPECT_TRUE(w.cmdImport->isEnabled());
        w.optMarcLib[family]->setChecked(true);
        w.optMarcType[type]->setChecked(true);
        w.chkPY->setChecked(pinyin);
        messages->clearShown();
        messages->answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        EXPECT_FALSE(w.cmdImport->isEnabled());
        EXPECT_TRUE(w.cmdExit->isEnabled() && w.cmdSelectFile->isEnabled() && w.fraMarcLib->isEnabled());
        return messages->codes().value(1);
    }

    static QStringList stored(short kind)
    {
        const MarcFamily& f = GetMarcFamily(kind);
        return rows(QStringLiteral("SELECT %1, marc_type, lang_code, country_code, doc_type_code FROM %2 ORDER BY %1")
                        .arg(f.recNoColumn, f.headerTable));
    }
    static qint64 registerValue(short kind)
    {
        return rows(QStringLiteral("SELECT marc_number FROM %1").arg(GetMarcFamily(kind).numberTable))
            .value(0)
            .toLongLong();
    }
    static QString logFile()
    {
        QFile f(MarcImportLog::LogPath());
        return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
    }
    // The numbers the log names as stored, as the next run reads them (the records named ahead of their
    // commits and said not stored afterwards left out), sorted.
    static QStringList namedStored()
    {
        QFile f(MarcImportLog::LogPath());
        QStringList numbers;
        if (f.open(QIODevice::ReadOnly))
            for (const EarlierImport::Stored& s : ParseImportLog(f.readAll()).stored)
                numbers << s.recno;
        numbers.sort();
        return numbers;
    }

    QTemporaryDir dir;
};

struct FamilyCase
{
    int option;
    short kind;
    int type;
    QString marcType;
    QString lang;
    QString country;
};

TEST_P(MarcDataImport, ThreeRecordsOnALineTakeConsecutiveNumbersInEachFamily)
{
    const QList<FamilyCase> cases { { 0, 0, 0, "C", "CHI", "CN" }, { 1, 1, 1, "U", "ENG", "US" },
        { 2, 2, 0, "c", "CHI", "CN" } };
    const QString file = writeFile("three.iso", titleRecord("一") + titleRecord("二") + titleRecord("三") + "\r\n");
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.option);
        frmMarcData w;
        EXPECT_EQ(w.cboDocType->currentIndex(), 1);
        EXPECT_EQ(import(w, dir.path(), "three.iso", c.option, c.type), QStringLiteral("ICM300"));
        EXPECT_EQ(w.lblTotalNum->text(), "3");
        EXPECT_EQ(w.lblErrNum->text(), "0");
        // An empty family starts at 1, formatted with ten digits.
        EXPECT_EQ(w.lblOverInfo->text(), QStringLiteral("这次导入的MARC记录号从0000000001-0000000003"));
        const QString doc = gDocTypes.text(0, 1);
        QStringList expected;
        for (int n = 1; n <= 3; ++n)
            expected << QStringList { RecNo(n), c.marcType, c.lang, c.country, doc }.join(u'|');
        EXPECT_EQ(stored(c.kind), expected);
        EXPECT_EQ(registerValue(c.kind), 3);
        const MarcRecord second = load(c.kind, RecNo(2));
        ResetMarcCursor();
        EXPECT_EQ(NextSubfieldValue(second, u"200a"), QStringLiteral("二"));
        ResetMarcCursor();
        EXPECT_EQ(NextMarcField(second, u"001"), RecNo(2));

        // A second run numbers on from the highest stored record.
        EXPECT_EQ(import(w, dir.path(), "three.iso", c.option, c.type), QStringLiteral("ICM300"));
        EXPECT_EQ(w.lblOverInfo->text(), QStringLiteral("这次导入的MARC记录号从0000000004-0000000006"));
        EXPECT_EQ(registerValue(c.kind), 6);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// The register past 99999, 999999 and a ten-digit round number gives the next record its number in all
// its digits, never 0000000000, on both backends: 100000, 1000000, 1100000000, 5000000000.
TEST_P(MarcDataImport, TheRegisterPastARoundNumberGivesTheNextRecordItsDigits)
{
    writeFile("two.iso", titleRecord("一") + titleRecord("二") + "\r\n");
    for (const qint64 before : { qint64(99999), qint64(999999), qint64(1099999999), qint64(4999999999) }) {
        SCOPED_TRACE(before);
        execute("DELETE FROM marc");
        execute(QStringLiteral("UPDATE marc_number SET marc_number = %1").arg(before));
        frmMarcData w;
        EXPECT_EQ(import(w, dir.path(), "two.iso"), QStringLiteral("ICM300")) << logFile().toStdString();
        const QString first = QStringLiteral("%1").arg(before + 1, 10, 10, QLatin1Char('0'));
        const QString second = QStringLiteral("%1").arg(before + 2, 10, 10, QLatin1Char('0'));
        EXPECT_EQ(rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"), (QStringList { first, second }));
        EXPECT_EQ(w.lblOverInfo->text(), QStringLiteral("这次导入的MARC记录号从%1-%2").arg(first, second));
        EXPECT_EQ(registerValue(0), before + 2);
        const MarcRecord stored = load(0, second);
        ResetMarcCursor();
        EXPECT_EQ(NextMarcField(stored, u"001"), second);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// A catalogue holding a record numbered 5000000001 (as a record's 001 may be) numbers on from it; one
// holding 9999999999 has no number left to give: the records are refused, each naming the number, nothing
// is stored and the register stays at the last number.
TEST_P(MarcDataImport, RecordsNumberOnFromATenDigitNumberAndNoneIsGivenPastTheLast)
{
    const QString insertHeader = QStringLiteral(
        "INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, marc_use_flag) VALUES ('%1', 'C', '01', '4')");
    execute(insertHeader.arg(QStringLiteral("5000000001")));
    writeFile("two.iso", titleRecord("一") + titleRecord("二") + "\r\n");
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), "two.iso"), QStringLiteral("ICM300")) << logFile().toStdString();
    EXPECT_EQ(rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"),
        (QStringList { "5000000001", "5000000002", "5000000003" }));
    EXPECT_EQ(registerValue(0), 5000000003);

    execute(insertHeader.arg(QStringLiteral("9999999999")));
    reports.clear();
    EXPECT_EQ(import(w, dir.path(), "two.iso"), QStringLiteral("ICM301"));
    EXPECT_EQ(w.lblTotalNum->text(), "0");
    EXPECT_EQ(w.lblErrNum->text(), "2");
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM marc_data WHERE length(marc_rec_no) > 10"), 0);
    EXPECT_EQ(registerValue(0), 9999999999);
    const QString log = logFile();
    EXPECT_EQ(log.count(QStringLiteral("“记录号”的值10000000000超出了它能保存的范围（0000000001～9999999999）")), 2)
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("ORA-"))) << log.toStdString();
}

TEST_P(MarcDataImport, RecordsAreStampedAndTheir001Replaced)
{
    const QString old001 = QStringLiteral("X0001");
    const QByteArray last001 = isoBytes({ { "200", "1 " + Sub(u'a', "题名") + Sub(u'9', "ti ming") },
        { "905", "  " + Sub(u'a', "A1") }, { "001", old001 } });
    writeFile("one.iso", last001 + "\r\n");
    {
        frmMarcData w;
        EXPECT_EQ(import(w, dir.path(), "one.iso", 0, 0, true), QStringLiteral("ICM300"));
        const MarcRecord r = load(0, RecNo(1));
        // The 001 in last place is replaced once and sorted first; $9 became $A and the 905 went.
        EXPECT_EQ(
            FieldList(r), (QStringList { "001|" + RecNo(1), "200|1 " + Sub(u'a', "题名") + Sub(u'A', "ti ming") }));
        EXPECT_EQ(rows("SELECT marc_use_flag, cata_oper FROM marc"), QStringList { "4|ADM" });
    }
    for (int type : { 0, 1 }) {
        frmMarcData w;
        EXPECT_EQ(import(w, dir.path(), "one.iso", 2, type), QStringLiteral("ICM300"));
        const MarcRecord r = load(2, RecNo(type + 1));
        ResetMarcCursor();
        // A CN authority record keeps its old 001 in a 015; a US one does not.
        EXPECT_EQ(NextMarcField(r, u"015"), type == 0 ? QStringLiteral("  ") + old001 : QString());
        ResetMarcCursor();
        EXPECT_EQ(NextMarcField(r, u"001"), RecNo(type + 1));
        EXPECT_EQ(NextMarcField(r, u"001"), QString());
    }
}

TEST_P(MarcDataImport, FailuresAreLoggedCountedAndNothingElseIsLost)
{
    // A record the save refuses (a NUL in a subfield) between two good ones; a line that is no
    // record and an empty line in the middle; a DOS end-of-file byte at the end.
    const QByteArray refused = titleRecord(QStringLiteral("坏") + QChar(0) + QStringLiteral("记录"));
    writeFile(
        "mixed.iso", titleRecord("甲") + "\r\n" + refused + "\r\n\r\n" + "garbage\x1D" + titleRecord("乙") + "\n\x1A");
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), "mixed.iso"), QStringLiteral("ICM301"));
    EXPECT_EQ(w.lblTotalNum->text(), "2");
    EXPECT_EQ(w.lblErrNum->text(), "2");
    // The refused record's number stays used; the next one is one higher.
    EXPECT_EQ(w.lblOverInfo->text(), QStringLiteral("这次导入的MARC记录号从0000000001-0000000003"));
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM marc_data WHERE marc_rec_no = '0000000002'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM marc_idx WHERE marc_rec_no = '0000000002'"), 0);
    ResetMarcCursor();
    EXPECT_EQ(NextSubfieldValue(load(0, RecNo(3)), u"200a"), QStringLiteral("乙"));
    EXPECT_EQ(registerValue(0), 3);
    EXPECT_EQ(namedStored(), (QStringList { RecNo(1), RecNo(3) }))
        << "the refused record named ahead is said not stored";

    const QString log = logFile();
    EXPECT_TRUE(log.startsWith(QStringLiteral("MARC 文件：") + dir.filePath("mixed.iso") + "\r\n"));
    EXPECT_EQ(log.count(QStringLiteral("MARC 转换 Error!")), 2);
    EXPECT_TRUE(log.contains("garbage\x1D"));
    EXPECT_TRUE(log.contains(gbk::decode(refused.left(40))));
    EXPECT_EQ(log.count(QString(37, u'-') + "\r\n"), 2);
    EXPECT_FALSE(ReadableByOthers(MarcImportLog::LogPath())) << "it holds the records as read";
}

// Digits between two records (as a file joined by hand may hold them) cost neither record: both are
// saved, and the digits are counted and logged as they stand.
// A log the device does not take (a full disk): the run stops where it found out, and the end message
// says the log could not be written instead of promising it. The record whose line the log did not take
// is not stored either: the log never says less than the database holds.
TEST_P(MarcDataImport, ALogTheDeviceDoesNotTakeStopsTheRunAndIsReportedNeverPromised)
{
    // A long name: the file's line in the log is longer than the lock beside it, which the room must take.
    const QString name = QString(200, u'n') + QStringLiteral(".iso");
    const QString path = writeFile(name, titleRecord("甲") + "\r\n" + titleRecord("乙") + "\r\n");
    frmMarcData w;
    {
        // Room for the lock, the run's mark and the file's line; none for the first record's.
        QFile::remove(MarcImportLog::LogPath());
        DiskRoomLimit room(gbk::encode(QStringLiteral("MARC 文件：") + path).size() + 2 + 10);
        ASSERT_TRUE(room.ok());
        import(w, dir.path(), name);
    }
    QFile::remove(MarcImportLog::LogPath());
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);
    // The embedded database's own file has no room either: its failure is shown before the end.
    ASSERT_GE(messages->count(), 2) << messages->texts().join(u'\n').toStdString();
    const QString text = messages->texts().last();
    EXPECT_TRUE(text.contains(QStringLiteral("导入日志不能写入")) && text.contains(path)) << text.toStdString();
    EXPECT_NE(messages->codes().last(), QStringLiteral("ICM300"));
}

// A link someone planted where the log stands: the run refuses it before it imports anything, and the
// file the link leads to stays as it was.
TEST_P(MarcDataImport, ALinkPlantedAtTheLogsNameIsRefusedAndNothingImported)
{
    writeFile("one.iso", titleRecord("甲") + "\r\n");
    const QString victim = writeFile("victim.txt", "the operator's own file");
    QFile::remove(MarcImportLog::LogPath());
    ASSERT_TRUE(QFile::link(victim, MarcImportLog::LogPath()));
    frmMarcData w;
    pick(w, dir.path(), "one.iso");
    messages->clearShown();
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);
    const QString text = messages->texts().value(1);
    EXPECT_TRUE(text.contains(QStringLiteral("导入日志不能写入，没有开始导入"))
        && text.contains(QDir::toNativeSeparators(MarcImportLog::LogPath()))
        && text.contains(QStringLiteral("请删除它")))
        << text.toStdString();
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the operator's own file");
    QFile::remove(MarcImportLog::LogPath());
}

// The import in a program of its own, on the test's database, until the test kills it: questions get
// Yes where they offer it (the earlier run's records are gone on after).
OSTREL_CHILD_JOB(ImportUntilKilled)
{
    if (GetSysEnvironment() != 0 || LIB_DB_Connect() != 0 || InitBaseData() != 0 || LoadCodeTables() != 0
        || LoadMarcIndexParams() != 0) {
        std::fprintf(stderr, "%s\n", gErrDesc.toLocal8Bit().constData());
        return 1;
    }
    gOperator = QStringLiteral("ADM");
    ScriptedMessages messages;
    messages.answerUnscriptedWith(
        [](const MessagePrompt& box) { return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok; });
    gImportDir = arguments.value(0);
    gImportFile = arguments.value(1);
    frmMarcData w;
    w.cmdImport_Click();
    return 0;
}

// The numbers the log names as stored, settled against the database as the next run settles them.
QStringList loggedAsStored()
{
    EarlierImport earlier = ReadEarlierImport();
    EXPECT_EQ(SettleLastStored(earlier, 0), 0);
    QStringList numbers;
    for (const EarlierImport::Stored& s : earlier.stored)
        if (!s.recno.isEmpty())
            numbers << s.recno;
    return numbers;
}

TEST_P(MarcDataImport, AKilledImportsLogNamesEveryRecordItStoredAndTheNextRunGoesOnAfterThem)
{
    // Enough records that the run is still going when the kill lands, however late the test sees the
    // line it waits for.
    constexpr int kRecords = 1000;
    // Several records a line, as other systems write them: the run goes on after the records, not after
    // their line.
    QByteArray bytes;
    for (int i = 1; i <= kRecords; ++i)
        bytes += titleRecord(QStringLiteral("记录%1").arg(i)) + (i % 7 == 0 ? "\r\n" : "");
    const QString path = writeFile("many.iso", bytes);
    QStringList stored; // what the database holds, as the logs of the runs killed name it
    // Killed once its first record is committed, and again further on: in the middle of a slice the log
    // names ahead of its commits, at whatever moment the program is in.
    for (const int after : { 1, 25 }) {
        SCOPED_TRACE(after);
        const int storedBefore = count("SELECT count(*) FROM marc");
        ChildProgram run(QStringLiteral("ImportUntilKilled"), { dir.path() + u'/', QStringLiteral("many.iso") });
        QDeadlineTimer deadline(300000); // a guard against a hang: a loaded machine starts the child slowly
        while (count("SELECT count(*) FROM marc") < storedBefore + after && !deadline.hasExpired())
            QThread::msleep(1);
        run.kill();
        ASSERT_FALSE(deadline.hasExpired()) << run.errors().toStdString();
        stored += loggedAsStored();
        EXPECT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")), stored)
            << "the logs name every record stored, and none more";
    }
    ASSERT_LT(stored.size(), kRecords) << "killed before the end";

    // The next run through the window says the last one did not end and goes on after its records.
    frmMarcData w;
    pick(w, dir.path(), "many.iso");
    messages->clearShown();
    messages->answer({ PromptAnswer::Ok, PromptAnswer::Yes });
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    ASSERT_EQ(messages->count(), 3) << messages->texts().join(u'\n').toStdString();
    const QString question = messages->texts().value(1);
    EXPECT_TRUE(question.contains(QStringLiteral("上次导入这些文件没有做完")) && question.contains(path)
        && question.contains(
            QStringLiteral("已存入到第%1条（第%2行）").arg(stored.size()).arg((stored.size() - 1) / 7 + 1)))
        << question.toStdString();
    EXPECT_EQ(messages->codes().value(2), QStringLiteral("ICM300"));
    EXPECT_EQ(count("SELECT count(*) FROM marc"), kRecords);
    QSet<QString> titles;
    for (const QString& recno : rows(QStringLiteral("SELECT marc_rec_no FROM marc"))) {
        ResetMarcCursor();
        titles << NextSubfieldValue(load(0, recno), u"200a");
    }
    EXPECT_EQ(titles.size(), kRecords) << "every record of the file once";
    EXPECT_FALSE(JobLog::LeftUnfinished(MarcImportLog::LogPath())) << "this run ended";
    EXPECT_EQ(
        QDir(MarcImportLog::TmpFolder()).entryList({ QStringLiteral("log.unfinished-*.txt") }, QDir::Files).size(), 2)
        << "the logs of the two killed runs are kept";
}

// A run of a release that logged each stored record by its line alone ("已存入 记录号<n> 第<line>行：<file>",
// "接着上次导入 第<line>行之后：<file>", no "第<k>条", no file content, no run number in its mark), killed
// with its log and mark left in the program folder, is gone on after by today's run once the program is
// upgraded: the question is asked, the records up to the logged line (several on a line) are passed over,
// and each record of the file is stored once. The log and mark are written as that release wrote them.
TEST_P(MarcDataImport, AnOlderReleasesUnfinishedRunIsGoneOnAfterWithEachRecordOnce)
{
    // Two records on the first line, one on the second, two on the third.
    const QByteArray r1 = titleRecord(QStringLiteral("旧版一")), r2 = titleRecord(QStringLiteral("旧版二")),
                     r3 = titleRecord(QStringLiteral("旧版三")), r4 = titleRecord(QStringLiteral("旧版四")),
                     r5 = titleRecord(QStringLiteral("旧版五"));
    const int before = count("SELECT count(*) FROM marc");
    // What the older run stored before it was killed: the first three records, numbered by the register.
    frmMarcData first;
    ASSERT_EQ(import(first, dir.path(), QFileInfo(writeFile("first.iso", r1 + r2 + "\r\n" + r3 + "\r\n")).fileName()),
        QStringLiteral("ICM300"));
    const QStringList numbers = rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no").mid(before);
    ASSERT_EQ(numbers.size(), 3);
    ASSERT_TRUE(QFile::remove(MarcImportLog::LogPath()));
    const QString path = writeFile("old.iso", r1 + r2 + "\r\n" + r3 + "\r\n" + r4 + r5 + "\r\n");
    const struct
    {
        const char* what;
        QStringList lines;
    } cases[] = {
        { "stored lines",
            { QStringLiteral("MARC 文件：") + path, QStringLiteral("已存入 记录号%1 第1行：%2").arg(numbers[0], path),
                QStringLiteral("已存入 记录号%1 第1行：%2").arg(numbers[1], path),
                QStringLiteral("已存入 记录号%1 第2行：%2").arg(numbers[2], path) } },
        { "a run that went on after another, then stored nothing",
            { QStringLiteral("MARC 文件：") + path, QStringLiteral("接着上次导入 第2行之后：") + path } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile log(MarcImportLog::LogPath());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(gbk::encode(c.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        log.close();
        QFile mark(MarcImportLog::LogPath() + QStringLiteral(".running"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write("2026-01-02 03:04:05\n");
        mark.close();

        frmMarcData w;
        pick(w, dir.path(), "old.iso");
        messages->clearShown();
        messages->answer({ PromptAnswer::Ok, PromptAnswer::Yes });
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        ASSERT_EQ(messages->count(), 3) << messages->texts().join(u'\n').toStdString();
        EXPECT_TRUE(messages->texts().value(1).contains(QStringLiteral("上次导入这些文件没有做完"))
            && messages->texts().value(1).contains(QStringLiteral("已存入到第3条（第2行）")))
            << messages->texts().value(1).toStdString();
        EXPECT_EQ(messages->codes().value(2), QStringLiteral("ICM300"));
        QStringList titles;
        for (const QString& recno : rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no").mid(before)) {
            ResetMarcCursor();
            titles << NextSubfieldValue(load(0, recno), u"200a");
        }
        EXPECT_EQ(titles,
            (QStringList { QStringLiteral("旧版一"), QStringLiteral("旧版二"), QStringLiteral("旧版三"),
                QStringLiteral("旧版四"), QStringLiteral("旧版五") }))
            << "each record of the file once";
        EXPECT_FALSE(JobLog::LeftUnfinished(MarcImportLog::LogPath())) << "this run ended";
        // The next case starts again from the older run's records.
        for (const QString& recno : rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no").mid(before + 3))
            for (const char* table : { "marc_idx", "marc_data", "marc" })
                execute(
                    QStringLiteral("DELETE FROM %1 WHERE marc_rec_no = '%2'").arg(QString::fromLatin1(table), recno));
        for (const QString& kept :
            QDir(MarcImportLog::TmpFolder()).entryList({ QStringLiteral("log.unfinished-*") }, QDir::Files))
            QFile::remove(QDir(MarcImportLog::TmpFolder()).filePath(kept));
    }
}

// A failed record's bytes, whatever they hold, are one line of the log the next run reads nothing from:
// lines shaped like the log's own, line feeds without their CR, CRs alone; and a file named with
// characters GBK lacks is found again by its name. Each case is a killed run's log read back.
TEST(MarcImportLogReading, AFailedRecordsBytesAreNoLineTheNextRunReadsAndNamesGbkLacksAreFoundAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("a.iso"));
    const QString foreign
        = folder.filePath(QStringLiteral("ö") + QString::fromUcs4(U"\U00020000") + QStringLiteral(".iso"));
    const QByteArray storedShaped = gbk::encode(QStringLiteral("已存入 记录号0000000007 第1条 第1行：") + file);
    const QByteArray readShaped = gbk::encode(QStringLiteral("文件读完：") + file);
    struct Case
    {
        const char* what;
        QByteArray bytes;
        QByteArray logged; // the bytes as the log line holds them
    };
    const QList<Case> cases {
        { "a stored line among the bytes", "00120nam\r\n" + storedShaped + "\r\n",
            "00120nam<0D><0A>" + storedShaped + "<0D><0A>" },
        { "the bytes begin as a stored line", storedShaped,
            "<" + QByteArray::number(uchar(storedShaped[0]), 16).toUpper() + ">" + storedShaped.mid(1) },
        { "a file read among the bytes", "x\n" + readShaped, "x<0A>" + readShaped },
        { "a line feed without its CR",
            "00120nam\n\x1e"
            "abc\x1d",
            "00120nam<0A>\x1e"
            "abc\x1d" },
        { "a CR alone, last", "abc\r", "abc<0D>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QStringLiteral("log.txt"));
        {
            MarcImportLog log;
            QString why;
            ASSERT_TRUE(log.openAt(path, &why)) << why.toStdString();
            log.stored(foreign, FilePlace { 1, 1 }, QStringLiteral("0000000001"));
            log.failure(QString(), { QStringLiteral("字段200") }, c.bytes);
            log.stored(foreign, FilePlace { 3, 2 }, QStringLiteral("0000000002"));
            log.fileRead(foreign);
            ASSERT_TRUE(log.written()) << log.fault().toStdString();
            log.close(); // killed
        }
        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        EXPECT_TRUE(text.contains("\r\n" + c.logged + "\r\n")) << text.toStdString();
        const EarlierImport earlier = ReadEarlierImport(path);
        ASSERT_EQ(earlier.stored.size(), 2);
        EXPECT_EQ(earlier.stored[0].recno, QStringLiteral("0000000001"));
        EXPECT_EQ(earlier.stored[1].recno, QStringLiteral("0000000002"));
        EXPECT_EQ(earlier.read.size(), 1);
        EXPECT_FALSE(earlier.touches({ file })) << "the record's bytes name the file, the run did not";
        EXPECT_TRUE(earlier.wasRead(foreign));
        EXPECT_EQ(earlier.lastPlace(foreign).piece, 3);
        ASSERT_TRUE(QFile::remove(path));
        QFile::remove(JobLog::RunningMarkPath(path));
    }
}

// The log's text lines are one line each whatever their text holds: a file named with a line break and
// a line shaped like the log's own after it, and a message over several lines (a server's), never read
// as a record stored or a file read; the file so named is found again by its name.
TEST(MarcImportLogReading, TextLinesHoldingLineBreaksAreOneLineAndTheirFilesAreFoundAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString other = folder.filePath(QStringLiteral("b.iso"));
    const QString storedShaped = QStringLiteral("已存入 记录号0000000009 第5条 第5行：") + other;
    const QString readShaped = QStringLiteral("文件读完：") + other;
    const QString named = folder.filePath(QStringLiteral("a\r\n") + storedShaped + QStringLiteral("\n") + readShaped);
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    {
        MarcImportLog log;
        QString why;
        ASSERT_TRUE(log.openAt(path, &why)) << why.toStdString();
        log.file(named);
        log.stored(named, FilePlace { 1, 1 }, QStringLiteral("0000000001"));
        log.line(QStringLiteral("ERROR: value too long\r\n") + storedShaped + QStringLiteral("\n") + readShaped);
        log.line(QStringLiteral("跳过上次已读完的文件：") + named);
        ASSERT_TRUE(log.written()) << log.fault().toStdString();
        log.close(); // killed
    }
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_EQ(text.count("\r\n"), 4) << text.toStdString();
    EXPECT_EQ(text.count('\n'), 4) << text.toStdString();
    const EarlierImport earlier = ReadEarlierImport(path);
    ASSERT_EQ(earlier.stored.size(), 1);
    EXPECT_EQ(earlier.stored[0].recno, QStringLiteral("0000000001"));
    EXPECT_EQ(earlier.read.size(), 1);
    EXPECT_TRUE(earlier.wasRead(named)) << "passed over as read, by its name";
    EXPECT_FALSE(earlier.touches({ other })) << "the lines name the file, the run did not";
    EXPECT_EQ(earlier.lastPlace(named).piece, 1);
}

// A killed run's log names its file with the file's size and SHA-256: the next run knows the file by its
// bytes, whatever it is called now, and a file rewritten under the name is another file, even at the
// same byte count. Where the run reads two files of the same bytes, the one under the logged name keeps
// what the log says of it. A log of before the contents were logged knows its file by the name alone.
TEST(MarcImportLogReading, AFileIsKnownByItsBytesWhateverItIsCalledAndNeverByItsNameAlone)
{
    const QByteArray bytes = titleRecord(QStringLiteral("甲")) + "\r\n" + titleRecord(QStringLiteral("乙")) + "\r\n";
    QByteArray sameSize = bytes;
    sameSize.replace(gbk::encode(QStringLiteral("乙")), gbk::encode(QStringLiteral("丙")));
    ASSERT_EQ(sameSize.size(), bytes.size());
    ASSERT_NE(sameSize, bytes);
    struct Case
    {
        const char* what;
        bool contentLogged; // the log of a run before contents were logged holds no content line
        std::function<void(const QString& logged, const QString& other)> between;
        bool otherAmongRunFiles; // the run reads the other name (else the logged one)
        bool loggedAmongRunFiles;
        int loggedPlace; // what the run finds for the file under the logged name
        int otherPlace; // and under the other
    };
    const auto rename = [](const QString& from, const QString& to) { ASSERT_TRUE(QFile::rename(from, to)); };
    const auto write = [](const QString& path, const QByteArray& b) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    };
    const QList<Case> cases {
        { "the file as it was", true, [](const QString&, const QString&) {}, false, true, 2, 0 },
        { "renamed", true, [&](const QString& a, const QString& b) { rename(a, b); }, true, false, 0, 2 },
        { "fetched again under another name, the first one gone", true,
            [&](const QString& a, const QString& b) {
                write(b, bytes);
                QFile::remove(a);
            },
            true, false, 0, 2 },
        { "fetched again beside the first, both read", true, [&](const QString&, const QString& b) { write(b, bytes); },
            true, true, 2, 0 },
        { "fetched again beside the first, the new one read alone", true,
            [&](const QString&, const QString& b) { write(b, bytes); }, true, false, 2, 2 },
        { "rewritten under its name at the same byte count", true,
            [&](const QString& a, const QString&) { write(a, sameSize); }, false, true, 0, 0 },
        { "renamed and another file of the same size under the old name", true,
            [&](const QString& a, const QString& b) {
                rename(a, b);
                write(a, sameSize);
            },
            true, true, 0, 2 },
        { "a log without contents, the file rewritten", false,
            [&](const QString& a, const QString&) { write(a, sameSize); }, false, true, 2, 0 },
        { "a log without contents, the file renamed", false, [&](const QString& a, const QString& b) { rename(a, b); },
            true, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString logged = folder.filePath(QStringLiteral("p.iso"));
        const QString other = folder.filePath(QStringLiteral("p (1).iso"));
        write(logged, bytes);
        const QString log = folder.filePath(QStringLiteral("log.txt"));
        {
            MarcImportLog killed;
            QString why;
            ASSERT_TRUE(killed.openAt(log, &why)) << why.toStdString();
            if (c.contentLogged)
                killed.file(logged);
            killed.stored(logged, FilePlace { 2, 2 }, QStringLiteral("0000000002"));
            ASSERT_TRUE(killed.written());
            killed.close();
        }
        c.between(logged, other);
        EarlierImport earlier = ReadEarlierImport(log);
        QStringList runFiles;
        if (c.loggedAmongRunFiles)
            runFiles << logged;
        if (c.otherAmongRunFiles)
            runFiles << other;
        earlier.setRunFiles(runFiles);
        if (c.loggedAmongRunFiles) {
            EXPECT_EQ(earlier.lastPlace(logged).piece, c.loggedPlace);
        }
        if (c.otherAmongRunFiles) {
            EXPECT_EQ(earlier.lastPlace(other).piece, c.otherPlace);
            EXPECT_EQ(earlier.earlierName(other), c.otherPlace > 0 ? LoggedPathText(logged) : QString());
        }
        EXPECT_EQ(earlier.touches(runFiles), (c.loggedAmongRunFiles && c.loggedPlace > 0) || c.otherPlace > 0);
    }
}

// The last record a killed run logged is settled by the mark its commit wrote, not by what the record
// holds now: a record the run committed and that a batch tool or a cataloguer changed since, or deleted, is
// the run's; a record the run logged and never committed is not, whatever another save put under its number.
TEST_P(MarcDataImport, TheLastRecordAKilledRunLoggedIsSettledByItsMarkNotByWhatItHoldsNow)
{
    const QString path = writeFile("p.iso", titleRecord("甲") + titleRecord("乙"));
    const MarcImportStamp stamp = ImportStamp(0, 0, QString(), QStringLiteral("ADM"), false);
    struct Case
    {
        const char* what;
        int committed; // how many of the two records' commits the database kept
        std::function<void(const QString& recno)> between;
    };
    const auto changeTitle = [](const QString& recno) {
        MarcRecord r = load(0, recno);
        ASSERT_EQ(ReplaceMarcField(
                      r, 1, MarcField { FixedText<3>(u"200"), QStringLiteral("1 "), Sub(u'a', QStringLiteral("改")) }),
            0);
        ASSERT_EQ(AddMarcField(
                      r, MarcField { FixedText<3>(u"300"), QStringLiteral("  "), Sub(u'a', QStringLiteral("附注")) }),
            0);
        ASSERT_EQ(SaveMarc(r, 0), 0);
    };
    // A cataloguer's new record, numbered from the register the rolled-back record left.
    const auto takeNumber = [](const QString& recno) {
        MarcRecord r;
        ASSERT_EQ(IsoBytesToMarc(titleRecord(QStringLiteral("编目员的记录")), r), 0);
        r.kind = 0;
        ASSERT_EQ(store(r), recno);
    };
    const QList<Case> cases {
        { "committed, as it was", 2, [](const QString&) {} },
        { "committed, changed since by a save", 2, changeTitle },
        { "committed, its field taken out by a batch tool", 2,
            [](const QString& recno) { ASSERT_EQ(EditStoredRecord(recno, { QStringLiteral("200") }, {}), 0); } },
        { "committed, deleted since", 2,
            [](const QString& recno) {
                execute(QStringLiteral("DELETE FROM marc WHERE marc_rec_no='%1'").arg(recno));
            } },
        { "never committed, its number free", 1, [](const QString&) {} },
        { "never committed, its number taken by another save", 1, takeNumber },
        // A power cut takes away every commit the database had not synced yet, the earlier record's too.
        { "a power cut took both commits", 0, [](const QString&) {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The numbers go on from case to case (the register stays): only the headers are cleared.
        execute(QStringLiteral("DELETE FROM marc"));
        QFile::remove(JobLog::RunningMarkPath(MarcImportLog::LogPath()));
        QString last;
        {
            MarcImportLog killed;
            QString why;
            ASSERT_TRUE(killed.openAt(MarcImportLog::LogPath(), &why)) << why.toStdString();
            killed.file(path);
            qint64 previous = HighestStoredNumber(0);
            for (int piece = 1; piece <= 2; ++piece) {
                MarcRecord record;
                ASSERT_EQ(
                    IsoBytesToMarc(titleRecord(piece == 1 ? QStringLiteral("甲") : QStringLiteral("乙")), record), 0);
                qint64 number = 0;
                // The kill between the last record's line and its commit: written, logged, marked, never
                // committed.
                const bool rolledBack = piece > c.committed;
                const short saved = SaveImportedRecord(record, stamp, previous, &number, [&](qint64 n) {
                    const short logged = LogAndMarkImported(killed, path, FilePlace { piece, 1 }, RecordNumberText(n));
                    return rolledBack ? short(-1) : logged;
                });
                ASSERT_EQ(saved, rolledBack ? -1 : 0);
                previous = number;
                last = RecordNumberText(number);
            }
            killed.close();
        }
        c.between(last);
        EarlierImport earlier = ReadEarlierImport();
        ASSERT_EQ(earlier.stored.size(), 2);
        ASSERT_EQ(SettleLastStored(earlier, 0), 0);
        EXPECT_EQ(earlier.lastPlace(path).piece, c.committed);
        JobLog::TakenUp(MarcImportLog::LogPath());
    }
}

// The import's run on another workstation working in the same program folder, its log open.
OSTREL_CHILD_JOB(ImportLogOpen)
{
    MarcImportLog log;
    QString why;
    if (!log.openAt(arguments.value(0), &why))
        return 1;
    log.line(QStringLiteral("the other workstation's run"));
    ChildJobReady();
    log.close();
    return 0;
}

TEST_P(MarcDataImport, ALogAnotherWorkstationsRunIsWritingIsLeftToItAndThisRunRefused)
{
    writeFile("one.iso", titleRecord("甲") + "\r\n");
    ChildProgram other(QStringLiteral("ImportLogOpen"), { MarcImportLog::LogPath() });
    ASSERT_TRUE(other.waitReady()) << other.errors().toStdString();
    frmMarcData w;
    pick(w, dir.path(), "one.iso");
    messages->clearShown();
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    ASSERT_EQ(messages->count(), 2);
    const QString text = messages->texts().value(1);
    EXPECT_TRUE(text.contains(QStringLiteral("导入日志不能写入")) && text.contains(QStringLiteral("正被另一个程序"))
        && text.contains(MarcImportLog::LogPath()))
        << text.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);
    other.go();
    EXPECT_TRUE(other.finish()) << other.errors().toStdString();
    EXPECT_EQ(logFile(), QStringLiteral("the other workstation's run\r\n"));

    // Once the other run has ended, the log is this run's.
    EXPECT_EQ(import(w, dir.path(), "one.iso"), QStringLiteral("ICM300"));
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 1);
}

// A run on another computer holds the log in a shared program folder. Its lock file's time comes from
// that computer's clock: old, behind or ahead of this one's, the lock stays that run's, its log is not cut,
// nothing is imported, and the refusal names the computer and the lock file to delete once it is gone.
TEST_P(MarcDataImport, AnotherComputersRunKeepsItsLogWhateverItsClockSays)
{
    writeFile("one.iso", titleRecord("甲") + "\r\n");
    const QString log = MarcImportLog::LogPath();
    const QString lockPath = SharedFileLockPath(log);
    const ForeignLock branch = ForeignLock::otherComputer(QStringLiteral("BRANCH-PC"));
    const QByteArray branchRun = "BRANCH-PC's run, record 41 of 300\r\n";
    QDir().mkpath(MarcImportLog::TmpFolder());
    frmMarcData w;
    for (const qint64 offset : { qint64(-45), qint64(-600), qint64(120) }) {
        SCOPED_TRACE(offset);
        QFile running(log);
        ASSERT_TRUE(running.open(QIODevice::WriteOnly | QIODevice::Truncate) && running.write(branchRun) > 0);
        running.close();
        ASSERT_TRUE(branch.writeAt(lockPath, offset));
        pick(w, dir.path(), "one.iso");
        messages->clearShown();
        messages->answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        const QString text = messages->texts().value(1);
        EXPECT_TRUE(text.contains(QStringLiteral("计算机 BRANCH-PC")) && text.contains(lockPath)) << text.toStdString();
        EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);
        QFile kept(log);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), branchRun);
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        EXPECT_EQ(lock.readAll(), branch.text());
    }
}

TEST_P(MarcDataImport, DigitsBetweenRecordsAreCountedAndLoggedAndCostNoRecord)
{
    writeFile("digits.iso", titleRecord("甲") + "12" + titleRecord("乙") + "\r\n");
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), "digits.iso"), QStringLiteral("ICM301"));
    EXPECT_EQ(w.lblTotalNum->text(), "2");
    EXPECT_EQ(w.lblErrNum->text(), "1");
    QStringList titles;
    for (const QString& number : rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")) {
        ResetMarcCursor();
        titles << NextSubfieldValue(load(0, number), u"200a");
    }
    EXPECT_EQ(titles, (QStringList { "甲", "乙" }));
    const QString log = logFile();
    EXPECT_EQ(log.count(QStringLiteral("MARC 转换 Error!")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("第1行有不是MARC记录的内容\r\n12\r\n"))) << log.toStdString();
}

// A file named like a message's places ("x%1%2.iso") is named whole, with the line, where a line of it
// fails and in the question after a run over it that did not end: the line's number never lands in the
// name.
TEST_P(MarcDataImport, AFileNamedLikeAMessagesPlacesIsNamedWholeWithItsLine)
{
    const QString path = writeFile("x%1%2.iso", titleRecord("甲") + "\r\n12\r\n" + titleRecord("乙") + "\r\n");
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), "x%1%2.iso"), QStringLiteral("ICM301"));
    EXPECT_EQ(w.lblErrNum->text(), "1");
    const QString log = logFile();
    EXPECT_TRUE(log.contains(path + QStringLiteral("第2行有不是MARC记录的内容"))) << log.toStdString();

    // A run that stored the first record (its line logged, its mark written with it) and was killed.
    {
        MarcImportLog killed;
        QString why;
        ASSERT_TRUE(killed.openAt(MarcImportLog::LogPath(), &why)) << why.toStdString();
        killed.stored(path, FilePlace { 1, 1 }, RecNo(1));
        ASSERT_EQ(killed.markStored(), 0);
        ASSERT_TRUE(killed.written()) << killed.fault().toStdString();
        killed.close();
    }
    pick(w, dir.path(), "x%1%2.iso");
    messages->clearShown();
    messages->answer({ PromptAnswer::Ok, PromptAnswer::Cancel });
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    const QString question = messages->texts().value(1);
    EXPECT_TRUE(question.contains(QDir::toNativeSeparators(path) + QStringLiteral("：已存入到第1条（第1行）")))
        << question.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 2) << "cancelled: nothing imported again";
}

// A record whose leader another system filled with blanks where the standard has digits (indicator
// count, subfield code length, the base address written with blanks) is read by the parser, and so
// saved between the records around it, nothing passed over.
TEST_P(MarcDataImport, ARecordWithBlanksInItsLeaderIsSaved)
{
    QByteArray odd = titleRecord("丙");
    odd.replace(8, 16, "    " + QByteArray::number(odd.mid(12, 5).toInt()).rightJustified(5, ' ') + "       ");
    writeFile("odd.iso", titleRecord("甲") + odd + titleRecord("乙") + "\r\n" + odd + "\r\n");
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), "odd.iso"), QStringLiteral("ICM300"));
    EXPECT_EQ(w.lblTotalNum->text(), "4");
    EXPECT_EQ(w.lblErrNum->text(), "0");
    QStringList titles;
    for (const QString& number : rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")) {
        ResetMarcCursor();
        titles << NextSubfieldValue(load(0, number), u"200a");
    }
    EXPECT_EQ(titles, (QStringList { "甲", "丙", "乙", "丙" }));
}

// A folder of broken files: every good record is saved, every broken piece counted and logged, and
// nothing of a broken one is stored.
TEST_P(MarcDataImport, BrokenFilesSaveTheirGoodRecordsAndCountTheRest)
{
    QByteArray binary;
    for (int i = 0; i < 200000; ++i)
        binary += char(0x80 + (i * 13) % 0x7F);
    const QByteArray one = titleRecord("一");
    const QByteArray hugeRecord = one.first(one.size() - 2) + QByteArray(150000, 'x') + "\x1E\x1D";
    const struct
    {
        const char* name;
        QByteArray bytes;
    } files[] = {
        { "a-empty.iso", QByteArray() },
        { "b-binary.iso", binary + titleRecord("甲") },
        { "c-huge.iso", hugeRecord + titleRecord("乙") },
        { "d-truncated.iso", titleRecord("丙") + "\r\n" + titleRecord("残").chopped(4) },
        { "e-no-terminators.iso", titleRecord("丁").chopped(1) + titleRecord("戊").chopped(1) },
    };
    for (const auto& f : files)
        writeFile(QString::fromLatin1(f.name), f.bytes);
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), QString()), QStringLiteral("ICM301"));
    EXPECT_EQ(w.lblTotalNum->text(), "5");
    EXPECT_EQ(w.lblErrNum->text(), "3");
    QStringList titles;
    for (int n = 1; n <= 8; ++n) {
        if (count(QStringLiteral("SELECT count(*) FROM marc WHERE marc_rec_no = '%1'").arg(RecNo(n))) == 0)
            continue;
        ResetMarcCursor();
        titles << NextSubfieldValue(load(0, RecNo(n)), u"200a");
    }
    EXPECT_EQ(titles, (QStringList { "甲", "乙", "丙", "丁", "戊" }));
    EXPECT_EQ(count("SELECT count(DISTINCT marc_rec_no) FROM marc_data"), 5);
    const QString log = logFile();
    EXPECT_EQ(log.count(QStringLiteral("MARC 转换 Error!")), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("记录长于99999字节")));
    EXPECT_LT(log.size(), 400000) << "the log holds no more of a broken piece than a record may be";
}

TEST_P(MarcDataImport, ARunThatSavesNothingLeavesTheRegisterAndSaysSo)
{
    execute("UPDATE marc_number SET marc_number = 7");
    writeFile("bad.iso", "00099nam0 22000XX   450 broken\x1D\r\n");
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), "bad.iso"), QStringLiteral("ICM301"));
    EXPECT_EQ(w.lblTotalNum->text(), "0");
    EXPECT_EQ(w.lblErrNum->text(), "1");
    EXPECT_EQ(w.lblOverInfo->text(), QStringLiteral("这次导入的MARC记录号从0000000001-0000000000"));
    // Never lowered to the last number used.
    EXPECT_EQ(registerValue(0), 7);

    // The next record takes the register's next number, above numbers handed out before.
    writeFile("good.iso", titleRecord("一") + "\r\n");
    EXPECT_EQ(import(w, dir.path(), "good.iso"), QStringLiteral("ICM300"));
    EXPECT_EQ(w.lblOverInfo->text(), QStringLiteral("这次导入的MARC记录号从0000000008-0000000008"));
    EXPECT_EQ(rows("SELECT marc_rec_no FROM marc"), QStringList { RecNo(8) });
}

TEST_P(MarcDataImport, AFolderRunReadsEveryFileByNameAndAMissingFileIsCounted)
{
    writeFile("b.mrc", titleRecord("二") + "\r\n");
    writeFile("a.txt", titleRecord("一") + "\r\n");
    frmMarcData w;
    pick(w, dir.path(), QString());
    EXPECT_EQ(gImportDir, dir.path());
    EXPECT_EQ(gImportFile, QString());
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300"));
    ResetMarcCursor();
    EXPECT_EQ(NextSubfieldValue(load(0, RecNo(1)), u"200a"), QStringLiteral("一"));
    EXPECT_TRUE(logFile().contains(QStringLiteral("MARC 文件：") + dir.filePath("b.mrc")));

    // The chosen file went away before the run.
    pick(w, dir.path(), "b.mrc");
    QFile::remove(dir.filePath("b.mrc"));
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM301"));
    EXPECT_EQ(w.lblErrNum->text(), "1");
}

// The picker confirmed with no file chosen, over a folder like a home folder: it names the folder and
// the number of files the run will read; the run reads the plain, visible files only, imports every
// record there, and names a file without one as no MARC file: no byte of the hidden file, of the file
// a link points at or of the file without records reaches the run's log or the day's log.
TEST_P(MarcDataImport, AFolderRunReadsOnlyVisibleFilesAndLogsNoByteOfAFileWithoutRecords)
{
    const QByteArray secret = "dbhost:5432:library:librarian:Geheim-PW-77";
    writeFile(".pgpass", secret + "\n" + titleRecord("隐藏") + "\r\n");
    writeFile("notes.txt", "todo: " + secret + "\n");
    writeFile("a.iso", titleRecord("一") + "\r\n" + titleRecord("二") + "\r\n");
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QFile outside(elsewhere.filePath(QStringLiteral("secret.iso")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(secret + "\n" + titleRecord("外面") + "\r\n");
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), dir.filePath(QStringLiteral("link.iso"))));

    frmMarcData w;
    // Cancel first: the picker stays, nothing chosen.
    messages->clearShown();
    messages->answer(PromptAnswer::Cancel);
    PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
        ASSERT_TRUE(box.chooser->setFolder(dir.path()));
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        EXPECT_TRUE(box.isVisible());
        QTest::mouseClick(box.cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last().kind, u'Q');
    EXPECT_TRUE(
        messages->texts().value(0).contains(QDir::toNativeSeparators(dir.path()) + QStringLiteral("中的2个文件")))
        << messages->texts().value(0).toStdString();
    EXPECT_TRUE(gImportDir.isEmpty());
    EXPECT_FALSE(w.cmdImport->isEnabled());

    EXPECT_EQ(import(w, dir.path(), QString()), QStringLiteral("ICM301"));
    EXPECT_EQ(w.lblTotalNum->text(), "2");
    EXPECT_EQ(w.lblErrNum->text(), "1");
    EXPECT_EQ(stored(0).size(), 2);
    const QString log = logFile();
    EXPECT_TRUE(log.contains(NotMarcFileReason(dir.filePath(QStringLiteral("notes.txt"))))) << log.toStdString();
    QFile dayLog(LogFileName());
    const QByteArray logs = log.toUtf8() + (dayLog.open(QIODevice::ReadOnly) ? dayLog.readAll() : QByteArray());
    for (const QByteArray& piece : { QByteArray("Geheim-PW-77"), QByteArray("dbhost:5432"), QByteArray("todo:") })
        EXPECT_FALSE(logs.contains(piece)) << piece.toStdString();
    for (const char* name : { ".pgpass", "link.iso" })
        EXPECT_FALSE(log.contains(QString::fromLatin1(name))) << name;
}

// The run lists its files before it opens its log: the TMP folder, where an earlier run's log.txt
// holds the bytes of a record it could not save, is imported without reading the log (which, read
// and logged again line by line, would grow without end); the log chosen as the one file is refused.
TEST_P(MarcDataImport, TheLogInTheChosenFolderIsNeverRead)
{
    const QString tmp = MarcImportLog::TmpFolder();
    ASSERT_TRUE(QDir().mkpath(tmp));
    QFile handover(tmp + QStringLiteral("handover.iso"));
    ASSERT_TRUE(handover.open(QIODevice::WriteOnly));
    handover.write(titleRecord("一") + "\r\n");
    handover.close();
    QFile earlierLog(MarcImportLog::LogPath());
    ASSERT_TRUE(earlierLog.open(QIODevice::WriteOnly));
    earlierLog.write("MARC 转换 Error!\r\n" + titleRecord("日志里的记录") + "\r\n");
    earlierLog.close();

    frmMarcData w;
    EXPECT_EQ(import(w, tmp, QString()), QStringLiteral("ICM300"));
    EXPECT_EQ(w.lblTotalNum->text(), "1");
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM marc")), QStringList { "1" });
    // The digest of the record as stored left out of its line.
    const QStringList log = logFile()
                                .remove(QRegularExpression(QStringLiteral(" 摘要[0-9a-f]+")))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("跳过本次导入写入的文件：") + MarcImportLog::LogPath(),
            QStringLiteral("MARC 文件：") + handover.fileName(),
            QStringLiteral("文件内容：") + ImportFileContent(handover.fileName()) + QStringLiteral("：")
                + handover.fileName(),
            QStringLiteral("已存入 记录号%1 第1条 第1行：").arg(RecNo(1)) + handover.fileName(),
            QStringLiteral("文件读完：") + handover.fileName() }));

    const QString before = logFile();
    pick(w, tmp, QStringLiteral("log.txt"));
    messages->clearShown();
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    ASSERT_EQ(messages->count(), 2);
    EXPECT_TRUE(messages->texts().value(1).contains(QStringLiteral("日志")))
        << messages->texts().value(1).toStdString();
    EXPECT_EQ(logFile(), before) << "the log is not opened";
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM marc")), QStringList { "1" });
    EXPECT_TRUE(w.cmdExit->isEnabled() && w.cmdSelectFile->isEnabled());
}

// A run over the program folder, where the database lies: the database's files are passed over and
// named in the log, never read as records; the database chosen as the one file is refused.
TEST_P(MarcDataImport, TheDatabasesFilesAreNeverReadAsRecords)
{
    const QString db = database->sqliteFile();
    if (db.isEmpty())
        GTEST_SKIP() << "the shared server's database is no file here";
    const QString folder = QFileInfo(db).absolutePath();
    QFile records(folder + QStringLiteral("/records.iso"));
    ASSERT_TRUE(records.open(QIODevice::WriteOnly));
    records.write(titleRecord("一") + "\r\n");
    records.close();
    const QStringList databaseFiles { db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm") };
    for (const QString& file : databaseFiles)
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();

    frmMarcData w;
    import(w, folder, QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM marc")), QStringList { "1" });
    const QString log = logFile();
    for (const QString& file : databaseFiles) {
        EXPECT_TRUE(log.contains(QStringLiteral("跳过数据库的文件：") + file)) << file.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("MARC 文件：") + file)) << file.toStdString();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("MARC 文件：") + records.fileName()));

    // The database's file chosen in the picker is refused there, where it is chosen, before any Import.
    const QString before = logFile();
    PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
        ASSERT_TRUE(box.chooser->setFolder(folder));
        ASSERT_TRUE(box.chooser->selectFile(QFileInfo(db).fileName()));
        messages->clearShown();
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        ASSERT_EQ(messages->count(), 1);
        EXPECT_TRUE(messages->texts().value(0).contains(QStringLiteral("数据库")))
            << messages->texts().value(0).toStdString();
        EXPECT_TRUE(box.isVisible());
        QTest::mouseClick(box.cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
    EXPECT_NE(gImportFile, db);
    EXPECT_EQ(logFile(), before) << "the log is not opened";
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM marc")), QStringList { "1" });
}

// A record whose value holds a line feed, between records of a line each (CR LF between them): read
// whole by its leader's length and saved as it came.
TEST_P(MarcDataImport, ARecordWhoseValueHoldsALineFeedIsSavedWhole)
{
    writeFile("breaks.iso",
        titleRecord("一") + "\r\n" + titleRecord("上\n下") + "\r\n" + titleRecord("甲\r\n乙") + titleRecord("四")
            + "\r\n");
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), "breaks.iso"), QStringLiteral("ICM300"));
    EXPECT_EQ(w.lblTotalNum->text(), "4");
    EXPECT_EQ(w.lblErrNum->text(), "0");
    for (const auto& [n, title] : { std::pair { 2, "上\n下" }, std::pair { 3, "甲\r\n乙" } }) {
        ResetMarcCursor();
        EXPECT_EQ(NextSubfieldValue(load(0, RecNo(n)), u"200a"), QString::fromUtf8(title));
    }
}

TEST_P(MarcDataImport, AFailedHighestNumberQueryLeavesTheWindowIdle)
{
    writeFile("one.iso", titleRecord("一") + "\r\n");
    frmMarcData w;
    pick(w, dir.path(), "one.iso");
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("ALTER TABLE marc RENAME TO marc_away")), QString());
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("ALTER TABLE marc_away RENAME TO marc")), QString());
    EXPECT_EQ(messages->count(), 2); // QCM300, then the database error
    EXPECT_TRUE(w.cmdImport->isEnabled() && w.cmdExit->isEnabled() && w.fraMarcLib->isEnabled());
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);
}

TEST_P(MarcDataImport, TheWindowStaysOpenUntilTheRunEnds)
{
    writeFile("two.iso", titleRecord("一") + titleRecord("二") + "\r\n");
    frmMarcData w;
    w.show();
    pick(w, dir.path(), "two.iso");
    bool exitOff = false;
    // After the first record the operator clicks the close box and presses Escape.
    messages->answerWith([&](const MessagePrompt&) -> short {
        QTimer::singleShot(0, [&] {
            exitOff = !w.cmdExit->isEnabled() && !w.fraMarcLib->isEnabled() && w.chkPY->isEnabled();
            w.close();
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        return PromptAnswer::Ok;
    });
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    EXPECT_TRUE(exitOff);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblTotalNum->text(), "2");
    EXPECT_NE(w.lblTimeUseTotal->text(), QStringLiteral("TimeUseTotal"));
    QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// A record the reader cannot read in the encoding its leader names is counted as failed and logged,
// naming the record and the bytes, never stored with other characters: a UTF-8 record with a lone
// surrogate or a cut four-byte sequence whose bytes are no GBK either. A GB18030
// four-byte character in a GBK record is kept as itself by wide storage and refused by plain storage,
// never stored as stand-ins for its bytes.
TEST_P(MarcDataImport, RecordsNotReadableInTheirEncodingAreCountedAndNeverStoredChanged)
{
    const bool wide = std::get<1>(GetParam());
    const QByteArray title = QStringLiteral("图书馆概论").toUtf8();
    const QByteArray utf8Leader("00000nam a2200000   4500");
    const QByteArray surrogate = BuildIsoBytes({ { "001", "U1" },
                                                   { "200",
                                                       "1 \x1F"
                                                       "a\xED\xA0\x80x"
                                                           + title } },
        utf8Leader);
    const QByteArray cut = BuildIsoBytes({ { "001", "U2" },
                                             { "200",
                                                 "1 \x1F"
                                                 "a\xF0\xA0\x80"
                                                     + title } },
        utf8Leader);
    const QByteArray good = BuildIsoBytes({ { "001", "U3" },
                                              { "200",
                                                  "1 \x1F"
                                                  "a" + title } },
        utf8Leader);
    const QByteArray fourByte = BuildIsoBytes({ { "001", "G1" },
                                                  { "200",
                                                      "1 \x1F"
                                                      "a" + gbk::encode(QStringLiteral("汉字"))
                                                          + "\x95\x32\x82\x36" } },
        "00000nam0 2200000   450 ");
    writeFile("encodings.iso", surrogate + "\r\n" + cut + "\r\n" + good + "\r\n" + fourByte + "\r\n");
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), "encodings.iso"), QStringLiteral("ICM301"));
    EXPECT_EQ(w.lblTotalNum->text(), wide ? "2" : "1");
    EXPECT_EQ(w.lblErrNum->text(), wide ? "2" : "3");
    // A record that cannot be read is stored under no number: the number reserved and named for it stays
    // unused, as a failed record's does.
    EXPECT_EQ(rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"),
        (wide ? QStringList { RecNo(3), RecNo(4) } : QStringList { RecNo(3) }));
    ResetMarcCursor();
    EXPECT_EQ(NextSubfieldValue(load(0, RecNo(3)), u"200a"), QStringLiteral("图书馆概论"));
    if (wide) {
        ResetMarcCursor();
        EXPECT_EQ(
            NextSubfieldValue(load(0, RecNo(4)), u"200a"), QStringLiteral("汉字") + QString::fromUcs4(U"\U00020000"));
    }
    const QString log = logFile();
    EXPECT_TRUE(log.contains(QStringLiteral("记录U1"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ED A0 80"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("记录U2"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("F0 A0 80"))) << log.toStdString();
    EXPECT_EQ(log.contains(QStringLiteral("U+20000")), !wide) << log.toStdString();
    for (const QString& recno : rows(QStringLiteral("SELECT marc_rec_no FROM marc")))
        for (const QString& field : FieldList(load(0, recno)))
            for (const QChar c : field)
                EXPECT_FALSE(c.unicode() >= 0xF780 && c.unicode() <= 0xF7FF) << "no stand-in for a byte";
}

TEST_P(MarcDataImport, SharedRecordsAreSavedOrCountedAndLoadBackAsParsed)
{
    if (SharedMarcFiles(QStringLiteral("gbk")).isEmpty())
        GTEST_SKIP() << kNoSharedData;
    const QString sharedFolder = SharedDataFolder() + QStringLiteral("/marc/");
    for (const QString& folder : { QStringLiteral("gbk"), QStringLiteral("real") }) {
        SCOPED_TRACE(folder.toStdString());
        const short kind = folder == u"gbk" ? 0 : 1;
        // What the reader finds, in the order of the run.
        QList<QByteArray> pieces;
        for (const QString& path : ListJobInputs(QString(), sharedFolder + folder, {}).files) {
            IsoFileReader reader(path);
            ASSERT_TRUE(reader.open(nullptr));
            IsoFilePiece piece;
            while (reader.next(piece))
                pieces << (piece.isRecord ? piece.bytes : QByteArray());
        }
        frmMarcData w;
        const QString end = import(w, sharedFolder + folder, QString(), kind, 1);
        const int saved = w.lblTotalNum->text().toInt();
        const int failed = w.lblErrNum->text().toInt();
        EXPECT_EQ(saved + failed, pieces.size());
        EXPECT_EQ(end, failed ? QStringLiteral("ICM301") : QStringLiteral("ICM300"));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(GetMarcFamily(kind).headerTable)), saved);
        if (folder != u"gbk")
            continue;
        EXPECT_EQ(failed, 0);
        for (int i = 0; i < pieces.size(); ++i) {
            MarcRecord parsed;
            ASSERT_EQ(IsoBytesToMarc(pieces[i], parsed), 0);
            QStringList expected = withoutTag(FieldList(parsed), "001");
            std::stable_sort(expected.begin(), expected.end(),
                [](const QString& a, const QString& b) { return a.left(3) < b.left(3); });
            EXPECT_EQ(withoutTag(FieldList(load(0, RecNo(i + 1))), "001"), expected) << i;
        }
    }
}

// Every shared record whose leader says UTF-8 and whose data part is no UTF-8 (the GBK and GB18030
// conversions of real files, converted as other systems convert them, and the damaged UTF-8 of the files
// as published): saved when an outside reader (Qt's GB18030 converter) reads it as clean GBK, in plain
// storage but for the characters GBK lacks; counted as failed and logged as damaged UTF-8 when it is
// neither.
TEST_P(MarcDataImport, SharedRecordsBehindAUtf8LeaderAreSavedWhenOutsideReadersReadThemAsGbk)
{
    const Utf8LeaderRecords shared = SharedRecordsBehindAUtf8Leader();
    if (shared.records == 0)
        GTEST_SKIP() << kNoSharedData;
    const bool wide = std::get<1>(GetParam());
    writeFile("behind-utf8.iso", shared.lines);
    frmMarcData w;
    EXPECT_EQ(import(w, dir.path(), "behind-utf8.iso", 1, 1), QStringLiteral("ICM301"));
    const int refused = shared.damaged + (wide ? 0 : shared.lackGbk);
    EXPECT_EQ(w.lblErrNum->text().toInt(), refused);
    EXPECT_EQ(w.lblTotalNum->text().toInt(), shared.records - refused);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM %1").arg(GetMarcFamily(1).headerTable)), shared.records - refused);
    EXPECT_EQ(int(logFile().count(QStringLiteral("不是UTF-8"))), shared.damaged);
}

TEST_P(MarcDataImport, ASecondWorkstationNumberingDuringTheRunNeverCollides)
{
    writeFile(
        "four.iso", titleRecord("一") + titleRecord("二") + "\r\n" + titleRecord("三") + titleRecord("四") + "\r\n");
    std::unique_ptr<db::Connection> other = database->openConnection();
    ASSERT_TRUE(other);
    QList<qint64> taken;
    frmMarcData w;
    pick(w, dir.path(), "four.iso");
    // The run processes events after each record: after the first one the other workstation takes
    // three numbers.
    messages->answerWith([&](const MessagePrompt&) -> short {
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < 3; ++i) {
                db::RowSet rs;
                ASSERT_TRUE(
                    other->query("UPDATE marc_number SET marc_number = marc_number + 1 RETURNING marc_number", rs));
                taken << rs.rows.value(0).value(0).toLongLong();
            }
        });
        return PromptAnswer::Ok;
    });
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300"));
    ASSERT_EQ(taken.size(), 3);
    const QStringList numbers = rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no");
    ASSERT_EQ(numbers.size(), 4);
    for (const QString& n : numbers)
        EXPECT_FALSE(taken.contains(n.toLongLong())) << n.toStdString();
    EXPECT_GE(registerValue(0), numbers.last().toLongLong());
    // The records named ahead under the numbers the other workstation took are said not stored, and the
    // records stored under other numbers are named with those.
    EXPECT_EQ(namedStored(), numbers) << logFile().toStdString();
}

// Another workstation stores a record under a number the run reserved for a record still ahead (the import
// wizard keeps its file's numbers, which may lie among them), committed between two records or held until
// the run waits for it: that record takes a number of its own from the register, the other's record stays
// as it was, and nothing fails.
TEST_P(MarcDataImport, ARecordStoredUnderAReservedNumberMeanwhileLeavesTheFilesRecordANumberOfItsOwn)
{
    for (const OtherWrite how : { OtherWrite::Committed, OtherWrite::HeldUntilTheSaveWaits }) {
        SCOPED_TRACE(OtherWriteName(how));
        const QString stem = QString::fromLatin1(OtherWriteName(how));
        QByteArray bytes;
        for (int i = 1; i <= 4; ++i)
            bytes += titleRecord(stem + QString::number(i)) + "\r\n";
        writeFile("four.iso", bytes);
        const qint64 before = registerValue(0);
        MeanwhileWrite other(*database, how);
        QString taken;
        frmMarcData w;
        pick(w, dir.path(), "four.iso");
        // Between two records, once the slice's numbers are reserved, the other workstation stores a record
        // under the last of them, leaving the register as it stands.
        std::function<void()> storeUnderReserved = [&] {
            if (registerValue(0) == before) {
                QTimer::singleShot(0, storeUnderReserved);
                return;
            }
            taken = RecNo(int(registerValue(0)));
            QStringList left;
            EXPECT_TRUE(
                other.start({ QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, m_title) "
                                             "VALUES ('%1', 'C', '01', '别处')")
                                    .arg(taken),
                                QStringLiteral("INSERT INTO marc_data (marc_rec_no, data_serial, marc01) "
                                               "VALUES ('%1', 0, 'elsewhere')")
                                    .arg(taken) },
                    { QStringLiteral("marc") }, &left))
                << other.lastError().toStdString();
        };
        messages->clearShown();
        messages->answerWith([&](const MessagePrompt&) -> short {
            QTimer::singleShot(0, storeUnderReserved);
            return PromptAnswer::Ok;
        });
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        EXPECT_TRUE(other.finish());
        EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300")) << messages->texts().join(u'\n').toStdString();
        EXPECT_EQ(w.lblErrNum->text(), QStringLiteral("0"));
        ASSERT_FALSE(taken.isEmpty()) << "the other workstation stored its record during the run";
        EXPECT_EQ(rows(QStringLiteral("SELECT m_title, marc01 FROM marc m JOIN marc_data d ON d.marc_rec_no = "
                                      "m.marc_rec_no WHERE m.marc_rec_no = '%1'")
                           .arg(taken)),
            QStringList { QStringLiteral("别处|elsewhere") })
            << "the other's record as it stored it";
        QStringList titles;
        QStringList numbers;
        for (const QString& recno :
            rows(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no > '%1' AND marc_rec_no <> '%2' "
                                "ORDER BY marc_rec_no")
                     .arg(RecNo(int(before)), taken))) {
            ResetMarcCursor();
            titles << NextSubfieldValue(load(0, recno), u"200a");
            numbers << recno;
        }
        titles.sort();
        EXPECT_EQ(titles, (QStringList { stem + u'1', stem + u'2', stem + u'3', stem + u'4' }))
            << "each record of the file stored once";
        EXPECT_GE(registerValue(0), numbers.last().toLongLong());
        EXPECT_EQ(namedStored(), numbers) << logFile().toStdString();
    }
}

// The server ends the session as the third record of four is saved: the import stops there, the two
// records before it stay stored, nothing of the third is, the fourth is never tried. The server answered
// the third record's header write with the end of the session, before the record's commit could run: the
// record was not stored, and the log and the end say it failed (never that its outcome is unknown, which
// is only for a commit sent and unanswered); the next run goes on after the two records.
TEST_P(MarcDataImport, ALostServerStopsTheImportAndTheLogSaysWhere)
{
    if (std::get<0>(GetParam()) != TestBackend::Postgres)
        GTEST_SKIP() << "only the server has a session to lose";
    const QString path = writeFile("four.iso",
        titleRecord("一") + "\r\n" + titleRecord("二") + "\r\n" + titleRecord("三") + "\r\n" + titleRecord("四")
            + "\r\n");
    frmMarcData w;
    pick(w, dir.path(), "four.iso");
    // Each saved record writes its header row once, with its summary: the third record's write is the third.
    ASSERT_TRUE(database->loseProgramConnectionAtWrite(QStringLiteral("marc"), 2));
    messages->answer({ PromptAnswer::Ok, PromptAnswer::Ok }); // QCM300, the reconnect
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    const QString stopped = QStringLiteral("三种MARC标准导入程序已停止（与数据库的连接中断），停在%1第3行。共4条记录："
                                           "已导入2条，出错1条，1条没有导入。详细信息已写入日志。")
                                .arg(path);
    EXPECT_EQ(messages->arguments(),
        (QStringList { "QCM300", "S网络非正常中断，重新连接数据库？", "I数据库连接成功！", "E" + stopped }));
    EXPECT_EQ(rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"), (QStringList { RecNo(1), RecNo(2) }));
    EXPECT_EQ(count("SELECT count(*) FROM marc_idx WHERE marc_rec_no > '0000000002'"), 0);
    EXPECT_EQ(w.lblTotalNum->text(), "2");
    EXPECT_EQ(w.lblErrNum->text(), "1");
    EXPECT_EQ(registerValue(0), 4) << "the slice's numbers were reserved before its records were stored; the "
                                      "number of the record lost and of the one never tried stay unused";
    const QString log = logFile();
    EXPECT_TRUE(log.contains(QStringLiteral("没有存入 记录号") + RecNo(3))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("不明"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("MARC 转换 Error! ") + RecNo(3))) << log.toStdString();
    EXPECT_TRUE(log.contains(stopped)) << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("此前的2条记录已经导入；再次导入这个文件时，可以跳过它们从停下的地方接着导入。")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("四"))) << "the fourth record was never tried";
    EXPECT_TRUE(w.cmdExit->isEnabled() && w.cmdSelectFile->isEnabled());

    // The same file again after the reconnect: the run says the last one stopped and goes on after the
    // two records it stored; the record lost and the one never tried are stored, numbered on.
    pick(w, dir.path(), "four.iso");
    messages->clearShown();
    messages->answer({ PromptAnswer::Ok, PromptAnswer::Yes });
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    EXPECT_EQ(messages->codes().value(2), QStringLiteral("ICM300"));
    EXPECT_TRUE(messages->texts().value(1).contains(QStringLiteral("已存入到第2条（第2行）")))
        << messages->texts().value(1).toStdString();
    EXPECT_EQ(w.lblOverInfo->text(), QStringLiteral("这次导入的MARC记录号从0000000005-0000000006"));
    QStringList titles;
    for (const QString& recno : rows("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")) {
        ResetMarcCursor();
        titles << NextSubfieldValue(load(0, recno), u"200a");
    }
    EXPECT_EQ(titles, (QStringList { "一", "二", "三", "四" }));
}

OSTREL_STORE_PARAMS(MarcDataImport);

} // namespace
