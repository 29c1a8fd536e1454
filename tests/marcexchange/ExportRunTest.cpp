// The run frame of step 6 with a writer that records what it is given, on both backends: the
// question and the save box, the record list and its count, a failing select, a failing record and
// the close box during a run.
#include "ExportFixture.h"

#include "core/JobPages.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/StoppedJob.h"
#include "core/SysParams.h"
#include "core/MessagePrompt.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marcexchange/ExportWriters.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmExport02.h"
#include "marcexchange/frmExport03.h"
#include "marcexchange/frmExport06.h"
#include "shell/WindowRegistry.h"
#include "support/FailingDisk.h"
#include "support/FailingFiles.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestDataFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>

namespace {

class ExportRun : public ExportWizardTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    ExportRun()
        : ExportWizardTest(GetParam())
    {
    }

    // Walks the standard road (the route file's first route searched for the text given, when one is given;
    // step 3's document type, country and language "<不定>" unless keepFilters, which leaves the lists as
    // step 3 loads them) and plays step 6.
    void runStep6(
        const std::function<void(frmExport06&)>& play, const QString& searchFor = {}, bool keepFilters = false)
    {
        WizardPlayer player;
        player.then(QStringLiteral("frmExport01"), [](WizardStep& s) { s.cmdNext->click(); })
            .then(QStringLiteral("frmExport02"),
                [searchFor](WizardStep& s) {
                    auto& step = static_cast<frmExport02&>(s);
                    if (step.chkMoveBatch->isChecked())
                        Tick(step.chkMoveBatch);
                    if (!searchFor.isEmpty()) {
                        step.cboConList->setFocus();
                        QTest::keyClick(step.cboConList, Qt::Key_Down);
                        QTest::keyClicks(step.txtCond, searchFor);
                    }
                    step.cmdNext->click();
                })
            .then(QStringLiteral("frmExport03"),
                [keepFilters](WizardStep& s) {
                    auto& step = static_cast<frmExport03&>(s);
                    if (!keepFilters)
                        for (QComboBox* any : { step.cboDocType, step.cboCountryCode, step.cboLangCode })
                            any->setCurrentIndex(any->count() - 1); // "<不定>"
                    s.cmdNext->click();
                })
            .then(QStringLiteral("frmExport04"), [](WizardStep& s) { s.cmdNext->click(); })
            .then(QStringLiteral("frmExport05"), [](WizardStep& s) { s.cmdNext->click(); })
            .then(QStringLiteral("frmExport06"), [&](WizardStep& s) {
                auto& step = static_cast<frmExport06&>(s);
                writerLog.window = &step;
                play(step);
                if (step.isVisible())
                    step.cmdExit->click();
            });
        player.start();
        runWizardFromMenu();
        EXPECT_EQ(player.remaining(), 0);
    }
    // Step 6 played once in each export kind through the real writers: the question answered OK and the
    // output named in the save box, play once the kind is chosen, check once its run has ended.
    void exportEachKind(ScriptedMessages& messages, const QString& output,
        const std::function<void(frmExport06&)>& play, const std::function<void(ExportKind)>& check,
        bool keepFilters = false)
    {
        SetExportWriterFactory(MakeExportWriter);
        for (ExportKind kind : ExportKinds()) {
            SCOPED_TRACE(int(kind));
            messages.answer(PromptAnswer::Ok);
            ScriptedFileDialogs dialogs;
            dialogs.answerSave(output);
            runStep6(
                [&](frmExport06& step) {
                    MarcExchangeParam.ExportType = kind;
                    play(step);
                },
                {}, keepFilters);
            check(kind);
        }
    }
    QString outFile() const { return database.folder().filePath(QStringLiteral("out.mrc")); }
    // The two records of the CNMARC fixture stored, with a call number and a copy each: their numbers.
    QStringList storeRecordsWithHoldings()
    {
        QFile fixture(TestDataFolder() + QStringLiteral("/marc/cnmarc.iso"));
        EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QByteArray bytes = fixture.readAll();
        QStringList stored;
        for (QByteArrayView text : SplitIsoRecords(bytes)) {
            MarcRecord record;
            EXPECT_EQ(IsoBytesToMarc(text, record), 0);
            record.marc_type = QStringLiteral("C");
            record.use_flag = QStringLiteral("4");
            EXPECT_EQ(SaveMarc(record, 0), 0) << gErrDesc.toStdString();
            stored << record.recno;
        }
        for (int i = 0; i < stored.size(); ++i) {
            execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('%1', 'K%2', '01')")
                        .arg(stored[i])
                        .arg(i));
            execute(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, location, call_no, bar_code) VALUES "
                                   "('P%2', '%1', 'A', 'K%2', 'B%2')")
                        .arg(stored[i])
                        .arg(i));
        }
        return stored;
    }
};

TEST_P(ExportRun, TheQuestionAndTheSaveBoxMayStopItAndAnEmptyListSaysNothingWasExported)
{
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    messages.answer({ PromptAnswer::Cancel, PromptAnswer::Ok, PromptAnswer::Ok });
    dialogs.answerSave(QString()).answerSave(database.folder().filePath(QStringLiteral("out")));
    runStep6([&](frmExport06& step) {
        step.cmdFinish->click(); // the question cancelled
        EXPECT_TRUE(dialogs.requests().isEmpty());
        step.cmdFinish->click(); // the save box cancelled
        EXPECT_TRUE(step.cmdFinish->isEnabled());
        EXPECT_TRUE(writerLog.opened.isEmpty());
        step.cmdFinish->click();
        EXPECT_EQ(step.ChosenFile, outFile()) << "the default extension";
        EXPECT_EQ(step.lblNum->text(), QStringLiteral("0"));
        EXPECT_FALSE(step.cmdFinish->isEnabled()) << "another run goes back to step 5 first";
        EXPECT_TRUE(step.cmdBack->isEnabled());
        EXPECT_TRUE(step.cmdExit->isEnabled());
    });
    EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "QBM006", "QBM006", "" }));
    EXPECT_EQ(messages.texts().value(3), QStringLiteral("没有符合导出条件的记录，没有导出任何记录。"));
    ASSERT_EQ(dialogs.requests().size(), 2);
    EXPECT_EQ(dialogs.requests()[0].title, QStringLiteral("MARC输出文件目录设置"));
    EXPECT_EQ(dialogs.requests()[0].filters, QStringList { QStringLiteral("Marc组文件 (*.mrc)") });
    EXPECT_EQ(writerLog.opened, QStringList { outFile() });
    EXPECT_EQ(writerLog.closed, 1);
    EXPECT_TRUE(QFile::exists(outFile()));
}

// The run reads its record numbers a page of a thousand at a time: a selection of exactly a page and one
// of a record more are each written whole, in order, once, with the count shown.
TEST_P(ExportRun, ASelectionOfAWholePageOrOfOneRecordMoreIsWrittenWholeInOrder)
{
    ASSERT_EQ(JobPageRows(), 1000);
    for (const int records : { 1000, 1001 }) {
        SCOPED_TRACE(records);
        execute(QStringLiteral("DELETE FROM marc"));
        addRecords(1, records);
        writerLog.records.clear();
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        ScriptedFileDialogs dialogs;
        dialogs.answerSave(outFile());
        runStep6([&](frmExport06& step) {
            step.cmdFinish->click();
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("%1/%1").arg(records));
        });
        QStringList expected;
        for (int n = 1; n <= records; ++n)
            expected << RecNo(n);
        EXPECT_EQ(writerLog.records, expected);
        EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "ICM302" }));
    }
}

// Another workstation changes the records while the run goes: a record deleted before the run reads its
// page is not met, and leaves nothing undone; one added among the numbers ahead of the run is written and
// counted; one added past the last number the run counted at its start is left for the next run.
TEST_P(ExportRun, RecordsDeletedOrAddedDuringTheRunAreMetAsTheirPageIsRead)
{
    SetJobPageRows(3);
    struct DefaultPages
    {
        ~DefaultPages() { SetJobPageRows(0); }
    } restore;
    const struct
    {
        const char* what;
        QList<int> stored; // before the run
        int at; // the record during which the others change
        QList<int> deleted;
        QList<int> added;
        QList<int> written;
        QString counted; // the count shown at the end
    } cases[] {
        { "deleted", { 1, 2, 3, 4, 6, 7, 8, 9, 10 }, 2, { 3, 8, 9 }, { 5, 11 }, { 1, 2, 3, 4, 5, 6, 7, 10 },
            QStringLiteral("8/8") },
        { "added", { 1, 2, 3, 7 }, 1, {}, { 5, 6, 8 }, { 1, 2, 3, 5, 6, 7 }, QStringLiteral("6/6") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        execute(QStringLiteral("DELETE FROM marc"));
        for (const int n : c.stored)
            addRecords(n, n);
        writerLog.records.clear();
        writerLog.atRecord = [&](const QString& recno) {
            if (recno != RecNo(c.at))
                return;
            for (const int n : c.deleted)
                execute(QStringLiteral("DELETE FROM marc WHERE marc_rec_no = '%1'").arg(RecNo(n)));
            for (const int n : c.added)
                addRecords(n, n);
        };
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        ScriptedFileDialogs dialogs;
        dialogs.answerSave(outFile());
        runStep6([&](frmExport06& step) {
            step.cmdFinish->click();
            EXPECT_EQ(step.lblNum->text(), c.counted);
        });
        QStringList written;
        for (const int n : c.written)
            written << RecNo(n);
        // 3 was in the page in hand when it was deleted: it is tried as the run found it.
        EXPECT_EQ(writerLog.records, written);
        // Records deleted ahead of the run left its selection: named apart, never as undone.
        QStringList codes { "QBM006", "ICM302" };
        if (!c.deleted.isEmpty())
            codes.insert(1, QString());
        EXPECT_EQ(messages.codes(), codes) << "nothing reported undone";
        if (!c.deleted.isEmpty()) {
            EXPECT_TRUE(messages.texts().value(1).contains(QStringLiteral("不在所选范围")))
                << messages.texts().join(u'\n').toStdString();
        }
    }
    writerLog.atRecord = nullptr;
}

// Records chosen by their call numbers, read a record a page: another workstation changes a call number
// after the count, so that a record counted no longer matches (or one not counted now does) before the
// run reads its page. The run ends whole: the record that left is not written and is named as changed or
// deleted, never as undone or as a stop, and the count shown is what the run met.
TEST_P(ExportRun, ACallNumberChangedElsewhereAfterTheCountLeavesARecordOutAsAWholeRun)
{
    SetJobPageRows(1);
    struct DefaultPages
    {
        ~DefaultPages() { SetJobPageRows(0); }
    } restore;
    writeRouteFile(QStringLiteral("[导出使用检索途径]\r\n001=索书号:91\r\n"));
    const struct
    {
        const char* what;
        const char* change; // made by the other workstation while record 1 is written
        QList<int> written;
        QString counted;
        bool left;
    } cases[] {
        { "out of the selection", "UPDATE call_no_lst SET call_no = 'T2' WHERE call_no = 'K2'", { 1, 3 },
            QStringLiteral("3/3"), true },
        { "into the selection among the counted", "UPDATE call_no_lst SET call_no = 'K4' WHERE call_no = 'T4'",
            { 1, 2, 3, 4 }, QStringLiteral("5/5"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        execute(QStringLiteral("DELETE FROM marc"));
        execute(QStringLiteral("DELETE FROM call_no_lst"));
        addRecords(1, 5);
        // Record 4 matches no "k" call number until the second case changes it; 5 stands past it.
        execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('%1', 'K1', '01'), "
                               "('%2', 'K2', '01'), ('%3', 'K3', '01'), ('%4', 'T4', '01'), ('%5', 'K5', '01')")
                    .arg(RecNo(1), RecNo(2), RecNo(3), RecNo(4), RecNo(5)));
        OtherWorkstation other(database);
        writerLog.records.clear();
        writerLog.atRecord = [&](const QString& recno) {
            if (recno == RecNo(1)) {
                EXPECT_TRUE(other.run({ QString::fromLatin1(c.change) })) << other.lastError().toStdString();
            }
        };
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        ScriptedFileDialogs dialogs;
        dialogs.answerSave(outFile());
        runStep6(
            [&](frmExport06& step) {
                step.cmdFinish->click();
                EXPECT_EQ(step.lblNum->text(), c.counted);
            },
            QStringLiteral("k"));
        QStringList written;
        for (const int n : c.written)
            written << RecNo(n);
        written << RecNo(5);
        EXPECT_EQ(writerLog.records, written);
        QStringList codes { "QBM006", "ICM302" };
        if (c.left)
            codes.insert(1, QString());
        EXPECT_EQ(messages.codes(), codes) << messages.texts().join(u'\n').toStdString();
        if (c.left) {
            const QString said = messages.texts().value(1);
            EXPECT_TRUE(said.contains(QStringLiteral("其中1条在运行中已不在所选范围"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("修改"))) << "an edit is no delete: " << said.toStdString();
        }
    }
    writerLog.atRecord = nullptr;
}

TEST_P(ExportRun, EveryRecordIsGivenOnceAndAFailedRecordIsCountedInsteadOfTheEndMessage)
{
    addRecords(1, 3);
    execute(QStringLiteral("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('%1', '03', "
                           "'WANG A'), ('%1', '03', 'WANG B'), ('%2', '03', 'WANG C')")
                .arg(RecNo(1), RecNo(3)));
    writeRouteFile(QStringLiteral("[导出使用检索途径]\r\n001=责任者:03\r\n"));
    ScriptedMessages messages;
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Ok });
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(outFile()).answerSave(outFile());
    runStep6(
        [&](frmExport06& step) {
            step.cmdFinish->click();
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("2/2"));
            EXPECT_EQ(writerLog.records, (QStringList { RecNo(1), RecNo(3) }));
        },
        QStringLiteral("wang"));
    EXPECT_EQ(MarcExchangeParam.JoinKind, QStringLiteral("marc_idx"));
    EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "ICM302" }));

    // A list read from the index rows themselves holds a number once per term.
    writerLog.records.clear();
    writerLog.selection = { QStringLiteral("marc_idx"), QStringLiteral("marc_rec_no"), QString(), true };
    writerLog.failAt = RecNo(1);

    messages.clearShown();
    runStep6(
        [&](frmExport06& step) {
            step.cmdFinish->click();
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("2/2")) << "the repeated number counts once";
        },
        QStringLiteral("wang"));
    EXPECT_EQ(writerLog.records, (QStringList { RecNo(1), RecNo(3) }));
    EXPECT_EQ(messages.arguments(), (QStringList { "QBM006", "EBM0301条记录（0000000001）" }));
    EXPECT_TRUE(TodaysLogLines().join(u'\n').contains(RecNo(1)));
}

// Records chosen by their call numbers: a record with two call numbers that both match is one record,
// counted once and written once, and the run's end says nothing of records that left the selection.
TEST_P(ExportRun, ARecordFoundByTwoOfItsCallNumbersIsCountedAndWrittenOnce)
{
    addRecords(1, 3);
    execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('%1', 'K1/1', '01'), "
                           "('%1', 'K1/2', '01'), ('%2', 'K2', '01'), ('%3', 'T3', '01')")
                .arg(RecNo(1), RecNo(2), RecNo(3)));
    writeRouteFile(QStringLiteral("[导出使用检索途径]\r\n001=索书号:91\r\n"));
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(outFile());
    runStep6(
        [&](frmExport06& step) {
            step.cmdFinish->click();
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("2/2"));
        },
        QStringLiteral("k"));
    EXPECT_EQ(MarcExchangeParam.JoinKind, QStringLiteral("call_no"));
    EXPECT_EQ(writerLog.records, (QStringList { RecNo(1), RecNo(2) }));
    EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "ICM302" })) << messages.texts().join(u'\n').toStdString();
    EXPECT_FALSE(TodaysLogLines().join(u'\n').contains(QStringLiteral("不在所选范围")))
        << TodaysLogLines().join(u'\n').toStdString();
}

TEST_P(ExportRun, AFailedRecordSelectShowsItsMessageAndDropsTheFiles)
{
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(outFile());
    writerLog.selection = { QStringLiteral("no_such_table"), QStringLiteral("marc_rec_no") };
    runStep6([&](frmExport06& step) {
        step.cmdFinish->click();
        EXPECT_TRUE(step.cmdExit->isEnabled());
    });
    // The select's failure with its cause, never "读取MARC记录失败！" alone.
    EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "ECM012" }));
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("no_such_table"))) << messages.last().text.toStdString();
    EXPECT_TRUE(writerLog.records.isEmpty());
    EXPECT_EQ(writerLog.closed, 0);
    EXPECT_EQ(writerLog.dropped, 1);
}

// A record whose file the disk does not take stops the run there: its files are dropped, never put in
// place of an earlier export, and the reason is shown.
TEST_P(ExportRun, ARunTheDiskStopsDropsItsFilesAndSaysWhy)
{
    addRecords(1, 3);
    writerLog.stopAt = RecNo(2);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(outFile());
    runStep6([&](frmExport06& step) { step.cmdFinish->click(); });
    EXPECT_EQ(writerLog.records, (QStringList { RecNo(1), RecNo(2) }));
    EXPECT_EQ(writerLog.closed, 0);
    EXPECT_EQ(writerLog.dropped, 1);
    EXPECT_TRUE(messages.texts().join(u'\n').contains(QStringLiteral("磁盘已满"))) << messages.texts().join(u'\n').toStdString();
}

TEST_P(ExportRun, ClosingTheWindowDuringRecord5Of100EndsTheRunAfterItAndTheWizardWithIt)
{
    addRecords(1, 100);
    writerLog.closeWindowAt = RecNo(5);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(outFile());
    QPointer<frmExport06> step6;
    QString figure;
    runStep6([&](frmExport06& step) {
        step6 = &step;
        step.cmdFinish->click();
        EXPECT_EQ(step.CancelRequested, -1);
        EXPECT_FALSE(step.isVisible());
        figure = step.lblNum->text();
    });
    EXPECT_EQ(writerLog.records.size(), 5);
    EXPECT_EQ(writerLog.records.last(), RecNo(5));
    EXPECT_EQ(writerLog.closed, 1);
    EXPECT_EQ(figure, QStringLiteral("5/100"));
    EXPECT_FALSE(messages.codes().contains(QStringLiteral("ICM302")));
    EXPECT_EQ(messages.arguments().last(),
        QStringLiteral(
            "EMARC导出程序已停止（窗口已关闭），停在记录0000000005。共100条记录：已导出5条，出错0条，95条没有导出。"
            "详细信息已写入日志。"));
    EXPECT_TRUE(step6.isNull()) << "the wizard is unloaded once the run has returned";
}

// The window closed during record 3 after another workstation deleted records the run counted past it:
// only the records still there count as never exported. With none left, the close stopped nothing: the
// run ended whole, its files kept, and the end says how many counted records left the selection.
TEST_P(ExportRun, AStopAfterRecordsDeletedAheadCountsOnlyThoseStillThereAsLeftOut)
{
    const struct
    {
        const char* what;
        int stored;
        QList<int> deleted; // while record 1 is written
        QString said; // the box after the start's question
    } cases[] {
        { "none left past it", 5, { 4, 5 },
            QStringLiteral("MARC导出程序已做完。开始时统计5条记录，其中2条在运行中已不在所选范围") },
        { "some left past it", 6, { 5 },
            QStringLiteral(
                "MARC导出程序已停止（窗口已关闭），停在记录0000000003。共5条记录：已导出3条，出错0条，2条没有导出。") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        execute(QStringLiteral("DELETE FROM marc"));
        addRecords(1, c.stored);
        OtherWorkstation other(database);
        writerLog.records.clear();
        writerLog.closed = 0;
        writerLog.closeWindowAt = RecNo(3);
        writerLog.atRecord = [&](const QString& recno) {
            for (const int n : c.deleted)
                if (recno == RecNo(1)) {
                    EXPECT_TRUE(
                        other.run({ QStringLiteral("DELETE FROM marc WHERE marc_rec_no = '%1'").arg(RecNo(n)) }))
                        << other.lastError().toStdString();
                }
        };
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        ScriptedFileDialogs dialogs;
        dialogs.answerSave(outFile());
        runStep6([&](frmExport06& step) { step.cmdFinish->click(); });
        EXPECT_EQ(writerLog.records, (QStringList { RecNo(1), RecNo(2), RecNo(3) }));
        EXPECT_EQ(writerLog.closed, 1) << "what the operator stopped is theirs to keep";
        EXPECT_EQ(messages.texts().size(), 2) << messages.texts().join(u'\n').toStdString();
        EXPECT_TRUE(messages.texts().value(1).contains(c.said)) << messages.texts().join(u'\n').toStdString();
    }
    writerLog.atRecord = nullptr;
    writerLog.closeWindowAt.clear();
}

TEST_P(ExportRun, AnUnknownExportTypeRunsNoWriter)
{
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(outFile());
    runStep6([&](frmExport06& step) {
        MarcExchangeParam.ExportType = ExportKind(5);
        step.cmdFinish->click();
        EXPECT_FALSE(step.cmdFinish->isEnabled());
        EXPECT_TRUE(step.cmdBack->isEnabled());
    });
    EXPECT_TRUE(writerLog.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(outFile()));
    EXPECT_EQ(messages.codes(), QStringList { QStringLiteral("QBM006") });
}

TEST_P(ExportRun, TheExportClickRunsTheRealWriterOfEachFormat)
{
    storeRecordsWithHoldings();
    ScriptedMessages messages;
    exportEachKind(
        messages, outFile(),
        [&](frmExport06& step) {
            step.cmdFinish->click();
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("2/2"));
        },
        [&](ExportKind kind) {
            const bool internal = kind == ExportKind::InternalMarc;
            QFile out(outFile());
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            const QByteArray text = out.readAll();
            const QList<QByteArrayView> written = SplitIsoRecords(text);
            ASSERT_EQ(written.size(), 2);
            MarcRecord first;
            ASSERT_EQ(IsoBytesToMarc(written[0], first), 0);
            ResetMarcCursor();
            EXPECT_EQ(NextSubfieldValue(first, QStringLiteral("905a")),
                internal ? QStringLiteral("K0") : QStringLiteral("G25-54/12"))
                << "the internal format replaces the stored 905; standard MARC without holdings keeps it";
            ResetMarcCursor();
            EXPECT_EQ(NextSubfieldValue(first, QStringLiteral("906d")), internal ? QStringLiteral("B0") : QString());
        });
    EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "ICM302", "QBM006", "ICM302" }));
}

// The export on the embedded database whose disk fails a wait for it, or a write, or has no room left, in
// each kind and shape (one file, a split set of a record a file, a file for each holding location): the
// export commits nothing, so it waits for nothing of the database's and is never stopped by such a fault;
// the files it puts in place of an earlier export hold every record.
TEST_P(ExportRun, AnExportOnAFailingDatabaseDiskPutsEveryRecordInPlaceOfTheEarlierFile)
{
    if (GetParam() != TestBackend::Sqlite)
        GTEST_SKIP() << "the disk is the embedded database's";
    storeRecordsWithHoldings();
    SetExportWriterFactory(MakeExportWriter);
    const QDir tmp(GetSysInfo(13).toString()); // where the files for each location go
    const struct
    {
        const char* what;
        PowerCut::Fault fault;
        int after;
        int error;
    } cases[] = {
        { "the first wait fails", PowerCut::Fault::Sync, 0, EIO },
        { "the second wait fails", PowerCut::Fault::Sync, 1, EIO },
        { "a write fails", PowerCut::Fault::Write, 0, EIO },
        { "a write comes back short", PowerCut::Fault::ShortWrite, 0, ENOSPC },
        { "the disk full from the first write on", PowerCut::Fault::DiskFull, 0, ENOSPC },
    };
    const struct
    {
        const char* what;
        ExportKind kind;
        int recordsPerFile; // a split set (0: one file)
        bool byLocation; // a file for each holding location
    } shapes[] = {
        { "internal, one file", ExportKind::InternalMarc, 0, false },
        { "standard, one file", ExportKind::StandardMarc, 0, false },
        { "standard, a record a file", ExportKind::StandardMarc, 1, false },
        { "internal, a file for the location", ExportKind::InternalMarc, 0, true },
    };
    // The files the shapes write: the location files, the chosen file and its split set.
    const auto files = [&] {
        QStringList paths;
        for (const QString& name : tmp.entryList({ QStringLiteral("*.mrc") }, QDir::Files))
            paths << tmp.filePath(name);
        paths << SplitFilesOnDisk(outFile());
        if (QFile::exists(outFile()))
            paths << outFile();
        return paths;
    };
    for (const auto& shape : shapes)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << shape.what);
            for (const QString& path : files())
                ASSERT_TRUE(QFile::remove(path));
            {
                QFile earlier(shape.recordsPerFile > 0 ? SplitFileName(outFile(), 0) : outFile());
                ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(earlier.write("an earlier export\r\n"), 19);
            }
            FailingDisk disk;
            ASSERT_TRUE(disk.connected());
            disk.power().fail(c.fault, c.after, c.error);
            ScriptedMessages messages;
            // The question before the export; a split set's, before the earlier set goes.
            if (shape.recordsPerFile > 0)
                messages.answer({ PromptAnswer::Ok, PromptAnswer::Ok });
            else
                messages.answer(PromptAnswer::Ok);
            ScriptedFileDialogs dialogs;
            dialogs.answerSave(outFile());
            runStep6([&](frmExport06& step) {
                MarcExchangeParam.ExportType = shape.kind;
                MarcExchangeParam.RecordsPerFile = shape.recordsPerFile;
                if (shape.byLocation) {
                    MarcExchangeParam.AllLocations = 0;
                    MarcExchangeParam.Locations = QStringList { QStringLiteral("A") };
                    MarcExchangeParam.SplitByLocation = 1;
                }
                step.cmdFinish->click();
                EXPECT_EQ(step.lblNum->text(), QStringLiteral("2/2"));
            });
            EXPECT_EQ(messages.codes().last(), QStringLiteral("ICM302")) << messages.texts().join(u'\n').toStdString();
            int records = 0;
            for (const QString& path : files()) {
                QFile out(path);
                ASSERT_TRUE(out.open(QIODevice::ReadOnly));
                const QByteArray bytes = out.readAll();
                if (shape.byLocation && path == outFile())
                    continue; // the chosen file, left as it was: the records go to the location's file
                EXPECT_FALSE(bytes.startsWith("an earlier export")) << path.toStdString();
                records += int(SplitIsoRecords(bytes).size());
            }
            EXPECT_EQ(records, 2) << files().join(u' ').toStdString();
        }
}

// Today's log failing during an export: a line the disk does not take (a failed record's, or the line of a
// run the export file's disk stopped), or a failed wait for the run's lines at its end, is said in the end's
// box in the system's words, in place of sending the user to the log (a stopped run's box, and the box of
// the records left out alike); it costs the run none of its files: a whole run's files are put in place, a
// stopped run's dropped for its own reason only.
TEST_P(ExportRun, TodaysLogFailingDuringAnExportIsSaidAndCostsNoFile)
{
    addRecords(1, 3);
    const QString logLost = LogNotWrittenWords(QString::fromLocal8Bit(std::strerror(EIO)));
    using Fault = PowerCut::Fault;
    const struct
    {
        const char* what;
        Fault fault;
        bool stops; // the second record's file is not taken (else the record fails)
    } cases[] = {
        { "a failed record, the log works", Fault::None, false },
        { "a failed record whose line is not written", Fault::Write, false },
        { "a failed record, the wait for the lines at the end fails", Fault::Sync, false },
        { "a stopped run, the log works", Fault::None, true },
        { "a stopped run whose record's line is not written", Fault::Write, true },
        { "a stopped run whose line is not on the disk", Fault::Sync, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writerLog.records.clear();
        writerLog.closed = writerLog.dropped = 0;
        writerLog.failAt = c.stops ? QString() : RecNo(2);
        writerLog.stopAt = c.stops ? RecNo(2) : QString();
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        ScriptedFileDialogs dialogs;
        dialogs.answerSave(outFile());
        {
            const FailingFiles disk(c.fault, 0, EIO, LogFileName());
            runStep6([&](frmExport06& step) { step.cmdFinish->click(); });
            EXPECT_EQ(disk.faultCame(), c.fault != Fault::None);
        }
        EXPECT_EQ(writerLog.closed, c.stops ? 0 : 1);
        EXPECT_EQ(writerLog.dropped, c.stops ? 1 : 0);
        const QString shown = messages.texts().join(u'\n');
        EXPECT_EQ(shown.contains(logLost), c.fault != Fault::None) << shown.toStdString();
        // The end's box (a stopped run's, or the records left out, EBM030) sends its user to the log only when
        // the log took its lines.
        EXPECT_EQ(shown.contains(JobWords().closing), c.fault == Fault::None) << shown.toStdString();
        EXPECT_TRUE(TodaysLogLines().join(u'\n').contains(RecNo(2)) || c.fault == Fault::Write);
    }
}

// A value that holds a carriage return or a line feed is written as stored in both formats, never as
// a blank, and the file reads back whole through the loaders' reader: each record as it was, the
// records after it too.
TEST_P(ExportRun, ALineBreakInAValueIsWrittenAsStoredAndReadsBackWhole)
{
    const QStringList stored = storeRecordsWithHoldings();
    MarcRecord record = LoadMarc(stored[0]);
    ASSERT_GT(record.count, 0);
    ASSERT_EQ(DeleteMarcField(record, u"200"), 0);
    ASSERT_EQ(AddMarcField(record,
                  MarcField { FixedText<3>(u"200"), QStringLiteral("1 "),
                      QStringLiteral("\x1F") + QStringLiteral("a上\r中\n下") }),
        0);
    ASSERT_EQ(SaveMarc(record, 0), 0) << gErrDesc.toStdString();
    ScriptedMessages messages;
    exportEachKind(
        messages, outFile(), [&](frmExport06& step) { step.cmdFinish->click(); },
        [&](ExportKind) {
            IsoFileReader reader(outFile());
            ASSERT_TRUE(reader.open(nullptr));
            QStringList titles;
            IsoFilePiece piece;
            while (reader.next(piece)) {
                MarcRecord back;
                ASSERT_TRUE(piece.isRecord);
                ASSERT_EQ(IsoBytesToMarc(piece.bytes, back), 0);
                ResetMarcCursor();
                titles << NextSubfieldValue(back, QStringLiteral("200a"));
            }
            EXPECT_EQ(titles.size(), 2);
            EXPECT_EQ(titles.value(0), QStringLiteral("上\r中\n下"));
        });
    EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "ICM302", "QBM006", "ICM302" }));
}

// Step 3's filters as it loads them (a document type, a country and a language) match none of the
// stored records: each writer says that nothing was exported, never that the export is done.
TEST_P(ExportRun, TheDefaultFiltersMatchingNoRecordEndWithNothingExportedNotTheEndMessage)
{
    storeRecordsWithHoldings();
    ScriptedMessages messages;
    exportEachKind(
        messages, outFile(),
        [&](frmExport06& step) {
            EXPECT_FALSE(MarcExchangeParam.DocTypeCode.isEmpty()) << "the filters step 3 loads with";
            EXPECT_FALSE(MarcExchangeParam.CountryCode.isEmpty());
            EXPECT_FALSE(MarcExchangeParam.LangCode.isEmpty());
            step.cmdFinish->click();
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("0"));
        },
        [&](ExportKind) { EXPECT_FALSE(QFile::exists(outFile())) << "an empty file would pass for an export"; }, true);
    EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "", "QBM006", "" }));
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("没有符合导出条件的记录，没有导出任何记录。"));
    EXPECT_FALSE(messages.codes().contains(QStringLiteral("ICM302")));
}

// An export that matches no record over an earlier file of its name takes the earlier file away (it would
// pass for this run's); when the sync of its folder fails, the removal may not outlive a cut, and the run
// says why instead of that nothing was exported.
TEST_P(ExportRun, AnEmptyExportWhoseRemovalOfTheEarlierFileIsNotSyncedSaysTheDisksReason)
{
    storeRecordsWithHoldings();
    const QString reason = QString::fromLocal8Bit(std::strerror(EIO));
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "the folder's sync fails" : "the disk works");
        ScriptedMessages messages;
        exportEachKind(
            messages, outFile(),
            [&](frmExport06& step) {
                QFile earlier(outFile());
                ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(earlier.write("an earlier export\r\n"), 19);
                earlier.close();
                const FailingFiles disk(fails ? PowerCut::Fault::Sync : PowerCut::Fault::None, 0, EIO);
                step.cmdFinish->click();
                EXPECT_EQ(disk.faultCame(), fails);
            },
            [&](ExportKind) {
                EXPECT_EQ(messages.texts().value(1).contains(reason), fails) << messages.texts().value(1).toStdString();
                EXPECT_FALSE(QFile::exists(outFile()));
                messages.clearShown();
            },
            true);
    }
}

// The database's files chosen as the output, by any path that names them: each format refuses them
// before it opens anything, says why, and the catalogue stays whole.
TEST_P(ExportRun, TheDatabasesFilesAreNoOutputOfEitherFormat)
{
    const QString db = database.sqliteFile();
    if (db.isEmpty())
        GTEST_SKIP() << "the shared server's database is no file here";
    storeRecordsWithHoldings();
    const QStringList outputs { db, QFileInfo(db).absolutePath() + QStringLiteral("/./") + QFileInfo(db).fileName(),
        db + QStringLiteral("-wal") };
    for (const QString& output : outputs) {
        SCOPED_TRACE(output.toStdString());
        ScriptedMessages messages;
        exportEachKind(
            messages, output, [&](frmExport06& step) { step.cmdFinish->click(); },
            [&](ExportKind) {
                ASSERT_EQ(messages.texts().size(), 2);
                EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("数据库")))
                    << messages.texts().last().toStdString();
                EXPECT_GT(QFileInfo(db).size(), 0);
                EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM marc")), QStringList { "2" });
                messages.clearShown();
            });
    }
}

// A split export beside the split files of an earlier, longer run of the same name: the Export click
// asks before they go; refused, the run writes nothing; accepted, only this run's files remain.
TEST_P(ExportRun, ASplitExportAsksBeforeItRemovesTheFilesOfAnEarlierRun)
{
    storeRecordsWithHoldings();
    SetExportWriterFactory(MakeExportWriter);
    for (const char* stale : { ".000", ".001", ".002", ".003" }) {
        QFile f(outFile() + QString::fromLatin1(stale));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
    }
    ScriptedMessages messages;
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Cancel, PromptAnswer::Ok, PromptAnswer::Ok });
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(outFile()).answerSave(outFile());
    for (int run = 0; run < 2; ++run) {
        runStep6([&](frmExport06& step) {
            MarcExchangeParam.ExportType = ExportKind::StandardMarc;
            MarcExchangeParam.RecordsPerFile = 1;
            step.cmdFinish->click();
        });
        if (run == 0) {
            EXPECT_EQ(SplitFilesOnDisk(outFile()).size(), 4);
            QFile first(outFile() + QStringLiteral(".000"));
            ASSERT_TRUE(first.open(QIODevice::ReadOnly));
            EXPECT_EQ(first.readAll(), QByteArray("earlier\r\n")) << "nothing written";
        }
    }
    EXPECT_EQ(SplitFilesOnDisk(outFile()), (QStringList { outFile() + ".000", outFile() + ".001" }));
    EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "", "QBM006", "", "ICM302" }));
    EXPECT_TRUE(messages.texts().value(1).contains(QStringLiteral("4个文件")));
}

// The server ends the session while the first record's call numbers are read: the writer stops the
// run, the reconnect is offered, the end says the export stopped there with the record failed and the
// one never tried, and the next Export writes them all.
TEST_P(ExportRun, ALostConnectionEndsTheRunAsRecordsLeftOutAndTheNextExportWritesThemAll)
{
    if (GetParam() != TestBackend::Postgres)
        GTEST_SKIP() << "only the server has a session to lose";
    const QStringList stored = storeRecordsWithHoldings();
    ASSERT_EQ(stored.size(), 2);
    SetExportWriterFactory(MakeExportWriter);
    ASSERT_TRUE(database.loseProgramConnectionAtRead(QStringLiteral("call_no_lst")));
    ScriptedMessages messages;
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Ok });
    ScriptedFileDialogs dialogs;
    dialogs.answerSave(outFile());
    runStep6([&](frmExport06& step) {
        MarcExchangeParam.ExportType = ExportKind::InternalMarc;
        step.cmdFinish->click();
        EXPECT_TRUE(step.cmdBack->isEnabled() && step.cmdExit->isEnabled());
    });
    ASSERT_EQ(messages.count(), 4) << messages.arguments().join(u'|').toStdString();
    EXPECT_EQ(messages.arguments().mid(0, 3),
        (QStringList { "QBM006", "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
    EXPECT_EQ(messages.last().text,
        QStringLiteral(
            "MARC导出程序已停止（与数据库的连接中断），停在记录%1。共2条记录：已导出0条，出错1条，1条没有导出。"
            "详细信息已写入日志。")
            .arg(stored[0]));

    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    dialogs.answerSave(outFile());
    runStep6([&](frmExport06& step) {
        MarcExchangeParam.ExportType = ExportKind::InternalMarc;
        step.cmdFinish->click();
        EXPECT_EQ(step.lblNum->text(), QStringLiteral("2/2"));
    });
    EXPECT_EQ(messages.codes(), (QStringList { "QBM006", "ICM302" }));
}

OSTREL_BOTH_BACKENDS(ExportRun);

} // namespace
