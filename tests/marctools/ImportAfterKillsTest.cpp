// The three-family import gone on after runs that were killed, in the sequences a library meets: killed
// twice, another import between, a file alone after a folder, a name GBK cannot write, a number taken
// meanwhile, a file written anew; each ends with every record of the files stored once. The runs are
// the real window in a program of its own, killed as kill -9 kills it.
#include "ImportLogCuts.h"
#include "MarcToolsFixture.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/IndexParams.h"
#include "marc/Iso2709.h"
#include "marc/RecordNumbers.h"
#include "marc/RecordSaving.h"
#include "marctools/MarcDataImport.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "marctools/frmRebuiltMarc.h"
#include "platform/files/JobLogs.h"
#include "platform/files/SharedFileLock.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/PathChooser.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"
#include "support/CommitAnswerRelay.h"
#include "support/DialogPlayer.h"
#include "support/LogStepCuts.h"
#include "support/ScriptedMessages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <map>

namespace {

QByteArray titleRecord(const QString& title, const QList<TestField>& more = {})
{
    QList<TestField> fields { { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', title) } };
    fields += more;
    return gbk::encode(BuildIso(fields));
}

// A file of records titled "<stem>1" ... "<stem>n", one a line, each with the fields more.
QByteArray titledFile(const QString& stem, int n, const QList<TestField>& more = {})
{
    QByteArray bytes;
    for (int i = 1; i <= n; ++i)
        bytes += titleRecord(stem + QString::number(i), more) + "\r\n";
    return bytes;
}

QStringList titles(const QString& stem, int n)
{
    QStringList t;
    for (int i = 1; i <= n; ++i)
        t << stem + QString::number(i);
    return t;
}

// The import through its window in a program of its own (program folder, TMP folder, then the folder
// and the file as the picker gives them), until the test kills it: Yes where a question offers it, or No
// when "No" is given fifth.
OSTREL_CHILD_JOB(ImportTillKilled)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, arguments.value(4) == QStringLiteral("No") ? PromptAnswer::No : PromptAnswer::Yes);
    frmMarcData w; // its loading clears the file chosen before
    // "-" for none.
    gImportDir = arguments.value(2) == u'-' ? QString() : arguments.value(2);
    gImportFile = arguments.value(3) == u'-' ? QString() : arguments.value(3);
    w.cmdImport_Click();
    return 0;
}

class ImportAfterKills : public MarcToolsTest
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
        QDir().mkpath(MarcImportLog::TmpFolder());
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return f.fileName();
    }

    // The import of a folder (file empty) or a file in a program of its own, killed once the database
    // holds `more` records more than before (counted there: the log names a slice of records ahead of their
    // commits, so the kill leaves records the log names committed and others not); answer is what it
    // answers the question about an earlier run.
    void killImportAfter(
        const QString& folder, const QString& file, int more, const QString& answer = QStringLiteral("Yes"))
    {
        const int before = count("SELECT count(*) FROM marc");
        ChildProgram run(QStringLiteral("ImportTillKilled"),
            { database->folder().path(), MarcImportLog::TmpFolder(), folder.isEmpty() ? QStringLiteral("-") : folder,
                file.isEmpty() ? QStringLiteral("-") : file, answer });
        QDeadlineTimer deadline(300000); // a guard against a hang: a loaded machine starts the child slowly
        while (count("SELECT count(*) FROM marc") < before + more && !deadline.hasExpired())
            QThread::msleep(1);
        run.kill();
        ASSERT_FALSE(deadline.hasExpired()) << run.errors().toStdString();
    }

    // Imports the folder (file empty) or the file through the window, Yes to the question about an
    // earlier run; the boxes' texts.
    QStringList importAnsweringYes(const QString& folder, const QString& file)
    {
        frmMarcData w;
        if (file.isEmpty())
            messages->answer(PromptAnswer::Ok); // to read the whole folder
        PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
            ASSERT_TRUE(box.chooser->setFolder(folder));
            if (!file.isEmpty()) {
                ASSERT_TRUE(box.chooser->selectFile(QFileInfo(file).fileName()));
            }
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
        messages->clearShown();
        messages->answerUnscriptedWith([](const MessagePrompt& box) {
            return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok;
        });
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        return messages->texts();
    }

    // The titles of the catalogue's records (those that begin with stem, when given), sorted.
    static QStringList storedTitles(const QString& stem = QString())
    {
        QStringList t;
        for (const QString& recno : rows(QStringLiteral("SELECT marc_rec_no FROM marc"))) {
            ResetMarcCursor();
            const QString title = NextSubfieldValue(load(0, recno), u"200a");
            if (title.startsWith(stem))
                t << title;
        }
        t.sort();
        return t;
    }

    // The numbers of the catalogue's records, ten digits each, sorted.
    static QStringList catalogueNumbers()
    {
        QStringList numbers;
        for (const QString& n : rows(QStringLiteral("SELECT marc_rec_no FROM marc")))
            numbers << n.rightJustified(10, u'0');
        numbers.sort();
        return numbers;
    }

    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // The logs in TMP, for a failure's message.
    static std::string logs()
    {
        QString all;
        const QDir tmp(MarcImportLog::TmpFolder());
        for (const QString& name : tmp.entryList(QDir::Files)) {
            all += QStringLiteral("== ") + name + u'\n';
            QFile f(tmp.filePath(name));
            if (name.endsWith(QLatin1String(".txt")) && f.open(QIODevice::ReadOnly))
                for (const QString& line : gbk::decode(f.readAll()).split(QStringLiteral("\r\n")))
                    if (!line.contains(QChar(0x1E)))
                        all += line + u'\n';
        }
        return all.toStdString();
    }

    static bool asksAboutEarlierRun(const QStringList& texts)
    {
        return texts.join(u'\n').contains(QStringLiteral("上次导入这些文件没有做完"));
    }

    // The import of input (a file, or a folder ending in "/") under the power-cut model, run to its end with
    // the database then holding records records, and every state a cut leaves checked (defined below).
    void checkPowerCuts(const QString& input, int records);

    QTemporaryDir dir;
};

// Killed twice in a folder run, then another import, then each file alone: no record twice, none left out,
// a name GBK cannot write (the log writes "<U+00E7>") found again, and no question once all is taken over.
TEST_P(ImportAfterKills, KilledTwiceAnotherImportBetweenThenEachFileAloneStoreEveryRecordOnce)
{
    constexpr int kFirst = 12;
    constexpr int kSecond = 150;
    const QString first = writeFile(QStringLiteral("in/a.iso"), titledFile(QStringLiteral("甲"), kFirst));
    const QString second = writeFile(QStringLiteral("in/bFrançais.iso"), titledFile(QStringLiteral("乙"), kSecond));
    const QString other = writeFile(QStringLiteral("other/z.iso"), titledFile(QStringLiteral("丙"), 3));
    const QString folder = dir.filePath(QStringLiteral("in")) + u'/';

    killImportAfter(folder, QString(), kFirst + 3); // the first file read whole, the second begun
    if (HasFatalFailure())
        return;
    killImportAfter(folder, QString(), 10); // gone on after it, killed again
    if (HasFatalFailure())
        return;
    ASSERT_LT(count("SELECT count(*) FROM marc"), kFirst + kSecond) << "killed before the end";

    // Another import between: it asks nothing about files it does not read, and leaves their runs' logs.
    const QStringList between = importAnsweringYes(dir.filePath(QStringLiteral("other")), other);
    EXPECT_FALSE(asksAboutEarlierRun(between)) << between.join(u'\n').toStdString();

    // The first file alone: read whole by the first run, nothing of it stored again.
    const QStringList alone = importAnsweringYes(dir.filePath(QStringLiteral("in")), first);
    ASSERT_TRUE(asksAboutEarlierRun(alone)) << alone.join(u'\n').toStdString() << logs();
    EXPECT_TRUE(alone.join(u'\n').contains(QStringLiteral("a.iso：已读完"))) << alone.join(u'\n').toStdString();

    // The second alone: the killed runs' records passed over, the rest stored.
    const QStringList rest = importAnsweringYes(dir.filePath(QStringLiteral("in")), second);
    ASSERT_TRUE(asksAboutEarlierRun(rest)) << rest.join(u'\n').toStdString();
    EXPECT_TRUE(rest.join(u'\n').contains(QStringLiteral("bFrançais.iso：已存入到第")))
        << rest.join(u'\n').toStdString();
    EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300"));

    EXPECT_EQ(storedTitles(),
        sorted(titles(QStringLiteral("甲"), kFirst) + titles(QStringLiteral("乙"), kSecond)
            + titles(QStringLiteral("丙"), 3)))
        << "every record of the files once";
    EXPECT_TRUE(JobLog::Unfinished(MarcImportLog::TmpFolder(), MarcImportLog::LogNames()).isEmpty())
        << "every killed run's log taken over";
}

// A number the killed run logged, but never committed, taken meanwhile by a save elsewhere: the next run
// tells that record from the file's and stores the file's record.
TEST_P(ImportAfterKills, ANumberTakenMeanwhileIsNotTakenForTheFilesRecord)
{
    constexpr int kRecords = 150;
    const QString path = writeFile(QStringLiteral("p.iso"), titledFile(QStringLiteral("丁"), kRecords));
    killImportAfter(QString(), path, 8);
    if (HasFatalFailure())
        return;
    // The kill came between a record's log line and its commit, and a cataloguer's save took the number
    // that record was given. When the kill itself fell elsewhere, the log is made to read as a run's
    // killed there: the next record's line, under the number the save took.
    const EarlierImport earlier = ReadEarlierImport();
    ASSERT_FALSE(earlier.stored.isEmpty());
    const EarlierImport::Stored last = earlier.stored.last();
    const bool lastCommitted
        = count(QStringLiteral("SELECT count(*) FROM marc WHERE marc_rec_no='%1'").arg(last.recno)) == 1;
    MarcRecord cataloguer = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    const QString taken = store(cataloguer);
    if (lastCommitted) {
        const int next = last.place.piece + 1;
        MarcRecord filesRecord;
        ASSERT_EQ(IsoBytesToMarc(titleRecord(QStringLiteral("丁%1").arg(next)), filesRecord), 0);
        ASSERT_EQ(StampImportedRecord(
                      filesRecord, ImportStamp(0, 0, QString(), QStringLiteral("ADM"), false), taken.toLongLong()),
            0);
        QFile log(MarcImportLog::LogPath());
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write(gbk::encodeWithNumbers(QStringLiteral("已存入 记录号%1 第%2条 第%2行 摘要%3：%4")
                                             .arg(taken)
                                             .arg(next)
                                             .arg(StoredRecordDigest(filesRecord), path))
            + "\r\n");
        log.close();
    }

    const QStringList texts = importAnsweringYes(dir.path(), path);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    QStringList expected = titles(QStringLiteral("丁"), kRecords);
    ResetMarcCursor();
    expected << NextSubfieldValue(load(0, taken), u"200a");
    EXPECT_EQ(storedTitles(), sorted(expected)) << "the file's records once, the cataloguer's record kept";
}

// A killed run's kept log, once a later run has gone on after it, names as stored only the records its run
// committed, though cataloguers' saves took meanwhile the numbers it named ahead of their commits: undoing
// the import by that log would delete none of their records.
TEST_P(ImportAfterKills, AKeptLogNamesAsStoredOnlyWhatItsRunCommittedOnceGoneOnAfter)
{
    constexpr int kRecords = 150;
    const QString path = writeFile(QStringLiteral("k.iso"), titledFile(QStringLiteral("癸"), kRecords));
    killImportAfter(QString(), path, 8);
    if (HasFatalFailure())
        return;
    const QStringList committed = catalogueNumbers();
    const MarcRecord cataloguer = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    store(cataloguer);
    store(cataloguer);

    const QStringList texts = importAnsweringYes(dir.path(), path);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_EQ(storedTitles(QStringLiteral("癸")), sorted(titles(QStringLiteral("癸"), kRecords))) << logs();
    const QDir tmp(MarcImportLog::TmpFolder());
    const QStringList kept = tmp.entryList({ QStringLiteral("log.unfinished-*.txt") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << logs();
    QFile log(tmp.filePath(kept.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // What it says of the records, the lines saying a later run took its file over left out.
    QByteArray said;
    for (const QByteArray& line : log.readAll().split('\n'))
        if (!line.startsWith(gbk::encode(QStringLiteral("已由后来的导入接手"))))
            said += line + '\n';
    QStringList named;
    for (const EarlierImport::Stored& s : ParseImportLog(said).stored)
        if (!s.recno.isEmpty())
            named << s.recno;
    named.sort();
    EXPECT_EQ(named, committed) << logs();
}

// A killed run whose mark was deleted from the database before the next run (a cleanup of job_run_mark):
// its log still names records, and the next run never reads it as a run that stored nothing. The records
// whose numbers hold nothing were not stored; of the others the operator is told that nothing tells
// whose they are, and Yes passes over them: every record of the file stored once.
TEST_P(ImportAfterKills, ALogWhoseRunsMarkIsGoneIsAskedAboutNeverTakenAsNothingStored)
{
    constexpr int kRecords = 150;
    const QString path = writeFile(QStringLiteral("m.iso"), titledFile(QStringLiteral("子"), kRecords));
    killImportAfter(QString(), path, 8);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(LIB_DB_ExecuteAlone(QStringLiteral("DELETE FROM job_run_mark")), 0);
    const QStringList texts = importAnsweringYes(dir.path(), path);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("提交标记不见了"))) << texts.join(u'\n').toStdString();
    EXPECT_EQ(storedTitles(QStringLiteral("子")), sorted(titles(QStringLiteral("子"), kRecords))) << logs();
}

// The answer to a record's COMMIT lost with the connection, the server having committed (a relay between
// the program and the server keeps it from the program): the log says the record's outcome is unknown,
// never that it was not stored, and so does the end; the next run, answering Yes, settles it by the run's
// mark: every record of the file stored once.
TEST_P(ImportAfterKills, ACommitWhoseAnswerWasLostIsOfUnknownOutcomeAndNeverStoredTwice)
{
    const std::unique_ptr<CommitAnswerRelay> relay = connectThroughRelay();
    if (!relay)
        return;
    constexpr int kRecords = 20;
    const QString path = writeFile(QStringLiteral("c.iso"), titledFile(QStringLiteral("丑"), kRecords));
    relay->dropCommitAnswer(6); // the run's mark is committed first, then each record: the fifth record's
    const QStringList texts = importAnsweringYes(dir.path(), path);
    ASSERT_EQ(relay->answersDropped(), 1) << texts.join(u'\n').toStdString();
    const int committed = count("SELECT count(*) FROM marc");
    EXPECT_EQ(storedTitles(QStringLiteral("丑")), titles(QStringLiteral("丑"), committed)) << logs();
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("1条是否已导入不明"))) << texts.join(u'\n').toStdString();
    QFile log(MarcImportLog::LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = gbk::decode(log.readAll());
    log.close();
    EXPECT_TRUE(logged.contains(RecordNumberText(committed) + QStringLiteral("提交后没有收到数据库的回答")))
        << "the record committed by the server, its answer lost: " << logs();
    EXPECT_FALSE(logged.contains(QStringLiteral("提交失败"))) << logs();

    EXPECT_TRUE(logged.contains(QStringLiteral("此前的%1条记录已经导入").arg(committed - 1))) << logs();

    const QStringList again = importAnsweringYes(dir.path(), path);
    ASSERT_TRUE(asksAboutEarlierRun(again)) << again.join(u'\n').toStdString();
    EXPECT_EQ(storedTitles(QStringLiteral("丑")), sorted(titles(QStringLiteral("丑"), kRecords))) << logs();
    // The stopped run's kept log: its count did not hold the record whose answer was lost; the rerun's
    // settle says the true figure in it.
    const QStringList kept = QDir(MarcImportLog::TmpFolder()).entryList({ QStringLiteral("log.unfinished-*.txt") });
    ASSERT_EQ(kept.size(), 1) << logs();
    QFile keptLog(QDir(MarcImportLog::TmpFolder()).filePath(kept[0]));
    ASSERT_TRUE(keptLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gbk::decode(keptLog.readAll())
                    .contains(QStringLiteral("核对后：这个日志的运行实际导入了%1条记录").arg(committed)))
        << logs();
}

// A file written anew under the same name after a killed run: the new file is not taken for the old one,
// nothing of it is passed over.
// At any byte count: the same one as the old file's too, other records in it.
TEST_P(ImportAfterKills, AFileWrittenAnewUnderItsNameIsReadWhole)
{
    const struct
    {
        const char* name;
        QString stem;
        int records;
    } cases[] = { { "q.iso", QStringLiteral("新"), 20 }, { "r.iso", QStringLiteral("另"), 150 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray old = titledFile(QStringLiteral("旧"), 150);
        const QString path = writeFile(QString::fromLatin1(c.name), old);
        killImportAfter(QString(), path, 8);
        if (HasFatalFailure())
            return;
        const QStringList storedBefore = storedTitles();
        const QByteArray anew = titledFile(c.stem, c.records);
        ASSERT_EQ(anew.size() == old.size(), c.records == 150);
        writeFile(QString::fromLatin1(c.name), anew);
        const QStringList texts = importAnsweringYes(dir.path(), path);
        EXPECT_FALSE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
        EXPECT_EQ(storedTitles(), sorted(storedBefore + titles(c.stem, c.records))) << "every new record stored";
        // The old content's run is over: its log no longer offers anything.
        EXPECT_TRUE(JobLog::Unfinished(MarcImportLog::TmpFolder(), MarcImportLog::LogNames()).isEmpty());
    }
}

// The records a killed run stored, changed before the next run as a library changes them (MARC字段增删
// taking a field out of every record, a cataloguer's save of the newest record adding one), or ending in
// blanks the storage does not keep, are the run's: the next run goes on after them, each record of the
// file stored once, and the changes stay.
TEST_P(ImportAfterKills, RecordsAKilledRunStoredAreKnownAgainWhateverWasDoneToThemSince)
{
    constexpr int kRecords = 150;
    const TestField subject { QStringLiteral("690"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("主题")) };
    const TestField blanks { QStringLiteral("690"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("主题   ")) };
    struct Case
    {
        const char* what;
        QString stem;
        TestField last;
        bool editsBetween;
    };
    const QList<Case> cases {
        { "a batch tool run and an editor save between", QStringLiteral("改"), subject, true },
        { "the last field ends in blanks", QStringLiteral("空"), blanks, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(c.stem + QStringLiteral(".iso"), titledFile(c.stem, kRecords, { c.last }));
        // The log of the case before, which ended, goes with the next run's open: its lines are no count.
        ASSERT_FALSE(JobLog::LeftUnfinished(MarcImportLog::LogPath()));
        QFile::remove(MarcImportLog::LogPath());
        killImportAfter(QString(), path, 8);
        if (HasFatalFailure())
            return;
        QString newest;
        if (c.editsBetween) {
            // MARC字段增删 over every record through its window: the 690 goes.
            frmRebuiltMarc tool;
            tool.show();
            typeIntoNextDialog({ QStringLiteral("690") });
            QTest::keyClick(tool.lstMarcFieldDel, Qt::Key_Insert);
            QTest::mouseClick(tool.optArea[0], Qt::LeftButton);
            messages->answer(PromptAnswer::Ok); // QBM009
            QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
            newest = rows(QStringLiteral("SELECT max(marc_rec_no) FROM marc")).value(0);
            ASSERT_TRUE(storedFields(newest).filter(QRegularExpression(QStringLiteral("^690\\|"))).isEmpty())
                << storedFields(newest).join(u'\n').toStdString();
            // A cataloguer's save of the newest record, a 300 added.
            MarcRecord record = load(0, newest);
            ASSERT_EQ(AddMarcField(record,
                          MarcField { FixedText<3>(u"300"), QStringLiteral("  "), Sub(u'a', QStringLiteral("附注")) }),
                0);
            ASSERT_EQ(SaveMarc(record, 0), 0);
        }
        const QStringList texts = importAnsweringYes(dir.path(), path);
        ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
        EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300")) << texts.join(u'\n').toStdString();
        EXPECT_EQ(storedTitles(c.stem), sorted(titles(c.stem, kRecords))) << "every record of the file once" << logs();
        if (!newest.isEmpty()) {
            ResetMarcCursor();
            EXPECT_EQ(NextSubfieldValue(load(0, newest), u"300a"), QStringLiteral("附注"))
                << "the cataloguer's save stays";
        }
    }
}

// The killed run's file renamed before the next run (fetched again as "p (1).iso"): the same bytes are
// the same file, the question names both names, and the run goes on after the records stored.
TEST_P(ImportAfterKills, TheKilledRunsFileUnderAnotherNameIsGoneOnAfterAndTheQuestionNamesBoth)
{
    constexpr int kRecords = 150;
    const QString path = writeFile(QStringLiteral("p.iso"), titledFile(QStringLiteral("名"), kRecords));
    killImportAfter(QString(), path, 8);
    if (HasFatalFailure())
        return;
    const QString renamed = dir.filePath(QStringLiteral("p (1).iso"));
    ASSERT_TRUE(QFile::rename(path, renamed));
    const QStringList texts = importAnsweringYes(dir.path(), renamed);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    const QString question = texts.join(u'\n');
    EXPECT_TRUE(question.contains(QDir::toNativeSeparators(renamed) + QStringLiteral("（上次导入时名为 ")
        + QDir::toNativeSeparators(path) + QStringLiteral("）：已存入到第")))
        << question.toStdString();
    EXPECT_EQ(storedTitles(), sorted(titles(QStringLiteral("名"), kRecords))) << "every record once" << logs();
    EXPECT_TRUE(JobLog::Unfinished(MarcImportLog::TmpFolder(), MarcImportLog::LogNames()).isEmpty())
        << "the killed run's log taken over under the file's new name";
}

// A folder run killed in its second file after reading the first whole; the first then imported alone,
// answered No (read it whole: the three-family import stores its records again, under new numbers) and
// killed; then the folder again: the first file's records are stored once more by the run answered No
// and the one after it together, none a third time and none left out, the second file's once.
TEST_P(ImportAfterKills, AFileReadWholeThenImportedAloneAnsweredNoAndKilledIsStoredOnceMoreAndNoMore)
{
    constexpr int kFirst = 150;
    constexpr int kSecond = 150;
    const QString first = writeFile(QStringLiteral("in/a.iso"), titledFile(QStringLiteral("甲"), kFirst));
    writeFile(QStringLiteral("in/b.iso"), titledFile(QStringLiteral("乙"), kSecond));
    const QString folder = dir.filePath(QStringLiteral("in")) + u'/';

    killImportAfter(folder, QString(), kFirst + 3);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(storedTitles(QStringLiteral("甲")).size(), kFirst) << "the first file read whole";
    killImportAfter(folder, first, 10, QStringLiteral("No"));
    if (HasFatalFailure())
        return;
    ASSERT_LT(storedTitles(QStringLiteral("甲")).size(), 2 * kFirst) << "killed in the first file";

    const QStringList texts = importAnsweringYes(folder, QString());
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300"));
    const QStringList once = titles(QStringLiteral("甲"), kFirst);
    EXPECT_EQ(storedTitles(QStringLiteral("甲")), sorted(once + once)) << logs();
    EXPECT_EQ(storedTitles(QStringLiteral("乙")), sorted(titles(QStringLiteral("乙"), kSecond))) << logs();
    EXPECT_TRUE(JobLog::Unfinished(MarcImportLog::TmpFolder(), MarcImportLog::LogNames()).isEmpty());
}

// Lock files a kill left empty beside the log: the import takes them over at once, never waits on them.
TEST_P(ImportAfterKills, AnEmptyLockFileAKillLeftBesideTheLogHoldsNoImport)
{
    const QString path = writeFile(QStringLiteral("r.iso"), titledFile(QStringLiteral("戊"), 2));
    for (const QString& lock :
        { SharedFileLockPath(MarcImportLog::LogPath()), SharedFileLockPath(MarcImportLog::LogPath()) + ".next" }) {
        SCOPED_TRACE(lock.toStdString());
        QFile empty(lock);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        empty.close();
        const QStringList texts = importAnsweringYes(dir.path(), path);
        EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300")) << texts.join(u'\n').toStdString();
    }
    EXPECT_EQ(count("SELECT count(*) FROM marc"), 4);
}

// A folder run over TMP reads none of what the jobs keep there: another job's log (which holds the bytes
// of a record it could not store), the temporary a kill left of a log's mark.
TEST_P(ImportAfterKills, AFolderRunOverTmpReadsNoJobsFiles)
{
    const QString tmp = MarcImportLog::TmpFolder();
    const QByteArray failed = titleRecord(QStringLiteral("失败的记录")) + "\r\n";
    for (const char* name : { "Import2026-01-02.txt", "log.txt.running.Ab12Cd", "success.txt", "fail.txt" }) {
        QFile f(tmp + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(failed);
    }
    // Other jobs' lock files beside their logs, as a holder writes them, its turn's and the file a lock's
    // take-over from a dead holder locks by.
    for (const char* name : { "success.txt.lock", "Import2026-01-02.txt.lock.next", "fail.txt.lock.rmlock",
             "success.txt.lock.next.rmlock" }) {
        QFile f(tmp + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("4242\nostrel-sysadmin\nws-7\n");
    }
    QFile real(tmp + QStringLiteral("real.iso"));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly | QIODevice::Truncate));
    real.write(titledFile(QStringLiteral("己"), 2));
    real.close();
    const QStringList texts = importAnsweringYes(tmp, QString());
    EXPECT_EQ(storedTitles(), titles(QStringLiteral("己"), 2));
    EXPECT_EQ(messages->codes().last(), QStringLiteral("ICM300"))
        << "nothing read as a record that failed" << texts.join(u'\n').toStdString();
}

// The import under the power-cut model, in a program of its own (the model is set before the database
// opens; program folder, TMP folder, input, the folder of the cuts): at every step of its log the disk is
// cut (LogStepCuts), with none, a third, two thirds (the next write torn) and all of the database's writes
// since its last sync: the records of a slice named ahead are committed one by one after the slice's one
// sync, so a cut falls between their commits too.
OSTREL_CHILD_JOB(ImportUnderPowerCut)
{
    LogStepCuts cuts;
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    cuts.watch(MarcImportLog::LogPath(), arguments.value(3), [](int unsynced) {
        return QList<LogStepCuts::Cut> { { 0 }, { unsynced / 3 }, { unsynced * 2 / 3, 700 }, { unsynced } };
    });
    {
        frmMarcData w; // its loading clears the file chosen before
        // A folder (ending in "/") is read whole, its files one after the other.
        const bool folder = arguments.value(2).endsWith(u'/');
        gImportDir = folder ? arguments.value(2) : QString();
        gImportFile = folder ? QString() : arguments.value(2);
        w.cmdImport_Click();
    }
    LIB_DB_Close();
    return 0;
}

// The run of input to its end, the database then holding records records, its log checked at every step
// and cut (CheckImportLogAtEveryCut).
void ImportAfterKills::checkPowerCuts(const QString& input, int records)
{
    QTemporaryDir cuts;
    ASSERT_TRUE(cuts.isValid());
    ChildProgram run(QStringLiteral("ImportUnderPowerCut"),
        { database->folder().path(), MarcImportLog::TmpFolder(), input, cuts.path() });
    ASSERT_TRUE(run.finish()) << run.errors().toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM marc"), records) << run.errors().toStdString();
    const QList<LogStepCuts::Step> steps = LogStepCuts::Read(cuts.path(), QFileInfo(database->sqliteFile()).fileName());
    ASSERT_GT(steps.size(), records) << "a moment at least for each record's line";
    CheckImportLogAtEveryCut(steps);
}

// However a power cut falls over the run and its end, the log names every record the database holds,
// and says finished (its mark gone) only when the database holds every record it names; a log the run
// did not finish, settled by the run's mark as the next run settles it, names just what the database
// holds: never a record named ahead whose commit the cut kept from it. A folder run syncs its log with
// the next file's slice, while the database's last commits of the file before may not be on the disk
// yet: settled, the log never calls a file read whole whose records the database lost.
TEST_P(ImportAfterKills, APowerCutNeverLeavesALogThatNamesLessThanTheDatabaseOrFinishedTooSoon)
{
    if (std::get<0>(GetParam()) != TestBackend::Sqlite)
        GTEST_SKIP() << "the power-cut model is the embedded database's";
    // A record the save refuses (a NUL in its title) among them: named with its slice, said not stored
    // before the commit of the record after it.
    QByteArray bytes = titledFile(QStringLiteral("庚"), 6);
    const qsizetype third = bytes.indexOf("\r\n", bytes.indexOf("\r\n", bytes.indexOf("\r\n") + 2) + 2) + 2;
    bytes.insert(third, titleRecord(QStringLiteral("坏") + QChar(0)) + "\r\n");
    checkPowerCuts(writeFile(QStringLiteral("s.iso"), bytes), 6);
}

TEST_P(ImportAfterKills, APowerCutInAFolderRunNeverLeavesAFileReadWholeThatTheDatabaseLost)
{
    if (std::get<0>(GetParam()) != TestBackend::Sqlite)
        GTEST_SKIP() << "the power-cut model is the embedded database's";
    writeFile(QStringLiteral("folder/a.iso"), titledFile(QStringLiteral("辛"), 5));
    writeFile(QStringLiteral("folder/b.iso"), titledFile(QStringLiteral("壬"), 4));
    checkPowerCuts(dir.filePath(QStringLiteral("folder")) + u'/', 9);
}

INSTANTIATE_TEST_SUITE_P(Storage, ImportAfterKills,
    ::testing::Combine(::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), ::testing::Values(false)),
    StoreName);

} // namespace
