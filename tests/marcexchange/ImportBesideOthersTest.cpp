// The imports beside another workstation: each workstation a program of its own (a child process on the
// test's database, on the shared server as the workstations' role, with a TMP folder of its own), the
// import wizard beside a three-family import, beside a cataloguer's saves and beside another wizard on the
// same file, with and without a kill between, and two three-family imports at once. Every record carries a
// token of its own (in its title, its call number and its copy): after each case the catalogue holds each
// file's record once by its content, the holdings stand on their own record, and each log names each
// record a few times at most and, settled, exactly the records its run stored.
#include "MarcTestSupport.h"
#include "MarcToolsFixture.h"
#include "WizardRuns.h"

#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/ImportNumbering.h"
#include "marctools/MarcDataImport.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "platform/db/LockWaitNotice.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"
#include "support/KilledSessions.h"
#include "support/OtherWorkstation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace {

// A wizard's record as the export writes it: its number, a title, a call number and a copy, each holding
// the record's token.
// Without holdings, the record as it is stored once its holdings are taken out of it.
QByteArray wizardRecord(const QString& recno, const QString& token, bool holdings = true)
{
    const QList<TestField> fields = QList<TestField> { { QStringLiteral("001"), recno },
        { QStringLiteral("005"), QStringLiteral("20240315101010.0") },
        { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名") + token) } }
        + (holdings ? WizardHoldingsFields(token) : QList<TestField>());
    return gbk::encode(BuildIso(fields)) + "\r\n";
}

QByteArray titleRecord(const QString& token)
{
    return gbk::encode(BuildIso(
               { { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名") + token) } }))
        + "\r\n";
}

// A cataloguer's new record, titled with the token "CT<n>", as the catalogue window hands it to the save.
bool cataloguersRecord(int n, MarcRecord& record)
{
    QString why;
    if (IsoBytesToMarc(titleRecord(QStringLiteral("CT%1-").arg(n, 5, 10, QChar(u'0'))).chopped(2), record, &why) < 0)
        return false;
    record.kind = 0;
    record.marc_type = FixedText<1>(u"C");
    record.doc_type = FixedText<2>(u"01");
    record.use_flag = FixedText<1>(u"4");
    record.cata_oper = FixedText<4>(u"ADM");
    return true;
}

} // namespace

// The wizard's import of the file given third, once the test says go; earlier runs are gone on after, or
// set aside (the file read whole again) when "No" is given fourth.
OSTREL_CHILD_JOB(WizardBesideOthers)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, arguments.value(3) == QStringLiteral("No") ? PromptAnswer::No : PromptAnswer::Yes);
    ChooseTestWizardStamps();
    ChildJobReady();
    const ImportProgress progress = RunWizardImport(arguments.value(2));
    std::fprintf(stderr, "%s\n", ImportOutcome(progress).toLocal8Bit().constData());
    return progress.errNum == 0 ? 0 : 2;
}

// The same, on the workstation's first record that is stored under a number of its own: "Hold" given fourth
// holds it between its look-up under the record's lock and its commit (it says "ready" and waits for the
// test's go), "Say" says "asking" as it asks for that lock. "HoldHoldings" holds it on its first record
// there already, between the read of the holdings the record holds and the write of those it lacks.
OSTREL_CHILD_JOB(WizardAtItsLook)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    ChooseTestWizardStamps();
    const QString how = arguments.value(3);
    const bool hold = how != QStringLiteral("Say");
    const ClaimStage at = how == QStringLiteral("HoldHoldings") ? ClaimStage::HoldingsRead
        : hold                                                  ? ClaimStage::NoneFound
                                                                : ClaimStage::Asking;
    bool first = true;
    SetFileRecordClaimProbe([&](ClaimStage stage, const QString&) {
        if (!first || stage != at)
            return;
        first = false;
        if (hold)
            ChildJobReady();
        else
            ChildJobSays(QStringLiteral("asking"));
    });
    ChildJobReady();
    const ImportProgress progress = RunWizardImport(arguments.value(2));
    std::fprintf(stderr, "%s\n", ImportOutcome(progress).toLocal8Bit().constData());
    return progress.errNum == 0 ? 0 : 2;
}

// The three-family import (its real window) of the file given third, once the test says go.
OSTREL_CHILD_JOB(ThreeFamilyBesideOthers)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    frmMarcData w; // its loading clears the picker's choice
    gImportFile = arguments.value(2);
    gImportDir.clear();
    ChildJobReady();
    w.cmdImport_Click();
    return w.lblErrNum->text() == QStringLiteral("0") ? 0 : 2;
}

// A cataloguer's saves by hand: as many new records as the third argument says, titled with the tokens
// "CT<n>" from the fourth on, each numbered by the register as the catalogue window's save numbers it.
OSTREL_CHILD_JOB(CataloguerSaves)
{
    if (!connectChild(arguments))
        return 1;
    // A refused save says why where the test shows it: the log the reasons go to by default is removed
    // with the test's folders.
    SetMarcErrorReporter([] {
        std::fprintf(stderr, "%s: %s\n", gErrSource.toLocal8Bit().constData(), gErrDesc.toLocal8Bit().constData());
        ClearRuntimeError();
        ClearErrorRecord();
    });
    ChildJobReady();
    const int first = arguments.value(3).toInt();
    for (int i = first; i < first + arguments.value(2).toInt(); ++i) {
        MarcRecord record;
        if (!cataloguersRecord(i, record))
            return 3;
        if (SaveMarc(record, 0) < 0) {
            std::fprintf(stderr, "the save of CT%05d failed %s\n", i, gErrDesc.toLocal8Bit().constData());
            return 2;
        }
    }
    return 0;
}

// What the wizard's next run on the workstation settles its earlier runs' logs to: the numbers they name
// as stored, one a line, in the file given third. Says "waiting" while a session of a killed run is still
// at work on the server.
OSTREL_CHILD_JOB(SettleWizardLogs)
{
    if (!connectChild(arguments))
        return 1;
    bool said = false;
    SetRunAtWorkProbe([&](const QString&) {
        if (!std::exchange(said, true))
            ChildJobSays(QStringLiteral("waiting"));
    });
    ChildJobReady();
    EarlierImport earlier;
    if (ReadEarlierWizardImports(arguments.value(1), &earlier) < 0)
        return 2;
    QFile out(arguments.value(2));
    if (!out.open(QIODevice::WriteOnly))
        return 3;
    for (const EarlierImport::Stored& s : earlier.stored)
        if (!s.recno.isEmpty())
            out.write(s.recno.toUtf8() + '\n');
    return 0;
}

namespace {

constexpr int kWizardRecords = 300;
constexpr int kOtherRecords = 300;

class ImportBesideOthers : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        for (const char* folder : { "tmp1", "tmp2" })
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
    }

    QString tmp(int workstation) const { return dir.filePath(QStringLiteral("tmp%1/").arg(workstation)); }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    static qint64 registerValue()
    {
        return rows(QStringLiteral("SELECT marc_number FROM %1").arg(GetMarcFamily(0).numberTable))
            .value(0)
            .toLongLong();
    }
    // The wizard's file: records numbered from first on, tokens WZ<n>; without their holdings when asked.
    QString wizardFile(qint64 first, int records, bool holdings = true)
    {
        QByteArray bytes;
        for (int i = 0; i < records; ++i)
            bytes += wizardRecord(RecNo(int(first + i)), QStringLiteral("WZ%1-").arg(i, 5, 10, QChar(u'0')), holdings);
        return writeFile(holdings ? QStringLiteral("wizard.iso") : QStringLiteral("bare.iso"), bytes);
    }
    QString threeFamilyFile(const QString& name, const QString& prefix, int records)
    {
        QByteArray bytes;
        for (int i = 0; i < records; ++i)
            bytes += titleRecord(prefix + QStringLiteral("%1-").arg(i, 5, 10, QChar(u'0')));
        return writeFile(name, bytes);
    }
    ChildProgram* start(const QString& job, int workstation, const QStringList& more)
    {
        children.push_back(
            std::make_unique<ChildProgram>(job, QStringList { database->folder().path(), tmp(workstation) } + more));
        return children.back().get();
    }
    // The wizard's import of the file (answering the question about an earlier run as given), the
    // three-family import's of another, and a cataloguer's saves of
    // records as many as given, titled from the token "CT<first>" on, on the workstation numbered.
    ChildProgram* startWizard(int workstation, const QString& file, const QString& answer = QStringLiteral("Yes"))
    {
        return start(QStringLiteral("WizardBesideOthers"), workstation, { file, answer });
    }
    ChildProgram* startThreeFamily(int workstation, const QString& file)
    {
        return start(QStringLiteral("ThreeFamilyBesideOthers"), workstation, { file });
    }
    ChildProgram* startSaves(int workstation, int records, int first)
    {
        return start(
            QStringLiteral("CataloguerSaves"), workstation, { QString::number(records), QString::number(first) });
    }
    // Lets the children made since the last run go at once, once each is ready.
    void goTogether()
    {
        for (auto& c : children)
            ASSERT_TRUE(c->waitReady()) << c->errors().toStdString();
        for (auto& c : children)
            c->go();
    }
    // The same, and waits for their ends: each must end by itself, having counted no failure.
    void runTogether()
    {
        goTogether();
        if (HasFatalFailure())
            return;
        for (auto& c : children)
            EXPECT_TRUE(c->finish(600000)) << c->errors().toStdString();
        children.clear();
    }

    // On the shared server: waits until a session of the test's database waits for a lock (of the type
    // given), the other wizard's wait for the held one's, and fails when none came within a minute.
    void expectTheOtherWizardWaitsOnTheServer(const QString& lockType = QString())
    {
        const QString waiting = QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid IN "
                                               "(SELECT pid FROM pg_stat_activity WHERE datname = current_database())")
            + (lockType.isEmpty() ? QString() : QStringLiteral(" AND locktype = '%1'").arg(lockType));
        QDeadlineTimer deadline(60000); // a guard: without the lock the other never waits
        while (count(waiting) == 0 && !deadline.hasExpired())
            QThread::msleep(1);
        EXPECT_FALSE(deadline.hasExpired()) << "the other wizard waits for the held one's lock";
    }

    // The numbers of the stored records by the token each holds ("WZ00012-"), and a failure for a record
    // stored twice.
    QHash<QString, QString> numbersByToken()
    {
        static const QRegularExpression token(QStringLiteral("(WZ|TA|TB|CT)\\d{5}-"));
        QHash<QString, QString> numbers;
        for (const QString& recno : rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"))) {
            const QString text = ReadStoredMarcText(0, recno).value_or(QString());
            const QString t = token.match(text).captured(0);
            EXPECT_FALSE(t.isEmpty()) << recno.toStdString();
            EXPECT_FALSE(numbers.contains(t)) << t.toStdString() << " stored under " << numbers.value(t).toStdString()
                                              << " and " << recno.toStdString();
            numbers.insert(t, recno);
        }
        return numbers;
    }
    // Every token of the prefix stored once, from 0 to records - 1 (the tokens a run stored twice being
    // failed by numbersByToken).
    static void expectEachOnce(
        const QHash<QString, QString>& numbers, const QString& prefix, int records, int times = 1)
    {
        int found = 0;
        for (auto it = numbers.begin(); it != numbers.end(); ++it)
            found += it.key().startsWith(prefix) ? 1 : 0;
        EXPECT_EQ(found, records / times) << prefix.toStdString();
    }
    // The call numbers and copies stand on the record of their token.
    void expectHoldingsOnTheirRecords(const QHash<QString, QString>& numbers)
    {
        for (const QString& row : rows(QStringLiteral("SELECT call_no, marc_rec_no FROM call_no_lst"))) {
            const QStringList cells = row.split(u'|');
            EXPECT_EQ(numbers.value(cells[0].mid(1)), cells[1]) << row.toStdString();
        }
        for (const QString& row : rows(QStringLiteral("SELECT prop_no, marc_rec_no FROM indi_acct"))) {
            const QStringList cells = row.split(u'|');
            EXPECT_EQ(numbers.value(cells[0].mid(1)), cells[1]) << row.toStdString();
        }
    }
    // Two wizards on the same file at once, each exiting 0 only when it counted no failure: each record
    // of the file is stored once, with its call number and its copy once on it.
    QHash<QString, QString> runTwoWizardsOn(const QString& wizard)
    {
        startWizard(1, wizard);
        startWizard(2, wizard);
        runTogether();
        const QHash<QString, QString> numbers = numbersByToken();
        expectEachOnce(numbers, QStringLiteral("WZ"), kWizardRecords);
        expectHoldingsOnTheirRecords(numbers);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM indi_acct")), kWizardRecords);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM call_no_lst")), kWizardRecords);
        return numbers;
    }
    // The numbers the logs of a workstation's TMP folder name as stored, settled as the next run settles
    // them; every record is named a few times at most.
    static QStringList loggedStored(const QString& folder, const QStringList& names)
    {
        QStringList numbers;
        for (const QFileInfo& info : QDir(folder).entryInfoList(names, QDir::Files)) {
            QFile f(info.filePath());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            static const QRegularExpression named(
                QStringLiteral("^已存入 记录号\\d+ 第(\\d+)条"), QRegularExpression::MultilineOption);
            QHash<QString, int> times;
            for (auto m = named.globalMatch(gbk::decode(bytes)); m.hasNext();)
                ++times[m.next().captured(1)];
            for (auto it = times.begin(); it != times.end(); ++it)
                EXPECT_LE(it.value(), 3) << "record " << it.key().toStdString() << " of "
                                         << info.fileName().toStdString();
            EarlierImport earlier
                = JobLog::LeftUnfinished(info.filePath()) ? ReadEarlierImport(info.filePath()) : ParseImportLog(bytes);
            if (JobLog::LeftUnfinished(info.filePath())) {
                EXPECT_EQ(SettleLastStored(earlier, 0), 0);
            }
            for (const EarlierImport::Stored& s : earlier.stored)
                if (!s.recno.isEmpty())
                    numbers << s.recno;
        }
        return numbers;
    }
    static QStringList wizardLogs() { return { QStringLiteral("Import*.txt") }; }
    // The logs of the workstations' wizard runs, whole.
    QString wizardLogText(const QList<int>& workstations) const
    {
        QString logs;
        for (int workstation : workstations)
            for (const QFileInfo& info : QDir(tmp(workstation)).entryInfoList(wizardLogs(), QDir::Files)) {
                QFile f(info.filePath());
                if (f.open(QIODevice::ReadOnly))
                    logs += gbk::decode(f.readAll());
            }
        return logs;
    }
    static QStringList threeFamilyLogs() { return MarcImportLog::LogNames(); }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    static QStringList numbersOf(const QHash<QString, QString>& numbers, const QString& prefix)
    {
        QStringList list;
        for (auto it = numbers.begin(); it != numbers.end(); ++it)
            if (it.key().startsWith(prefix))
                list << it.value();
        return sorted(list);
    }
    // Waits until the catalogue holds `more` records more than it held when asked; a failure when the child
    // got no further in a long while.
    void awaitMoreRecords(ChildProgram& child, int more)
    {
        const int before = count(QStringLiteral("SELECT count(*) FROM marc"));
        QDeadlineTimer deadline(300000); // a guard against a hang: a loaded machine starts the child slowly
        while (count(QStringLiteral("SELECT count(*) FROM marc")) < before + more && !deadline.hasExpired())
            QThread::msleep(1);
        ASSERT_FALSE(deadline.hasExpired()) << child.errors().toStdString();
    }
    // Kills the child once the catalogue holds `more` records more than it held when asked.
    void killAfter(ChildProgram& child, int more)
    {
        awaitMoreRecords(child, more);
        child.kill();
    }
    // The wizard's file numbered from the register's next number on (wizardRecords), the three-family
    // import's file beside it (otherRecords, tokens TA), each import ready on a workstation of its own (the
    // wizard on the first); the wizard's file.
    QString startWizardBesideThreeFamily(int wizardRecords, int otherRecords)
    {
        const QString wizard = wizardFile(registerValue() + 1, wizardRecords);
        startThreeFamily(2, threeFamilyFile(QStringLiteral("other.iso"), QStringLiteral("TA"), otherRecords));
        startWizard(1, wizard);
        return wizard;
    }
    // After the wizard's run (records WZ) beside the three-family import's (TA): each record stored once,
    // the holdings on their records, and the logs of each workstation, settled, name what its runs stored.
    void expectWizardAndThreeFamilyStoredOnce(int wizardRecords, int otherRecords)
    {
        const QHash<QString, QString> numbers = numbersByToken();
        expectEachOnce(numbers, QStringLiteral("WZ"), wizardRecords);
        expectEachOnce(numbers, QStringLiteral("TA"), otherRecords);
        expectHoldingsOnTheirRecords(numbers);
        EXPECT_EQ(sorted(loggedStored(tmp(1), wizardLogs())), numbersOf(numbers, QStringLiteral("WZ")));
        EXPECT_EQ(sorted(loggedStored(tmp(2), threeFamilyLogs())), numbersOf(numbers, QStringLiteral("TA")));
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<ChildProgram>> children;
};

} // namespace

// The wizard's file holds the very numbers the register gives next, and a three-family import numbers at
// the same time: neither gives the other's record a number of its records, or its holdings.
TEST_P(ImportBesideOthers, AWizardBesideAThreeFamilyImportStoresEachRecordOnceWithItsOwnHoldings)
{
    startWizardBesideThreeFamily(kWizardRecords, kOtherRecords);
    runTogether();
    expectWizardAndThreeFamilyStoredOnce(kWizardRecords, kOtherRecords);
}

// The wizard's file holds the numbers a three-family import running beside it has reserved and not yet
// stored, and the numbers it stores next: each import meets the other's records under its numbers in the
// middle of its own transactions, on the shared server at the records' keys and the register, on the
// embedded database at its write lock. Neither waits for the other for ever: both end by themselves,
// with no failure, every record stored once.
TEST_P(ImportBesideOthers, AWizardAmongTheNumbersAThreeFamilyImportReservedStoresEachRecordOnceAndBothEnd)
{
    constexpr int kMore = 600;
    const QString other = threeFamilyFile(QStringLiteral("other.iso"), QStringLiteral("TA"), kMore);
    startThreeFamily(2, other);
    goTogether();
    if (HasFatalFailure())
        return;
    const std::unique_ptr<ChildProgram> importer = std::move(children.back()); // gone already
    children.clear();
    awaitMoreRecords(*importer, 10);
    if (HasFatalFailure())
        return;
    // Held for as long as it takes to read where it stands: the file begins after its last record stored.
    importer->pause();
    const qint64 stored = rows(QStringLiteral("SELECT max(marc_rec_no) FROM marc")).value(0).toLongLong();
    importer->resume();
    const QString wizard = wizardFile(stored + 1, kWizardRecords);
    startWizard(1, wizard);
    runTogether();
    EXPECT_TRUE(importer->finish(600000)) << importer->errors().toStdString(); // with no failure counted
    expectWizardAndThreeFamilyStoredOnce(kWizardRecords, kMore);
}

// The same with the wizard killed in the middle while the three-family import goes on, then run again.
TEST_P(ImportBesideOthers, AWizardKilledBesideAThreeFamilyImportAndRunAgainStoresEachRecordOnce)
{
    const QString wizard = startWizardBesideThreeFamily(kWizardRecords, kOtherRecords);
    ChildProgram* importer = children.front().get();
    ChildProgram* killed = children.back().get();
    goTogether();
    if (HasFatalFailure())
        return;
    killAfter(*killed, 150);
    // Settled first, as the next run settles it: the settle waits while the killed run's last transaction is
    // still at work on the server (behind a lock of the three-family import's), so the database read after
    // holds all that run leaves.
    const QStringList logged = sorted(loggedStored(tmp(1), wizardLogs()));
    const QHash<QString, QString> between = numbersByToken();
    EXPECT_EQ(logged, numbersOf(between, QStringLiteral("WZ")))
        << "the killed run's log, settled, names what it stored";
    EXPECT_TRUE(importer->finish(600000)) << importer->errors().toStdString();
    children.clear();
    startWizard(1, wizard);
    runTogether();
    const QHash<QString, QString> numbers = numbersByToken();
    expectEachOnce(numbers, QStringLiteral("WZ"), kWizardRecords);
    expectEachOnce(numbers, QStringLiteral("TA"), kOtherRecords);
    expectHoldingsOnTheirRecords(numbers);
    EXPECT_EQ(sorted(loggedStored(tmp(2), threeFamilyLogs())), numbersOf(numbers, QStringLiteral("TA")));
}

// On the shared server the wizard is killed while its record's transaction, sent whole with its commit,
// waits for another workstation's lock; the next run settles the killed run's log meanwhile. The record
// commits once that lock goes: the settled log names it as stored, as the database keeps it.
TEST_P(ImportBesideOthers, AKilledWizardsCommitWaitingForAnotherWorkstationIsSettledAsTheDatabaseKeepsIt)
{
    if (std::get<0>(GetParam()) != TestBackend::Postgres)
        GTEST_SKIP() << "a killed program's session outlives it only on the shared server";
    ChildProgram* killed = startWizard(1, wizardFile(registerValue() + 1, kWizardRecords));
    goTogether();
    if (HasFatalFailure())
        return;
    awaitMoreRecords(*killed, 3);
    if (HasFatalFailure())
        return;
    auto other = std::make_unique<OtherWorkstation>(*database);
    ASSERT_TRUE(other->hold({ QStringLiteral("LOCK TABLE call_no_lst IN EXCLUSIVE MODE") }))
        << other->lastError().toStdString();
    expectTheOtherWizardWaitsOnTheServer(QStringLiteral("relation"));
    if (HasFailure())
        return;
    killed->kill();
    children.clear();
    const QString settled = dir.filePath(QStringLiteral("settled.txt"));
    ChildProgram settle(QStringLiteral("SettleWizardLogs"), { database->folder().path(), tmp(1), settled });
    ASSERT_TRUE(settle.waitReady()) << settle.errors().toStdString();
    settle.go();
    // It waits for the killed run's session (or, reading at once, ends): the lock goes either way.
    settle.waitForLine(QStringLiteral("waiting"), 600000);
    other.reset();
    QString why;
    EXPECT_TRUE(AwaitSessionsOfEndedClients(&why)) << why.toStdString();
    ASSERT_TRUE(settle.finish(600000)) << settle.errors().toStdString();
    QFile f(settled);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList named = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(sorted(named), numbersOf(numbersByToken(), QStringLiteral("WZ")))
        << "the killed run's log, settled, names what the database keeps";
}

// A session that holds a run's lock and stays at work (here a statement that waits, with no limit of its
// own, for another workstation's table lock) keeps the settle from reading the run's mark: the window is
// told why it waits, and at the settle's limit the settle fails, saying so, instead of waiting on; once the
// session is at rest the mark is read.
TEST_P(ImportBesideOthers, ASettleThatMeetsARunStillAtWorkSaysSoAndGivesUpAtItsLimit)
{
    if (std::get<0>(GetParam()) != TestBackend::Postgres)
        GTEST_SKIP() << "a run's session outlives its program only on the shared server";
    const QString run = QStringLiteral("WS-SETTLE-LIMIT");
    const auto [kind, number] = RunLockKey(run);
    auto holder = std::make_unique<OtherWorkstation>(*database);
    ASSERT_TRUE(holder->hold({ QStringLiteral("LOCK TABLE call_no_lst IN EXCLUSIVE MODE") }))
        << holder->lastError().toStdString();
    OtherWorkstation atWork(*database);
    ASSERT_TRUE(atWork.run({ QStringLiteral("SET lock_timeout = 0"),
        QStringLiteral("SELECT pg_advisory_lock(%1, %2)").arg(kind).arg(number) }))
        << atWork.lastError().toStdString();
    std::thread waiting([&] { atWork.hold({ QStringLiteral("LOCK TABLE call_no_lst IN EXCLUSIVE MODE") }); });
    expectTheOtherWizardWaitsOnTheServer(QStringLiteral("relation"));

    int notices = 0;
    db::SetLockWaitNotice([&] { ++notices; });
    SetRunAtRestLimit(std::chrono::milliseconds(1500));
    // A guard for a settle that never gives up: the holder goes after a minute, and the settle then reads.
    QDeadlineTimer guard(60000);
    SetRunAtWorkProbe([&](const QString&) {
        if (guard.hasExpired())
            holder.reset();
    });
    ClearErrorRecord();
    const std::optional<QString> refused = LastRunMark(run);
    const QString said = gErrDesc;
    // The read below is a settle of its own and may wait too, on a busy machine, for the session to come to
    // rest: its word is its own, not the first settle's.
    const int toldWhileRefused = notices;
    holder.reset();
    waiting.join();
    const std::optional<QString> read = LastRunMark(run);
    SetRunAtWorkProbe({});
    SetRunAtRestLimit(std::chrono::milliseconds(120000));
    db::SetLockWaitNotice({});

    EXPECT_FALSE(refused.has_value()) << "the mark read while a session of its run is at work";
    EXPECT_TRUE(said.contains(QStringLiteral("还在等待其他工作站的锁"))) << said.toStdString();
    EXPECT_EQ(toldWhileRefused, 1) << "the window told once why the settle waits";
    EXPECT_TRUE(read.has_value()) << gErrDesc.toStdString();
}

// A cataloguer saves new records while the wizard runs, and again between a kill of the wizard and its
// next run: no saved record takes a number of the file, none is taken for the file's record.
TEST_P(ImportBesideOthers, AWizardBesideACataloguersSavesWithAKillBetweenStoresEachRecordOnce)
{
    const qint64 first = registerValue() + 1;
    const QString wizard = wizardFile(first, kWizardRecords);
    startSaves(2, 40, 0);
    ChildProgram* killed = startWizard(1, wizard);
    goTogether();
    if (HasFatalFailure())
        return;
    killAfter(*killed, 100);
    EXPECT_TRUE(children.front()->finish(600000)) << children.front()->errors().toStdString();
    children.clear();
    // One save between the kill and the next run, then the next run beside more saves.
    startSaves(2, 1, 40);
    runTogether();
    startSaves(2, 40, 41);
    startWizard(1, wizard);
    runTogether();
    const QHash<QString, QString> numbers = numbersByToken();
    expectEachOnce(numbers, QStringLiteral("WZ"), kWizardRecords);
    EXPECT_EQ(numbersOf(numbers, QStringLiteral("CT")).size(), 81);
    // The saves after the wizard's first run began (the first ones may come before it) take no number
    // of the file.
    for (auto it = numbers.begin(); it != numbers.end(); ++it)
        if (it.key().startsWith(QStringLiteral("CT")) && it.key().mid(2, 5).toInt() >= 40) {
            EXPECT_TRUE(it.value().toLongLong() < first || it.value().toLongLong() >= first + kWizardRecords)
                << it.value().toStdString() << " is a number of the file";
        }
    expectHoldingsOnTheirRecords(numbers);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), kWizardRecords + 81);
}

// A cataloguer's save takes the register's next number, and before it writes the record a wizard on another
// workstation, whose file holds that very number, raises the register past its file and stores the file's
// record under it: the save takes the register's next number and stores the cataloguer's record under it,
// once, and the file's records stand under their own numbers with their holdings.
TEST_P(ImportBesideOthers, ASaveWhoseNewNumberAWizardStoredMeanwhileTakesTheNextNumber)
{
    const qint64 first = registerValue() + 1;
    constexpr int kRecords = 3;
    const QString wizard = wizardFile(first, kRecords);
    QString taken;
    SetNewRecordNumberedProbe([&](const QString& recno) {
        if (!taken.isEmpty())
            return;
        taken = recno;
        startWizard(1, wizard);
        runTogether();
    });
    MarcRecord record;
    ASSERT_TRUE(cataloguersRecord(0, record));
    const short saved = SaveMarc(record, 0);
    SetNewRecordNumberedProbe({});
    EXPECT_EQ(saved, 0) << gErrDesc.toStdString();
    EXPECT_EQ(taken.toLongLong(), first);
    const QHash<QString, QString> numbers = numbersByToken();
    expectEachOnce(numbers, QStringLiteral("WZ"), kRecords);
    EXPECT_EQ(numbers.value(QStringLiteral("WZ00000-")).toLongLong(), first);
    ASSERT_EQ(numbersOf(numbers, QStringLiteral("CT")), QStringList { record.recno });
    EXPECT_GE(record.recno.toLongLong(), first + kRecords);
    EXPECT_EQ(registerValue(), record.recno.toLongLong());
    expectHoldingsOnTheirRecords(numbers);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), kRecords + 1);
}

// The first records of the wizard's file carry numbers a cataloguer's saves on another workstation took
// before: the wizard stores them under numbers of their own, and is killed after. Run again with the file
// read whole (No to the question about the killed run), it finds those records by their content under
// their new numbers and stores none of them again.
TEST_P(ImportBesideOthers, AWizardRunAgainWholeAfterAKillFindsTheRecordsItRenumberedAndStoresNoneTwice)
{
    constexpr int kTaken = 3;
    const qint64 first = registerValue() + 1;
    startSaves(2, kTaken, 0);
    runTogether();
    ASSERT_EQ(registerValue(), first + kTaken - 1) << "the saves took the file's first numbers";
    const QString wizard = wizardFile(first, kWizardRecords);
    ChildProgram* killed = startWizard(1, wizard);
    goTogether();
    if (HasFatalFailure())
        return;
    killAfter(*killed, 100);
    children.clear();
    const QHash<QString, QString> between = numbersByToken();
    for (int i = 0; i < kTaken; ++i)
        ASSERT_TRUE(between.contains(QStringLiteral("WZ%1-").arg(i, 5, 10, QChar(u'0'))))
            << "the renumbered records were stored before the kill";

    startWizard(1, wizard, QStringLiteral("No"));
    runTogether();
    const QHash<QString, QString> numbers = numbersByToken(); // fails a record stored twice
    expectEachOnce(numbers, QStringLiteral("WZ"), kWizardRecords);
    expectEachOnce(numbers, QStringLiteral("CT"), kTaken);
    expectHoldingsOnTheirRecords(numbers);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM indi_acct")), kWizardRecords);
    QString logs;
    for (const QFileInfo& info : QDir(tmp(1)).entryInfoList(wizardLogs(), QDir::Files)) {
        QFile f(info.filePath());
        if (f.open(QIODevice::ReadOnly))
            logs += gbk::decode(f.readAll());
    }
    EXPECT_EQ(logs.count(QStringLiteral("文件中的这条记录此前已存为记录")), kTaken)
        << "the run read whole says where it found each";
}

// Two three-family imports at once, of different files and of the same file: each record of a run stored
// once under a number of its own, each log naming exactly its run's records.
TEST_P(ImportBesideOthers, TwoThreeFamilyImportsAtOnceStoreEachRecordOnceAndLogOnlyTheirOwn)
{
    const QString a = threeFamilyFile(QStringLiteral("a.iso"), QStringLiteral("TA"), kOtherRecords);
    const QString b = threeFamilyFile(QStringLiteral("b.iso"), QStringLiteral("TB"), kOtherRecords);
    startThreeFamily(1, a);
    startThreeFamily(2, b);
    runTogether();
    const QHash<QString, QString> numbers = numbersByToken();
    expectEachOnce(numbers, QStringLiteral("TA"), kOtherRecords);
    expectEachOnce(numbers, QStringLiteral("TB"), kOtherRecords);
    EXPECT_EQ(sorted(loggedStored(tmp(1), threeFamilyLogs())), numbersOf(numbers, QStringLiteral("TA")));
    EXPECT_EQ(sorted(loggedStored(tmp(2), threeFamilyLogs())), numbersOf(numbers, QStringLiteral("TB")));

    // The same file on both: each run stores every record once, under numbers the other never takes.
    for (const char* log : { "tmp1/log.txt", "tmp2/log.txt" })
        QFile::remove(dir.filePath(QString::fromLatin1(log)));
    const int before = count(QStringLiteral("SELECT count(*) FROM marc"));
    startThreeFamily(1, a);
    startThreeFamily(2, a);
    runTogether();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), before + 2 * kOtherRecords);
    const QStringList first = loggedStored(tmp(1), threeFamilyLogs());
    const QStringList second = loggedStored(tmp(2), threeFamilyLogs());
    EXPECT_EQ(first.size(), kOtherRecords);
    EXPECT_EQ(second.size(), kOtherRecords);
    const QStringList stored
        = rows(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no > '%1' ORDER BY marc_rec_no")
                   .arg(sorted(numbersOf(numbers, QStringLiteral("T"))).last()));
    EXPECT_EQ(sorted(first + second), stored) << "the logs name every record once between them";
}

// Two wizards on one file: each record stored once with its holdings once; the records the other stored
// meanwhile are counted apart, never as failures.
TEST_P(ImportBesideOthers, TwoWizardsOnOneFileStoreEachRecordOnceAndCountTheOthersApart)
{
    const QHash<QString, QString> numbers = runTwoWizardsOn(wizardFile(registerValue() + 1, kWizardRecords));
    QStringList logged = loggedStored(tmp(1), wizardLogs()) + loggedStored(tmp(2), wizardLogs());
    logged.removeDuplicates();
    EXPECT_EQ(sorted(logged), numbersOf(numbers, QStringLiteral("WZ")));
}

// Two wizards on one file whose every number a cataloguer's record holds: each wizard stores the file's
// records under numbers of their own. One is held between its look-up of its first record and its commit
// while the other comes to the same record: the other waits for it (on the shared server, seen from
// outside as a lock asked for and not given; on the embedded database at its write lock) and then finds
// the record there. Every record stored once,
// each log naming what its run stored new, and the records the other stored counted apart, never failed.
TEST_P(ImportBesideOthers, TwoWizardsRenumberingTheSameRecordsAtOnceStoreEachOnce)
{
    constexpr int kTaken = 40;
    const qint64 first = registerValue() + 1;
    startSaves(2, kTaken, 0);
    runTogether();
    ASSERT_EQ(registerValue(), first + kTaken - 1) << "the saves took every number of the file";
    const QString wizard = wizardFile(first, kTaken);
    ChildProgram* held = start(QStringLiteral("WizardAtItsLook"), 1, { wizard, QStringLiteral("Hold") });
    ASSERT_TRUE(held->waitReady()) << held->errors().toStdString();
    held->go();
    ASSERT_TRUE(held->waitReady()) << "held after its look-up: " << held->errors().toStdString();
    ChildProgram* other = start(QStringLiteral("WizardAtItsLook"), 2, { wizard, QStringLiteral("Say") });
    ASSERT_TRUE(other->waitReady()) << other->errors().toStdString();
    other->go();
    // On the embedded database the held one holds the write lock, which the other's first write (the
    // number it takes) waits for before it comes to ask.
    if (std::get<0>(GetParam()) == TestBackend::Postgres) {
        ASSERT_TRUE(other->waitForLine(QStringLiteral("asking"))) << other->errors().toStdString();
        expectTheOtherWizardWaitsOnTheServer(QStringLiteral("advisory"));
    }
    held->go();
    for (auto& c : children)
        EXPECT_TRUE(c->finish(600000)) << c->errors().toStdString(); // each counted no failure
    children.clear();

    const QHash<QString, QString> numbers = numbersByToken(); // fails a record stored twice
    expectEachOnce(numbers, QStringLiteral("WZ"), kTaken);
    expectEachOnce(numbers, QStringLiteral("CT"), kTaken);
    expectHoldingsOnTheirRecords(numbers);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM indi_acct")), kTaken);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM call_no_lst")), kTaken);
    QStringList logged = loggedStored(tmp(1), wizardLogs()) + loggedStored(tmp(2), wizardLogs());
    logged.removeDuplicates();
    EXPECT_EQ(sorted(logged), numbersOf(numbers, QStringLiteral("WZ")));
    // Each record is said stored new by one of the two logs, and the other's records in its own words.
    QString logs;
    for (int workstation : { 1, 2 })
        for (const QFileInfo& info : QDir(tmp(workstation)).entryInfoList(wizardLogs(), QDir::Files)) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly))
                logs += gbk::decode(f.readAll());
        }
    static const QRegularExpression storedNew(QStringLiteral("文件中的这条记录存为新记录(\\d{10})"));
    QStringList storedNewNumbers;
    for (auto m = storedNew.globalMatch(logs); m.hasNext();)
        storedNewNumbers << m.next().captured(1);
    EXPECT_EQ(sorted(storedNewNumbers), numbersOf(numbers, QStringLiteral("WZ"))) << logs.toStdString();
    // Each wizard says of each record where it stands: stored new, or found stored by the other.
    const qsizetype meanwhile = logs.count(QStringLiteral("文件中的这条记录已由另一工作站同时存为记录"));
    EXPECT_EQ(
        storedNewNumbers.size() + meanwhile + logs.count(QStringLiteral("文件中的这条记录此前已存为记录")), 2 * kTaken);
    // On the shared server the other waited for the held one's lock, and found its record under it; on the
    // embedded database it may have looked only after the held one's commit.
    if (std::get<0>(GetParam()) == TestBackend::Postgres) {
        EXPECT_GE(meanwhile, 1) << "the held record, found by the other under its lock";
    }
    EXPECT_FALSE(logs.contains(QStringLiteral("ORA-"))) << logs.toStdString();
}

// The file's records are stored already, without their holdings (a run of the file before its copies were
// added to it), and two wizards on the file at once add the holdings to the same records: each call number
// and copy is stored once, on its own record; what one wizard added the other counts as present, never as a
// failure or a refused holding, and no log holds the server's text.
TEST_P(ImportBesideOthers, TwoWizardsAddingHoldingsToTheSameStoredRecordsStoreEachOnce)
{
    const qint64 first = registerValue() + 1;
    startWizard(1, wizardFile(first, kWizardRecords, false));
    runTogether();
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), kWizardRecords);
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM indi_acct")), 0);
    for (int workstation : { 1, 2 })
        for (const QFileInfo& info : QDir(tmp(workstation)).entryInfoList(wizardLogs(), QDir::Files))
            QFile::remove(info.filePath());

    runTwoWizardsOn(wizardFile(first, kWizardRecords));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM item")), kWizardRecords);
    const QString logs = wizardLogText({ 1, 2 });
    EXPECT_FALSE(logs.contains(QStringLiteral("ORA-"))) << logs.toStdString();
    // Counted right: between them the two runs added each holding once, and each run counted every holding
    // as added or present.
    static const QRegularExpression outcome(QStringLiteral(
        "已有记录(\\d+)条（补入索书号(\\d+)个、复本(\\d+)册，已有索书号(\\d+)个、复本(\\d+)册），出错(\\d+)条；"
        "拒收馆藏(\\d+)项"));
    int addedCallNumbers = 0;
    int addedCopies = 0;
    int runs = 0;
    for (auto m = outcome.globalMatch(logs); m.hasNext(); ++runs) {
        const QRegularExpressionMatch run = m.next();
        EXPECT_EQ(run.captured(1).toInt(), kWizardRecords) << run.captured(0).toStdString();
        EXPECT_EQ(run.captured(2).toInt() + run.captured(4).toInt(), kWizardRecords) << run.captured(0).toStdString();
        EXPECT_EQ(run.captured(3).toInt() + run.captured(5).toInt(), kWizardRecords) << run.captured(0).toStdString();
        EXPECT_EQ(run.captured(6).toInt(), 0) << run.captured(0).toStdString();
        EXPECT_EQ(run.captured(7).toInt(), 0) << run.captured(0).toStdString();
        addedCallNumbers += run.captured(2).toInt();
        addedCopies += run.captured(3).toInt();
    }
    EXPECT_EQ(runs, 2) << logs.toStdString();
    EXPECT_EQ(addedCallNumbers, kWizardRecords);
    EXPECT_EQ(addedCopies, kWizardRecords);
}

// The same with one wizard held on the file's first record between the read of the holdings it holds and
// the write of those it lacks, while the other comes to the same record: the other waits for it (on the
// shared server, seen from outside as a lock asked for and not given; on the embedded database at its write
// lock) and then finds its holdings there. Neither counts a failure.
TEST_P(ImportBesideOthers, AWizardHeldBetweenReadingARecordsHoldingsAndWritingThemIsWaitedFor)
{
    const qint64 first = registerValue() + 1;
    startWizard(1, wizardFile(first, kWizardRecords, false));
    runTogether();
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), kWizardRecords);
    for (const QFileInfo& info : QDir(tmp(1)).entryInfoList(wizardLogs(), QDir::Files))
        QFile::remove(info.filePath());

    const QString wizard = wizardFile(first, kWizardRecords);
    ChildProgram* held = start(QStringLiteral("WizardAtItsLook"), 1, { wizard, QStringLiteral("HoldHoldings") });
    ASSERT_TRUE(held->waitReady()) << held->errors().toStdString();
    held->go();
    ASSERT_TRUE(held->waitReady()) << "held after its read of the holdings: " << held->errors().toStdString();
    ChildProgram* other = startWizard(2, wizard);
    ASSERT_TRUE(other->waitReady()) << other->errors().toStdString();
    other->go();
    if (std::get<0>(GetParam()) == TestBackend::Postgres)
        expectTheOtherWizardWaitsOnTheServer();
    held->go();
    for (auto& c : children)
        EXPECT_TRUE(c->finish(600000)) << c->errors().toStdString(); // each counted no failure
    children.clear();

    const QHash<QString, QString> numbers = numbersByToken();
    expectEachOnce(numbers, QStringLiteral("WZ"), kWizardRecords);
    expectHoldingsOnTheirRecords(numbers);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM indi_acct")), kWizardRecords);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM call_no_lst")), kWizardRecords);
    const QString logs = wizardLogText({ 1, 2 });
    EXPECT_FALSE(logs.contains(QStringLiteral("ORA-"))) << logs.toStdString();
}

OSTREL_STORE_PARAMS(ImportBesideOthers);
