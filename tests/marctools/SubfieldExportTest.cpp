// The two subfield export tools: the list of subfields to export, the save box, and their files
// compared with the golden outputs in tests/data over tests/data/marc/subfields.iso.
#include "MarcToolsFixture.h"

#include "core/CodeTables.h"
#include "core/SysEnvironment.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marctools/SubfieldExport.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcFieldOutput.h"
#include "marctools/frmMarcFileFieldOutput.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/PathChooser.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/SysParams.h"
#include "platform/files/WholeFiles.h"
#include "support/CallsPowerCut.h"
#include "support/ChildJobs.h"
#include "support/DialogPlayer.h"
#include "support/DiskRoom.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestDataFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

#include <filesystem>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(SubfieldSpecs, TheListIsReadByPosition)
{
    const QList<QPair<QString, QStringList>> cases {
        { "200a,200f,215d", { "200a", "200f", "215d" } },
        { "200a;200f", { "200a", "200f" } },
        { "200a,200f,", { "200a", "200f" } },
        { "200a, 200f", { "200a", " 200" } },
        { "200a", { "200a" } },
        { "", {} },
        { "2", {} },
        { "200a,20", { "200a", "20" } },
    };
    for (const auto& [text, specs] : cases)
        EXPECT_EQ(ReadFieldSpecs(text), specs) << text.toStdString();
    EXPECT_EQ(SubfieldHeaderLine("MARC记录号", ReadFieldSpecs("200a,200f,215d")),
        QStringLiteral("MARC记录号|MARC200A|MARC200F|MARC215D"));
    EXPECT_EQ(SubfieldHeaderLine("1", ReadFieldSpecs("200a,200f")), QStringLiteral("1|MARC200A|MARC200F"));
}

TEST(SubfieldSpecs, ValuesKeepTheirLineAndColumns)
{
    const MarcRecord r = Parsed(BuildIso(
        { { "001", "0000000001" }, { "200", "1 " + Sub(u'a', "A|B\r\nC") }, { "200", "1 " + Sub(u'a', "second") } }));
    EXPECT_EQ(SubfieldRecordLine("7", r, { "200a", "001a", "215d", "200", " 20", "20" }),
        QStringLiteral("7|A B  C|0000000001||aA B  C||"));
}

class SubfieldExport : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        source = TestDataFolder() + QStringLiteral("/marc/subfields.iso");
    }
    static QByteArray golden(const char* name)
    {
        return readFile(TestDataFolder() + QStringLiteral("/marc/") + name);
    }
    // Every record of the source that parses, stored as a CN bibliographic record of doc type 01.
    void storeSource()
    {
        IsoFileReader reader(source);
        ASSERT_TRUE(reader.open(nullptr));
        IsoFilePiece piece;
        while (reader.next(piece)) {
            MarcRecord r;
            if (!piece.isRecord || IsoBytesToMarc(piece.bytes, r) < 0)
                continue;
            r.kind = 0;
            r.marc_type = QStringLiteral("C");
            r.doc_type = gDocTypes.text(0, 0);
            r.lang = gLanguages.text(0, 0);
            store(r);
        }
    }
    void pickSource(frmMarcFileFieldOutput& w)
    {
        PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
            ASSERT_TRUE(box.chooser->setFolder(QFileInfo(source).absolutePath()));
            ASSERT_TRUE(box.chooser->selectFile(QFileInfo(source).fileName()));
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(w.cmdOpen, Qt::LeftButton);
    }

    QTemporaryDir dir;
    QString source;
};

// Lines are gathered before they are written: the file holds every line in order, whether the lines
// fill the gathering many times over or one line alone is larger than it; a text line's breaks become
// blanks, a record's bytes are written as stored (a line break in a value is the record's, which a
// reader takes by its length); a file that takes nothing fails at the first line.
TEST(SubfieldExportFileLines, EveryLineReachesTheFileInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    SubfieldExportFile file;
    ASSERT_TRUE(file.open(path, nullptr));
    QByteArray expected;
    const QByteArray huge(SubfieldExportFile::kBufferBytes + 7, 'h');
    for (int i = 0; i < 20000; ++i) {
        const QByteArray line = i == 9000 ? huge : QByteArray::number(i) + "\r\xC4\xE3\n" + QByteArray(i % 50, 'x');
        ASSERT_TRUE(file.writeBytesLine(line));
        expected += line + "\r\n";
    }
    ASSERT_TRUE(file.writeLine(QStringLiteral("末\r行\n")));
    expected += QByteArray("\xC4\xA9 \xD0\xD0 \r\n");
    QString why;
    ASSERT_TRUE(file.close(&why)) << why.toStdString();
    EXPECT_EQ(readFile(path), expected);

    if (!QFile::exists(QStringLiteral("/dev/full")))
        return;
    SubfieldExportFile full;
    ASSERT_TRUE(full.open(QStringLiteral("/dev/full"), nullptr));
    EXPECT_FALSE(full.writeBytesLine("first", &why));
    EXPECT_TRUE(why.contains(QStringLiteral("/dev/full")));
}

TEST_P(SubfieldExport, TheDatabaseToolWritesTheGoldenFile)
{
    storeSource();
    frmMarcFieldOutput w;
    w.show();
    EXPECT_EQ(w.cboDocType->currentIndex(), 1);
    w.cboDocType->setCurrentIndex(w.cboDocType->count() - 1); // 全部
    w.cboLangCode->setCurrentIndex(w.cboLangCode->count() - 1);
    QApplication::setActiveWindow(&w);
    w.txtBeginMarcNo->setFocus();
    QTest::keyClicks(w.txtBeginMarcNo, "1");
    w.txtEndMarcNo->setFocus();
    EXPECT_EQ(w.txtBeginMarcNo->text(), QStringLiteral("0000000001"));
    QTest::keyClicks(w.txtEndMarcNo, "99");
    w.txtField->setFocus();
    EXPECT_EQ(w.txtEndMarcNo->text(), QStringLiteral("0000000099"));
    QTest::keyClicks(w.txtField, "200a,200f,215d,005");

    ScriptedFileDialogs dialogs;
    const QString out = dir.filePath("db.txt");
    dialogs.answerSave(out).answerSave(QString());
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(readFile(out), golden("subfields-db.txt"));
    EXPECT_EQ(w.lblTotal->text(), "4");
    EXPECT_EQ(w.lblCount->text(), "0");
    EXPECT_TRUE(w.cmdOK->isEnabled());
    EXPECT_EQ(messages->codes(), QStringList { "QCM002" }); // no completion message

    const FileDialogRequest& box = dialogs.requests().first();
    EXPECT_EQ(box.title, QStringLiteral("MARC子字段导出"));
    EXPECT_EQ(box.folder, gPaths.value(5));
    EXPECT_EQ(box.filters, QStringList { QStringLiteral("文本文件 (*.txt)") });
    EXPECT_EQ(box.defaultSuffix, QStringLiteral("txt"));
    EXPECT_EQ(box.fileName, QString());

    // The second run offers the first run's file; cancelled, nothing is written.
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(dialogs.requests().last().fileName, out);
    EXPECT_EQ(readFile(out), golden("subfields-db.txt"));
    EXPECT_TRUE(w.cmdOK->isEnabled());
}

// The database tool's export in a program of its own (program folder, TMP folder, the file to write, the
// moment to stop at), driven through its window: at the moment named ("written": the first lines on the
// disk; "synced": every line on the disk, not yet in place; "renamed": in place, before the end), it says
// so and waits for the test to kill it; "-" runs it to its end.
OSTREL_CHILD_JOB(ExportSubfieldsTillKilled)
{
    qputenv("OSTREL_HOME", arguments.value(0).toUtf8());
    if (GetSysEnvironment() != 0 || LIB_DB_Connect() != 0 || InitBaseData() != 0 || LoadCodeTables() != 0) {
        std::fprintf(stderr, "%s\n", gErrDesc.toLocal8Bit().constData());
        return 1;
    }
    gPaths[int(PathIndex::Tmp)] = arguments.value(1);
    const QString out = arguments.value(2);
    const QString moment = arguments.value(3);
    ScriptedMessages messages;
    messages.answerUnscriptedWith(
        [](const MessagePrompt& box) { return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok; });
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(out);
    WatchWholeFileSteps([&](const WholeFileStep& step) {
        const bool ours = step.path.startsWith(out + u'.');
        if (!ours || moment == QLatin1String("-")
            || (moment == QLatin1String("written") && step.kind != WholeFileStep::Write)
            || (moment == QLatin1String("synced") && step.kind != WholeFileStep::Sync)
            || (moment == QLatin1String("renamed") && step.kind != WholeFileStep::Rename))
            return;
        ChildJobSays(QStringLiteral("at ") + moment);
        for (;;)
            QThread::msleep(1000);
    });
    frmMarcFieldOutput w;
    w.show();
    w.cboDocType->setCurrentIndex(w.cboDocType->count() - 1);
    w.cboLangCode->setCurrentIndex(w.cboLangCode->count() - 1);
    QApplication::setActiveWindow(&w);
    w.txtBeginMarcNo->setFocus();
    QTest::keyClicks(w.txtBeginMarcNo, "1");
    w.txtEndMarcNo->setFocus();
    QTest::keyClicks(w.txtEndMarcNo, "99");
    w.txtField->setFocus();
    QTest::keyClicks(w.txtField, "200a,200f,215d,005");
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    return 0;
}

// An export killed while it writes over an earlier export of the same name, at each moment of its file:
// the file of that name is the earlier export, byte for byte, until the new one is whole and synced and
// takes its place at once; never a file cut short at a line's end that reads as a finished export. The
// run after the kill writes the export whole. The export used to empty the file when it began.
TEST_P(SubfieldExport, AnExportKilledOverAnEarlierOneLeavesTheEarlierFileWholeOrTheNewOneWhole)
{
    storeSource();
    const QString out = dir.filePath(QStringLiteral("db.txt"));
    QByteArray earlier;
    for (int i = 0; i < 3000; ++i)
        earlier += "MARC记录号|MARC200A|" + QByteArray::number(i) + "\r\n";
    const struct
    {
        const char* moment;
        bool newInPlace;
    } moments[] = { { "written", false }, { "synced", false }, { "renamed", true } };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.moment);
        QFile before(out);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly | QIODevice::Truncate) && before.write(earlier) == earlier.size());
        before.close();
        ChildProgram job(QStringLiteral("ExportSubfieldsTillKilled"),
            { database->folder().path(), gPaths.value(int(PathIndex::Tmp)), out, QString::fromLatin1(m.moment) });
        ASSERT_TRUE(job.waitForLine(QStringLiteral("at ") + QString::fromLatin1(m.moment), 300000))
            << job.errors().toStdString();
        job.kill();
        EXPECT_EQ(readFile(out), m.newInPlace ? golden("subfields-db.txt") : earlier);
        // The unfinished file this kill left, and none of an earlier kill: each run takes its target's away.
        // Once the new file is in place, what may be left is the earlier file's second name, kept until the
        // new name is on the disk.
        const QStringList left = QDir(dir.path()).entryList({ QStringLiteral("db.txt.unfinished-*") }, QDir::Files);
        if (m.newInPlace) {
            EXPECT_LE(left.size(), 1);
            for (const QString& name : left)
                EXPECT_EQ(readFile(dir.filePath(name)), earlier) << "only the earlier file's second name";
        } else {
            EXPECT_EQ(left.size(), 1);
        }
    }

    // Run again to its end (in this program, through the window): the export whole.
    frmMarcFieldOutput w;
    w.show();
    w.cboDocType->setCurrentIndex(w.cboDocType->count() - 1);
    w.cboLangCode->setCurrentIndex(w.cboLangCode->count() - 1);
    w.txtBeginMarcNo->setText(QStringLiteral("0000000001"));
    w.txtEndMarcNo->setText(QStringLiteral("0000000099"));
    w.txtField->setText(QStringLiteral("200a,200f,215d,005"));
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(out);
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(readFile(out), golden("subfields-db.txt"));
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("db.txt.unfinished-*") }, QDir::Files).isEmpty());
}

// The export over an earlier one through a power cut, judged by the system calls the program made
// (CallsPowerCut): at each sync point, under both rules of when a new name lasts, its file is the earlier
// export or the new one, each whole, and once the export has ended the new one lasts whatever the cut
// loses. The export reports nothing the disk might not keep.
TEST_P(SubfieldExport, APowerCutLeavesTheEarlierExportOrTheNewOneWholeAndTheNewOneOnceItEnded)
{
    if (std::get<0>(GetParam()) != TestBackend::Sqlite)
        GTEST_SKIP() << "a power cut is the embedded database's";
    QString why;
    if (!CallsPowerCut::Available(&why))
        GTEST_SKIP() << why.toStdString();
    storeSource();
    const QString home = QDir::cleanPath(database->folder().path());
    QDir().mkpath(home + QStringLiteral("/exports"));
    const QString out = home + QStringLiteral("/exports/db.txt");
    QByteArray earlier;
    for (int i = 0; i < 3000; ++i)
        earlier += "MARC记录号|MARC200A|" + QByteArray::number(i) + "\r\n";
    {
        QFile before(out);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly) && before.write(earlier) == earlier.size());
    }
    LIB_DB_Close();
    CallsPowerCut cut({ home });
    {
        ChildProgram job(QStringLiteral("ExportSubfieldsTillKilled"),
            { home, gPaths.value(int(PathIndex::Tmp)), out, QStringLiteral("-") }, cut.launcher());
        EXPECT_TRUE(job.finish(300000)) << job.errors().toStdString();
    }
    ASSERT_EQ(LIB_DB_Connect(), 0);
    ASSERT_TRUE(cut.read(&why)) << why.toStdString();
    const int last = cut.syncPoints();
    const QByteArray whole = golden("subfields-db.txt");
    const int states = cut.forEachState([&](const CallsPowerCut::State& state, const QStringList& folders) {
        SCOPED_TRACE(state.describe().toStdString());
        const QByteArray found = readFile(folders[0] + QStringLiteral("/exports/db.txt"));
        if (state.point == last)
            EXPECT_EQ(found, whole) << "the export ended: its file lasts";
        else
            EXPECT_TRUE(found == earlier || found == whole) << found.size() << " bytes";
        return !HasFailure();
    });
    EXPECT_GT(states, 2);
}

// A write that fails (the disk full) keeps the earlier export as it was, and counts every record of the
// run given before lost: none of them is in the file (the record whose line failed is the caller's).
TEST(SubfieldExportFileLines, AFailedWriteKeepsTheEarlierFileWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.txt"));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::WriteOnly) && before.write("earlier\r\n") == 9);
    before.close();
    SubfieldExportFile file;
    ASSERT_TRUE(file.open(path, nullptr));
    QString why;
    ASSERT_TRUE(file.writeLine(QStringLiteral("head"), &why)) << why.toStdString();
    int given = 0;
    bool failed = false;
    {
        DiskRoomLimit room(4096);
        ASSERT_TRUE(room.ok());
        while (given < 100000 && !failed) {
            failed = !file.writeBytesLine(QByteArray(100, 'x'), &why);
            if (!failed) {
                file.endRecord();
                ++given;
            }
        }
        EXPECT_FALSE(file.close(&why));
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(why.contains(path)) << why.toStdString();
    EXPECT_EQ(file.lostRecords(), given);
    EXPECT_EQ(readFile(path), QByteArray("earlier\r\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("out.txt") })
        << "nothing of the run is left beside";
}

TEST_P(SubfieldExport, TheDatabaseToolEndsFailuresWithAMessage)
{
    frmMarcFieldOutput w;
    ScriptedFileDialogs dialogs;
    // No spec: a message, no save box.
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages->count(), 2);
    EXPECT_TRUE(w.cmdOK->isEnabled());

    // Empty number boxes match no record: a file with its header only.
    w.txtField->setText("200a");
    dialogs.answerSave(dir.filePath("none.txt"));
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(readFile(dir.filePath("none.txt")), QByteArray("MARC\xBC\xC7\xC2\xBC\xBA\xC5|MARC200A\r\n"));

    // An output file that cannot be opened (a folder).
    dialogs.answerSave(dir.path());
    messages->clearShown();
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages->count(), 2);
    EXPECT_TRUE(w.cmdOK->isEnabled());
}

TEST_P(SubfieldExport, TheFileToolWritesEveryRecordAndCountsTheSkippedOnes)
{
    frmMarcFileFieldOutput w;
    w.show();
    EXPECT_FALSE(w.cmdExport->isEnabled());
    pickSource(w);
    EXPECT_EQ(w.lblFileName->text(), source);
    ASSERT_TRUE(w.cmdExport->isEnabled());
    QTest::keyClicks(w.txtField, "200a,200f,215d,005");

    ScriptedFileDialogs dialogs;
    const QString out = dir.filePath("file.txt");
    dialogs.answerSave(out).answerSave(out);
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    EXPECT_EQ(readFile(out), golden("subfields-file.txt"));
    EXPECT_EQ(w.lblTotal->text(), "4");
    EXPECT_EQ(messages->codes().size(), 2); // QCM002, then the skipped record
    EXPECT_TRUE(messages->texts().last().contains(QStringLiteral("1条记录")));
    EXPECT_EQ(dialogs.requests().first().title, QStringLiteral("MARC文件字段导出"));
    // Select stays off; Export runs again on the same file.
    EXPECT_FALSE(w.cmdOpen->isEnabled());
    EXPECT_TRUE(w.cmdExport->isEnabled() && w.cmdExit->isEnabled());
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    EXPECT_EQ(dialogs.requests().last().fileName, out);
    EXPECT_EQ(readFile(out), golden("subfields-file.txt"));
}

// A record whose leader another system filled with blanks where the standard has digits is read by
// the parser, and so exported with the records around it.
TEST_P(SubfieldExport, TheFileToolExportsARecordWithBlanksInItsLeader)
{
    const auto titled = [](const QString& title) {
        return gbk::encode(BuildIso({ { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', title) } }));
    };
    QByteArray odd = titled(QStringLiteral("丙"));
    odd.replace(8, 16, "    " + QByteArray::number(odd.mid(12, 5).toInt()).rightJustified(5, ' ') + "       ");
    source = dir.filePath("odd.iso");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(titled(QStringLiteral("甲")) + odd + titled(QStringLiteral("乙")) + "\r\n");
    file.close();

    frmMarcFileFieldOutput w;
    w.show();
    pickSource(w);
    ASSERT_TRUE(w.cmdExport->isEnabled());
    QTest::keyClicks(w.txtField, "200a");
    ScriptedFileDialogs dialogs;
    const QString out = dir.filePath("file.txt");
    dialogs.answerSave(out);
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    EXPECT_EQ(w.lblTotal->text(), "3");
    EXPECT_EQ(messages->codes().size(), 1) << "nothing skipped: " << messages->texts().join(u'|').toStdString();
    const QStringList lines = gbk::decode(readFile(out)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.mid(1), (QStringList { "1|甲", "2|丙", "3|乙" })) << "after the header line";
}

TEST_P(SubfieldExport, TheFileToolRefusesAFolderWithAMessage)
{
    frmMarcFileFieldOutput w;
    PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
        ASSERT_TRUE(box.chooser->setFolder(dir.path()));
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(w.cmdOpen, Qt::LeftButton);
    ASSERT_TRUE(w.cmdExport->isEnabled());
    w.txtField->setText("200a");
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(dir.filePath("out.txt"));
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    EXPECT_EQ(messages->count(), 2);
    EXPECT_TRUE(messages->texts().last().contains(dir.path()));
    EXPECT_TRUE(w.cmdExport->isEnabled() && w.cmdExit->isEnabled());
}

// The source chosen again as the output, by any name that reaches it: refused before anything is
// opened, the source left whole; another file is written as usual.
TEST_P(SubfieldExport, TheFileToolRefusesItsSourceAsTheOutput)
{
    const QByteArray content = readFile(source);
    source = dir.filePath("src.iso");
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/marc/subfields.iso"), source));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(source, dir.filePath("link.iso")));
    std::error_code error;
    std::filesystem::create_hard_link(
        QFile::encodeName(source).toStdString(), QFile::encodeName(dir.filePath("hard.iso")).toStdString(), error);
    ASSERT_FALSE(error) << error.message();
    frmMarcFileFieldOutput w;
    pickSource(w);
    w.txtField->setText("200a");
    for (const QString& output :
        { source, dir.filePath("sub/../src.iso"), dir.filePath("link.iso"), dir.filePath("hard.iso") }) {
        SCOPED_TRACE(output.toStdString());
        ScriptedFileDialogs dialogs;
        dialogs.answerSave(output);
        messages->clearShown();
        messages->answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdExport, Qt::LeftButton);
        ASSERT_EQ(messages->count(), 2);
        EXPECT_TRUE(messages->texts().last().contains(QStringLiteral("就是要读取的MARC文件")))
            << messages->texts().last().toStdString();
        EXPECT_EQ(readFile(source), content);
        EXPECT_TRUE(w.cmdExport->isEnabled() && w.cmdExit->isEnabled());
    }
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(dir.filePath("out.txt"));
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    EXPECT_TRUE(readFile(dir.filePath("out.txt")).startsWith("1|MARC200A\r\n"));
    EXPECT_EQ(readFile(source), content);
}

// The database's files are neither tool's output nor the file tool's source, by any path that names
// them: refused with a message that says why, the database left whole.
TEST_P(SubfieldExport, TheDatabasesFilesAreNeitherToolsOutputNorSource)
{
    const QString db = database->sqliteFile();
    if (db.isEmpty())
        GTEST_SKIP() << "the shared server's database is no file here";
    storeSource();
    const QStringList outputs { db, QFileInfo(db).absolutePath() + QStringLiteral("/./") + QFileInfo(db).fileName(),
        db + QStringLiteral("-wal"), db + QStringLiteral("-shm") };
    const auto expectRefused = [&](const QString& words) {
        ASSERT_EQ(messages->count(), 2);
        EXPECT_TRUE(messages->texts().last().contains(words)) << messages->texts().last().toStdString();
        EXPECT_TRUE(messages->texts().last().contains(QStringLiteral("数据库")))
            << messages->texts().last().toStdString();
        for (const QString& file : { db, db + QStringLiteral("-wal") })
            EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM marc")), QStringList { "4" });
    };
    frmMarcFieldOutput tool;
    tool.txtField->setText("200a");
    frmMarcFileFieldOutput fileTool;
    pickSource(fileTool);
    fileTool.txtField->setText("200a");
    for (const QString& output : outputs) {
        SCOPED_TRACE(output.toStdString());
        for (QPushButton* run : { tool.cmdOK, fileTool.cmdExport }) {
            ScriptedFileDialogs dialogs;
            dialogs.answerSave(output);
            messages->clearShown();
            messages->answer(PromptAnswer::Ok);
            QTest::mouseClick(run, Qt::LeftButton);
            expectRefused(QStringLiteral("导出文件不能打开"));
        }
    }

    // The database picked as the file tool's source: refused in the picker, where it is chosen, and the
    // tool has no file to export from.
    frmMarcFileFieldOutput reader;
    PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
        ASSERT_TRUE(box.chooser->setFolder(QFileInfo(db).absolutePath()));
        ASSERT_TRUE(box.chooser->selectFile(QFileInfo(db).fileName()));
        messages->clearShown();
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        ASSERT_EQ(messages->count(), 1);
        EXPECT_TRUE(messages->texts().last().contains(QStringLiteral("数据库")))
            << messages->texts().last().toStdString();
        EXPECT_TRUE(box.isVisible());
        QTest::mouseClick(box.cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(reader.cmdOpen, Qt::LeftButton);
    EXPECT_NE(gImportFile, db);
    EXPECT_NE(reader.lblFileName->text(), db);
    EXPECT_FALSE(QFile::exists(dir.filePath("out.txt")));
}

OSTREL_STORE_PARAMS(SubfieldExport);

} // namespace
