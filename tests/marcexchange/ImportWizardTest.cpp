// The import wizard walked through its real buttons from the main menu: what each step records, the
// summary, the question before the run, and the window during and after a run.
#include "ExportFixture.h"
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marc/MarcFamily.h"
#include "marc/RecordLoading.h"
#include "marcexchange/HoldingsFields.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmImport01.h"
#include "marcexchange/frmImport02.h"
#include "marcexchange/frmImport03.h"
#include "marcexchange/frmImport04.h"
#include "marctools/FieldInputDialogs.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/PathChooser.h"
#include "support/DialogPlayer.h"
#include "support/MainWindowHands.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>

namespace {

template <class Step> Step& as(WizardStep& step)
{
    return static_cast<Step&>(step);
}

void insertTag(QListWidget* list, const QString& tag)
{
    PlayNextDialog<frmUnuseMarcField>([tag](frmUnuseMarcField& dialog) {
        QTest::keyClicks(dialog.txtField, tag);
        dialog.cmdOK->click();
    });
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Insert);
}

// One record line with a number of the system's and a copy (its numbers end in copy), its 906 as the
// export writes one: every subfield $a to $m, the ones after $d empty.
QByteArray recordLine(int n, const QString& copy = QString())
{
    const QString recno = RecNo(n);
    const MarcField copyField = HoldingsFields::CopyField({ "P" + recno + copy, "A", "I1/1", "B" + recno + copy });
    return gbk::encode(BuildIso({ { QStringLiteral("001"), recno },
               { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名")) },
               { QStringLiteral("906"), copyField.ind + copyField.data } }))
        + "\r\n";
}

class ImportWizard : public ExportWizardTest
{
protected:
    explicit ImportWizard(TestBackend backend = TestBackend::Sqlite)
        : ExportWizardTest(backend)
    {
    }
    void SetUp() override
    {
        ExportWizardTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        logIn(QStringLiteral("LIB1"), { QStringLiteral("6000"), QStringLiteral("6005") });
        ASSERT_TRUE(dir.isValid());
        MarcExchangeParam = ExchangeParams();
    }
    void TearDown() override
    {
        MarcExchangeParam = ExchangeParams();
        ExportWizardTest::TearDown();
    }
    void runImportFromMenu()
    {
        ASSERT_TRUE(ChooseMenuCommand(*mainWindow().cmdBar, QStringLiteral("L37"), MenuHand::Mouse));
        settle();
    }
    // Step 2's play: the file of the test's folder chosen in the picker, then Next.
    WizardPlayer::Play chooseFile(const QString& name)
    {
        return [this, name](WizardStep& s) {
            auto& step = as<frmImport02>(s);
            ASSERT_TRUE(step.chooser->setFolder(dir.path()));
            ASSERT_TRUE(step.chooser->selectFile(name));
            s.cmdNext->click();
        };
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
};

TEST_F(ImportWizard, NextWithNothingChosenLeadsToARunThatReadsNothingAndSaysSo)
{
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    WizardPlayer player;
    player
        .then(QStringLiteral("frmImport01"),
            [](WizardStep& s) {
                EXPECT_EQ(s.windowTitle(), QStringLiteral("MARC导入程序"));
                EXPECT_FALSE(as<frmImport01>(s).optExportType[1]->isEnabled());
                EXPECT_EQ(s.cmdBack, nullptr);
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmImport02"),
            [](WizardStep& s) {
                EXPECT_TRUE(as<frmImport02>(s).txtPath->text().isEmpty());
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmImport03"),
            [](WizardStep& s) {
                auto& step = as<frmImport03>(s);
                EXPECT_EQ(step.cboMarcType->currentText(), QStringLiteral("CN"));
                EXPECT_EQ(step.cboUseFlag->currentText(), QStringLiteral("审校"));
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmImport04"), [](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            EXPECT_EQ(step.Summary().split(QStringLiteral("\r\n")).value(2), QStringLiteral("目录下所有文件"));
            step.cmdFinish->click();
            // Refused with its reason; no run began, so the summary and Import stay for the operator.
            EXPECT_TRUE(step.txtInfo->isVisible());
            EXPECT_TRUE(step.cmdExit->isEnabled());
            step.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(MarcExchangeParam.ExportType, ExportKind::InternalMarc);
    EXPECT_TRUE(MarcExchangeParam.ImportDir.isEmpty() && MarcExchangeParam.ImportFile.isEmpty());
    EXPECT_EQ(MarcExchangeParam.UseFlag, QStringLiteral("4"));
    EXPECT_EQ(MarcExchangeParam.MarcType, QStringLiteral("C"));
    ASSERT_EQ(messages.codes().value(0), QStringLiteral("QCM300"));
    EXPECT_TRUE(messages.texts().value(1).contains(QStringLiteral("没有选择")))
        << messages.texts().join(u'|').toStdString();
}

TEST_F(ImportWizard, EveryStepIsAToolWindowOfTheMainWindowWithItsNumberedPicture)
{
    WizardPlayer player;
    int checked = 0;
    for (int k = 1; k <= 4; ++k) {
        player.then(QStringLiteral("frmImport%1").arg(k, 2, 10, QLatin1Char('0')), [&, k](WizardStep& s) {
            CheckStepWindow(mainWindow(), s, k, 4);
            ++checked;
            (k < 4 ? s.cmdNext : s.cmdExit)->click();
        });
    }
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(checked, 4);
}

TEST_F(ImportWizard, AFileThenAnotherFolderChoosesTheFolder)
{
    ScriptedMessages messages;
    writeFile("a.iso", recordLine(1));
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"),
            [&](WizardStep& s) {
                auto& step = as<frmImport02>(s);
                ASSERT_TRUE(step.chooser->setFolder(dir.path()));
                ASSERT_TRUE(step.chooser->selectFile(QStringLiteral("a.iso")));
                EXPECT_EQ(step.txtPath->text(), PathChooser::JoinPath(dir.path(), QStringLiteral("a.iso")));
                EXPECT_TRUE(step.fileChosen());
                ASSERT_TRUE(step.chooser->setFolder(other.path()));
                EXPECT_FALSE(step.fileChosen());
                messages.answer(PromptAnswer::Ok); // to read the whole folder
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdExit->click(); });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(MarcExchangeParam.ImportDir, other.path());
    EXPECT_TRUE(MarcExchangeParam.ImportFile.isEmpty());
}

TEST_F(ImportWizard, DiscardTagsCancelAndARunWithItsButtonsOff)
{
    ScriptedMessages messages;
    const QString file = writeFile("two.iso", recordLine(11) + recordLine(12));
    bool checkedDuringRun = false;
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), chooseFile(QStringLiteral("two.iso")))
        .then(QStringLiteral("frmImport03"),
            [](WizardStep& s) {
                auto& step = as<frmImport03>(s);
                for (const QString tag : { "801", "905", "906" })
                    insertTag(step.lstMarcField, tag);
                step.lstMarcField->setCurrentRow(1);
                QTest::keyClick(step.lstMarcField, Qt::Key_Delete);
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            const QStringList lines = step.Summary().split(QStringLiteral("\r\n"));
            EXPECT_EQ(lines.value(0), QStringLiteral("系统内部MARC格式导入"));
            EXPECT_EQ(lines.value(2), file);
            EXPECT_TRUE(lines.contains(QStringLiteral("801,906,")));
            messages.answer(PromptAnswer::Cancel);
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            EXPECT_TRUE(step.txtInfo->isVisible()) << "Cancel keeps the summary";
            EXPECT_TRUE(step.cmdFinish->isEnabled());

            messages.answer(PromptAnswer::Ok);
            QTimer::singleShot(0, &step, [&] {
                checkedDuringRun = true;
                EXPECT_TRUE(step.isRunning());
                EXPECT_FALSE(step.cmdBack->isEnabled());
                EXPECT_FALSE(step.cmdExit->isEnabled());
                EXPECT_FALSE(step.cmdFinish->isEnabled());
                step.close();
                EXPECT_TRUE(step.isVisible()) << "the close box is refused during a run";
            });
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            EXPECT_FALSE(step.txtInfo->isVisible());
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("2"));
            EXPECT_EQ(step.lblErrNum->text(), QStringLiteral("0"));
            EXPECT_TRUE(QTime::fromString(step.lblCurTime->text(), QStringLiteral("hh:mm:ss")).isValid())
                << "the time of the last record counted is shown";
            EXPECT_FALSE(step.cmdFinish->isEnabled()) << "off until step 3 prepares another run";
            EXPECT_TRUE(step.cmdBack->isEnabled() && step.cmdExit->isEnabled());
            step.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_TRUE(checkedDuringRun);
    EXPECT_EQ(MarcExchangeParam.DiscardFields, (QStringList { "801", "906" }));
    EXPECT_EQ(messages.codes(), (QStringList { "QCM300", "QCM300", "ICM300" }));
    EXPECT_EQ(column(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")),
        (QStringList { RecNo(11), RecNo(12) }));
    EXPECT_EQ(column(QStringLiteral("SELECT prop_no FROM indi_acct ORDER BY prop_no")),
        (QStringList { "P" + RecNo(11), "P" + RecNo(12) }))
        << "the copies are read before 906 is discarded";
}

// A second run over the TMP folder, where the first run's log lies: the log is passed over, a record
// the catalogue holds is passed over with its new copy added, and step 4 and the log say which records
// were new, which were there already and how many failed.
TEST_F(ImportWizard, RecordsAlreadyPresentAreToldApartFromNewOnes)
{
    ScriptedMessages messages;
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Ok });
    writeFile("two.iso", recordLine(21) + recordLine(22));
    const QString tmp = GetSysInfo(13).toString();
    QString firstOutcome;
    QString secondOutcome;
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), chooseFile(QStringLiteral("two.iso")))
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"),
            [&](WizardStep& s) {
                auto& step = as<frmImport04>(s);
                QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
                firstOutcome = step.lblOutcome->text();
                QFile again(tmp + QStringLiteral("again.iso"));
                ASSERT_TRUE(again.open(QIODevice::WriteOnly));
                again.write(recordLine(21, QStringLiteral("b")) + recordLine(23));
                again.close();
                s.cmdBack->click();
            })
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdBack->click(); })
        .then(QStringLiteral("frmImport02"),
            [&](WizardStep& s) {
                ASSERT_TRUE(as<frmImport02>(s).chooser->setFolder(tmp));
                messages.answer(PromptAnswer::Ok); // to read the whole folder
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("2"));
            EXPECT_EQ(step.lblErrNum->text(), QStringLiteral("0"));
            EXPECT_TRUE(step.lblOutcome->isVisible());
            secondOutcome = step.lblOutcome->text();
            step.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(firstOutcome,
        QStringLiteral("新记录2条，已有记录0条（补入索书号0个、复本0册，已有索书号0个、复本0册），出错0条；拒收馆藏0项"
                       "（索书号0个、复本0个）"));
    EXPECT_EQ(secondOutcome,
        QStringLiteral("新记录1条，已有记录1条（补入索书号0个、复本1册，已有索书号0个、复本0册），出错0条；拒收馆藏0项"
                       "（索书号0个、复本0个）"));
    // The second run over the folder: step 2 asks about reading the whole folder first (a question of its
    // own text, no stored code).
    EXPECT_EQ(messages.codes(), (QStringList { "QCM300", "ICM300", "", "QCM300", "ICM300" }));
    EXPECT_TRUE(messages.texts().value(2).contains(QStringLiteral("将读取文件夹")))
        << messages.texts().value(2).toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT prop_no FROM indi_acct ORDER BY prop_no")),
        (QStringList { "P" + RecNo(21), "P" + RecNo(21) + "b", "P" + RecNo(22), "P" + RecNo(23) }));
    const QString logPath = ImportLogPath();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = gbk::decode(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString file = tmp + QStringLiteral("again.iso");
    // Both records are named ahead of their commits, together.
    EXPECT_EQ(lines,
        (QStringList { QStringLiteral("跳过本次导入写入的文件：") + logPath, QStringLiteral("MARC 文件：") + file,
            QStringLiteral("文件内容：") + ImportFileContent(file) + QStringLiteral("：") + file,
            QStringLiteral("已存入 记录号%1 第1条 第1行：").arg(RecNo(21)) + file,
            QStringLiteral("已存入 记录号%1 第2条 第2行：").arg(RecNo(23)) + file,
            QStringLiteral("记录%1已存在，没有改动；补入索书号0个、复本1册").arg(RecNo(21)),
            QStringLiteral("文件读完：") + file, secondOutcome }));
}

// Real records from other libraries, given numbers of the system's, on both backends: each record
// is stored whole with its holdings or counted and logged as failed, never stored in part.
class RealRecordsImport : public ImportWizard, public ::testing::WithParamInterface<TestBackend>
{
protected:
    RealRecordsImport()
        : ImportWizard(GetParam())
    {
    }
};

TEST_P(RealRecordsImport, EachRecordIsStoredWholeOrCountedAsFailed)
{
    const QStringList files = SharedMarcFiles(QStringLiteral("gbk")) + SharedMarcFiles(QStringLiteral("real"));
    if (files.isEmpty())
        GTEST_SKIP() << kNoSharedData;
    // One record a line, as the internal export writes them; a record the parser refuses goes in as
    // it came, and a truncated copy of the last good one ends the file.
    QByteArray content;
    int pieces = 0;
    int numbered = 0;
    QByteArray lastGood;
    for (const QString& file : files) {
        const QByteArray fileBytes = SharedMarcFile(file);
        for (QByteArrayView bytes : SplitIsoRecords(fileBytes)) {
            MarcRecord record;
            QByteArray line = bytes.toByteArray();
            if (IsoBytesToMarc(bytes, record) == 0 && DeleteMarcField(record, u"001") == 0
                && AddMarcField(record, MarcField { FixedText<3>(QStringLiteral("001")), {}, RecNo(++numbered) }) == 0
                && MoveField001First(record) == 0) {
                line = MarcToIsoBytes(record);
                lastGood = line;
            }
            content += line + "\r\n";
            ++pieces;
        }
    }
    ASSERT_FALSE(lastGood.isEmpty());
    content += lastGood.first(lastGood.size() / 2) + "\r\n";
    ++pieces;
    writeFile(QStringLiteral("real.iso"), content);

    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    int imported = -1;
    int failed = -1;
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), chooseFile(QStringLiteral("real.iso")))
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            imported = step.lblNum->text().toInt();
            failed = step.lblErrNum->text().toInt();
            step.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(imported + failed, pieces);
    EXPECT_GE(failed, 1) << "the truncated record";
    EXPECT_GT(imported, 400);
    const QStringList stored = column(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"));
    EXPECT_EQ(stored.size(), imported);
    // No record failed half-way leaves rows behind.
    EXPECT_EQ(column(QStringLiteral("SELECT count(DISTINCT marc_rec_no) FROM marc_data")).value(0).toInt(), imported);
    EXPECT_EQ(messages.codes().value(1), failed ? QStringLiteral("ICM301") : QStringLiteral("ICM300"));
}

OSTREL_BOTH_BACKENDS(RealRecordsImport);

// The same file imported twice through step 4, as after a run that was cut: the second run finds every
// record and copy present, as the file gives them, and ends as a clean run, on both backends.
class ImportAgain : public ImportWizard, public ::testing::WithParamInterface<TestBackend>
{
protected:
    ImportAgain()
        : ImportWizard(GetParam())
    {
    }
};

TEST_P(ImportAgain, AFileImportedAgainFindsItsRecordsAndCopiesPresent)
{
    ScriptedMessages messages;
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Ok });
    writeFile("two.iso", recordLine(41) + recordLine(42));
    QStringList outcomes;
    QStringList errors;
    const auto run = [&](WizardStep& s) {
        auto& step = as<frmImport04>(s);
        QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
        outcomes << step.lblOutcome->text();
        errors << step.lblErrNum->text();
    };
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), chooseFile(QStringLiteral("two.iso")))
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"),
            [&](WizardStep& s) {
                run(s);
                s.cmdBack->click();
            })
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            run(s);
            as<frmImport04>(s).cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(messages.codes(), (QStringList { "QCM300", "ICM300", "QCM300", "ICM300" }));
    EXPECT_EQ(errors, (QStringList { "0", "0" }));
    EXPECT_EQ(outcomes.value(1),
        QStringLiteral("新记录0条，已有记录2条（补入索书号0个、复本0册，已有索书号0个、复本2册），出错0条；"
                       "拒收馆藏0项（索书号0个、复本0个）"));
    EXPECT_EQ(column(QStringLiteral("SELECT prop_no FROM indi_acct ORDER BY prop_no")),
        (QStringList { "P" + RecNo(41), "P" + RecNo(42) }));
    EXPECT_EQ(column(QStringLiteral("SELECT prop_no FROM item ORDER BY prop_no")),
        (QStringList { "P" + RecNo(41), "P" + RecNo(42) }));
}

// Step 2 left on a folder like a home folder, no file chosen: Next names the folder and the number of
// files the run reads; the run reads the visible plain files only, stores every record there, and
// logs a file without one by its name as no MARC file: no byte of the hidden file, of the file a link
// points at or of the file without records reaches the run's log or the day's.
TEST_P(ImportAgain, AFolderRunReadsOnlyVisibleFilesAndLogsNoByteOfAFileWithoutRecords)
{
    const QByteArray secret = "dbhost:5432:library:librarian:Geheim-PW-77";
    writeFile(".pgpass", secret + "\n" + recordLine(51));
    writeFile("notes.txt", "todo: " + secret + "\n");
    writeFile("two.iso", recordLine(52) + recordLine(53));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QFile outside(elsewhere.filePath(QStringLiteral("secret.iso")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(secret + "\n" + recordLine(54));
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), dir.filePath(QStringLiteral("link.iso"))));

    ScriptedMessages messages;
    messages.answer({ PromptAnswer::Cancel, PromptAnswer::Ok, PromptAnswer::Ok });
    QString question;
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"),
            [&](WizardStep& s) {
                ASSERT_TRUE(as<frmImport02>(s).chooser->setFolder(dir.path()));
                s.cmdNext->click(); // Cancel: the step stays
                EXPECT_TRUE(s.isVisible());
                question = messages.last().text;
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("2"));
            EXPECT_EQ(step.lblErrNum->text(), QStringLiteral("1"));
            step.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(question,
        QStringLiteral("没有选择文件：将读取文件夹%1中的2个文件（隐藏的文件和链接不读）。要读取这个文件夹吗？")
            .arg(QDir::toNativeSeparators(dir.path())));
    EXPECT_EQ(column(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")),
        (QStringList { RecNo(52), RecNo(53) }));
    QFile log(ImportLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = gbk::decode(log.readAll());
    EXPECT_TRUE(text.contains(NotMarcFileReason(dir.filePath(QStringLiteral("notes.txt"))))) << text.toStdString();
    QFile dayLog(LogFileName());
    const QByteArray logs = text.toUtf8() + (dayLog.open(QIODevice::ReadOnly) ? dayLog.readAll() : QByteArray());
    for (const QByteArray& piece : { QByteArray("Geheim-PW-77"), QByteArray("dbhost:5432"), QByteArray("todo:") })
        EXPECT_FALSE(logs.contains(piece)) << piece.toStdString();
    for (const char* name : { ".pgpass", "link.iso" })
        EXPECT_FALSE(text.contains(QString::fromLatin1(name))) << name;
}

// A run of the file that did not end (its log still marked as running, as a kill leaves it): step 4's
// Import says so and, answered Yes, goes on after the records that run stored; the last one it logged is
// read again and found present, and no record is stored twice. (The bytes of the file stay as they
// were: a file whose bytes changed is another file, which no run goes on in.)
TEST_P(ImportAgain, AFileWhoseLastRunDidNotEndIsGoneOnAfterItsStoredRecords)
{
    ScriptedMessages messages;
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Yes });
    const QString file = writeFile("three.iso", recordLine(51) + recordLine(52) + recordLine(53));
    QStringList outcomes;
    const auto run = [&](WizardStep& s) {
        auto& step = as<frmImport04>(s);
        QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
        outcomes << step.lblOutcome->text();
    };
    // The log as a kill just after the second record's line would have left it, still marked as running.
    const auto killedAfterTheSecondRecord = [] {
        QFile log(ImportLogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadWrite));
        const qsizetype cut = log.readAll().indexOf(gbk::encode(QStringLiteral("已存入 记录号") + RecNo(53)));
        ASSERT_GT(cut, 0);
        ASSERT_TRUE(log.resize(cut));
        log.close();
        QFile mark(JobLog::RunningMarkPath(ImportLogPath()));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly) && mark.write("2026-12-15 08:00:00\n") > 0);
        mark.close();
    };
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), chooseFile(QStringLiteral("three.iso")))
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"),
            [&](WizardStep& s) {
                run(s);
                killedAfterTheSecondRecord();
                s.cmdBack->click();
            })
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            run(s);
            as<frmImport04>(s).cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    ASSERT_EQ(messages.codes().size(), 5) << messages.texts().join(u'\n').toStdString();
    const QString question = messages.texts().value(3);
    EXPECT_TRUE(question.contains(QStringLiteral("上次导入这些文件没有做完"))
        && question.contains(QDir::toNativeSeparators(file) + QStringLiteral("：已存入到第1条（第1行）")))
        << question.toStdString();
    EXPECT_EQ(messages.codes().value(4), QStringLiteral("ICM300"));
    // The first record is passed over; the second, logged but maybe never committed, and the third are
    // read and found.
    EXPECT_EQ(outcomes.value(1),
        QStringLiteral("新记录0条，已有记录2条（补入索书号0个、复本0册，已有索书号0个、复本2册），出错0条；"
                       "拒收馆藏0项（索书号0个、复本0个）"));
    EXPECT_EQ(column(QStringLiteral("SELECT prop_no FROM indi_acct ORDER BY prop_no")),
        (QStringList { "P" + RecNo(51), "P" + RecNo(52), "P" + RecNo(53) }));
    EXPECT_FALSE(JobLog::LeftUnfinished(ImportLogPath()));
}

OSTREL_BOTH_BACKENDS(ImportAgain);

// The windows a new operator meets, on both backends.
class ImportWizardSteps : public ImportWizard, public ::testing::WithParamInterface<TestBackend>
{
protected:
    ImportWizardSteps()
        : ImportWizard(GetParam())
    {
    }
};

// Step 2's lists open at the program folder, and next time at the folder last chosen; the database's
// own file is refused there, where it is chosen, not after step 4 and its question; step 4's count
// boxes show counts before a run.
TEST_P(ImportWizardSteps, Step2OpensAtTheProgramFolderOrTheLastAndRefusesTheDatabaseFile)
{
    ScriptedMessages messages;
    writeFile("one.iso", recordLine(1));
    const QString program = QDir::cleanPath(database.folder().path());
    const QString databaseFile = database.sqliteFile();
    bool refused = false;
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"),
            [&](WizardStep& s) {
                auto& step = as<frmImport02>(s);
                EXPECT_EQ(QDir::cleanPath(step.chooser->folder()), program);
                EXPECT_TRUE(step.txtPath->text().isEmpty()) << "nothing is chosen before the operator moves";
                if (!databaseFile.isEmpty()) {
                    ASSERT_TRUE(step.chooser->selectFile(QFileInfo(databaseFile).fileName()));
                    s.cmdNext->click();
                    ASSERT_EQ(messages.count(), 1);
                    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("是程序正在使用的数据库的文件")))
                        << messages.last().text.toStdString();
                    EXPECT_TRUE(s.isVisible()) << "the step stays for another choice";
                    refused = true;
                }
                ASSERT_TRUE(step.chooser->setFolder(dir.path()));
                ASSERT_TRUE(step.chooser->selectFile(QStringLiteral("one.iso")));
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            // The counters as they stand before a run.
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("0"));
            EXPECT_EQ(step.lblErrNum->text(), QStringLiteral("0"));
            EXPECT_EQ(step.lblStartTime->text(), QStringLiteral("00:00:00"));
            s.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(refused, !databaseFile.isEmpty());
    EXPECT_EQ(MarcExchangeParam.ImportFile, PathChooser::JoinPath(dir.path(), QStringLiteral("one.iso")));

    WizardPlayer again;
    again.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), [&](WizardStep& s) {
            EXPECT_EQ(QDir::cleanPath(as<frmImport02>(s).chooser->folder()), QDir::cleanPath(dir.path()));
            s.cmdExit->click();
        });
    again.start();
    runImportFromMenu();
    EXPECT_EQ(again.remaining(), 0);
}

// The database went away and came back while step 4 waited (the server restarted; on the embedded
// database, its reads failing as on a lost connection meanwhile): Import asks to reconnect first, with
// no box that gives no cause, and once reconnected Import is there again and the run goes.
TEST_P(ImportWizardSteps, AfterTheDatabaseCameBackImportAsksToReconnectFirstAndThenRuns)
{
    ScriptedMessages messages;
    writeFile("two.iso", recordLine(31) + recordLine(32));
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), chooseFile(QStringLiteral("two.iso")))
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            ASSERT_TRUE(database.loseProgramConnection(QStringLiteral("call_no_lst")));
            messages.answer(PromptAnswer::Ok).answerWith([&](const MessagePrompt&) {
                database.restoreAfterLoss(QStringLiteral("call_no_lst"));
                return PromptAnswer::Ok;
            });
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            EXPECT_EQ(messages.arguments(),
                (QStringList { "QCM300", "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
            EXPECT_TRUE(step.cmdFinish->isEnabled()) << "the run did not begin: Import is there for it";
            EXPECT_TRUE(step.txtInfo->isVisible());

            messages.clearShown();
            messages.answer(PromptAnswer::Ok);
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            EXPECT_EQ(messages.codes(), (QStringList { "QCM300", "ICM300" }));
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("2"));
            s.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")),
        (QStringList { RecNo(31), RecNo(32) }));
}

// A record whose value holds a line feed (and one with CR LF in it) is legal ISO 2709: the loader
// reads it whole by its leader's length and stores it as it came, between records of a line each.
TEST_P(ImportWizardSteps, ARecordWhoseValueHoldsALineFeedIsStoredWhole)
{
    ScriptedMessages messages;
    const auto withTitle = [](int n, const QString& title) {
        return gbk::encode(BuildIso({ { QStringLiteral("001"), RecNo(n) },
                   { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', title) } }))
            + "\r\n";
    };
    writeFile("breaks.iso",
        recordLine(41) + withTitle(42, QStringLiteral("上\n下")) + withTitle(43, QStringLiteral("一\r\n二"))
            + recordLine(44));
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), chooseFile(QStringLiteral("breaks.iso")))
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            messages.answer(PromptAnswer::Ok);
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("4"));
            EXPECT_EQ(step.lblErrNum->text(), QStringLiteral("0"));
            s.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(messages.codes(), (QStringList { "QCM300", "ICM300" }));
    ResetMarcCursor();
    EXPECT_EQ(NextSubfieldValue(LoadMarc(RecNo(42)), QStringLiteral("200a")), QStringLiteral("上\n下"));
    ResetMarcCursor();
    EXPECT_EQ(NextSubfieldValue(LoadMarc(RecNo(43)), QStringLiteral("200a")), QStringLiteral("一\r\n二"));
}

OSTREL_BOTH_BACKENDS(ImportWizardSteps);

class ImportWizardOnServer : public ImportWizard
{
protected:
    ImportWizardOnServer()
        : ImportWizard(TestBackend::Postgres)
    {
    }
};

// The server ends the session while the second record's copy is written: the first record stays, the
// second is undone whole, the run stops there instead of failing every record after it, and after the
// reconnect the same window imports the rest. The session ended at the second record's copy, before its
// COMMIT went out: the server rolled it back, so it is not stored, a failure, never of unknown outcome.
TEST_F(ImportWizardOnServer, ALostConnectionStopsTheRunAndTheNextRunGoesOn)
{
    ScriptedMessages messages;
    writeFile("three.iso", recordLine(11) + recordLine(12) + recordLine(13));
    ASSERT_TRUE(database.loseProgramConnectionAtWrite(QStringLiteral("indi_acct"), 1));
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), chooseFile(QStringLiteral("three.iso")))
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"),
            [&](WizardStep& s) {
                auto& step = as<frmImport04>(s);
                messages.answer({ PromptAnswer::Ok, PromptAnswer::Ok });
                QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
                ASSERT_EQ(messages.count(), 4);
                EXPECT_EQ(messages.arguments().mid(0, 3),
                    (QStringList { "QCM300", "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
                // Stopped, never "finished": where, and the one stored, the one not stored, the one never
                // tried.
                EXPECT_EQ(messages.last().text,
                    QStringLiteral("MARC导入程序已停止（与数据库的连接中断），停在%1第2行。共3条记录：已导入1条，"
                                   "出错1条，1条没有导入。详细信息已写入日志。")
                        .arg(PathChooser::JoinPath(dir.path(), QStringLiteral("three.iso"))));
                EXPECT_EQ(step.lblNum->text(), QStringLiteral("1"));
                EXPECT_EQ(step.lblErrNum->text(), QStringLiteral("1"));
                EXPECT_TRUE(step.cmdBack->isEnabled() && step.cmdExit->isEnabled());
                EXPECT_EQ(column(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")),
                    QStringList { RecNo(11) });
                EXPECT_EQ(column(QStringLiteral("SELECT prop_no FROM indi_acct")), QStringList { "P" + RecNo(11) });

                // The file now holds the records not imported; the run goes again from step 3.
                writeFile("three.iso", recordLine(12) + recordLine(13));
                step.cmdBack->click();
            })
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            messages.clearShown();
            messages.answer(PromptAnswer::Ok);
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            EXPECT_EQ(messages.arguments(), (QStringList { "QCM300", "ICM300" }));
            EXPECT_EQ(step.lblNum->text(), QStringLiteral("2"));
            step.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")),
        (QStringList { RecNo(11), RecNo(12), RecNo(13) }));
    EXPECT_EQ(column(QStringLiteral("SELECT prop_no FROM item ORDER BY prop_no")),
        (QStringList { "P" + RecNo(11), "P" + RecNo(12), "P" + RecNo(13) }));
}

// As a workstation's role that may not write the run marks (granted before an upgrade added their table):
// the import stops before its first record, says why with the owner's command that mends it, and stores
// nothing, the register left as it was.
TEST_F(ImportWizardOnServer, WithoutTheRightsOnTheRunMarksTheRunStopsBeforeItsFirstRecord)
{
    if (TestDeskRole().isEmpty())
        GTEST_SKIP() << "the test server has not the pages' roles (scripts/pg-test-server makes them)";
    ScriptedMessages messages;
    writeFile("three.iso", recordLine(11) + recordLine(12) + recordLine(13));
    const QString registerSql = QStringLiteral("SELECT marc_number FROM %1").arg(GetMarcFamily(0).numberTable);
    const QStringList registerBefore = column(registerSql);
    {
        auto owner = database.openConnection();
        ASSERT_TRUE(owner && owner->exec(QStringLiteral("REVOKE ALL ON job_run_mark FROM %1").arg(TestDeskRole())));
    }
    WizardPlayer player;
    player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport02"), chooseFile(QStringLiteral("three.iso")))
        .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
            auto& step = as<frmImport04>(s);
            messages.answer(PromptAnswer::Ok);
            QTest::mouseClick(step.cmdFinish, Qt::LeftButton);
            const QString shown = messages.texts().join(u'\n');
            for (const QString& words :
                { QStringLiteral("没有开始"), QStringLiteral("job_run_mark"), QStringLiteral("没有改动任何记录"),
                    QStringLiteral("ostrel-initdb --grant-to %1").arg(TestDeskRole()) })
                EXPECT_TRUE(shown.contains(words)) << words.toStdString() << " in " << shown.toStdString();
            EXPECT_TRUE(step.cmdExit->isEnabled());
            step.cmdExit->click();
        });
    player.start();
    runImportFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT marc_rec_no FROM marc")), QStringList());
    EXPECT_EQ(column(QStringLiteral("SELECT prop_no FROM indi_acct")), QStringList());
    EXPECT_EQ(column(registerSql), registerBefore);
}

} // namespace

// Another workstation writes while the wizard's import runs, its transaction open when the operator
// clicks 导入 and committed once the import waits for it, on both backends.
class ImportWizardWorkstations : public ImportWizard, public ::testing::WithParamInterface<TestBackend>
{
protected:
    ImportWizardWorkstations()
        : ImportWizard(GetParam())
    {
    }
    // The wizard run on the file, its import started while the other workstation's write is held (when one
    // is given): the error count of the run.
    QString importFile(const QString& file, OtherWorkstation* other = nullptr)
    {
        QString errors;
        WizardPlayer player;
        player.then(QStringLiteral("frmImport01"), [](WizardStep& s) { s.cmdNext->click(); })
            .then(QStringLiteral("frmImport02"), chooseFile(file))
            .then(QStringLiteral("frmImport03"), [](WizardStep& s) { s.cmdNext->click(); })
            .then(QStringLiteral("frmImport04"), [&](WizardStep& s) {
                auto& step = as<frmImport04>(s);
                const auto click = [&] { QTest::mouseClick(step.cmdFinish, Qt::LeftButton); };
                if (other)
                    EXPECT_TRUE(other->commitWhileProgramWaits(click));
                else
                    click();
                errors = step.lblErrNum->text();
                step.cmdExit->click();
            });
        player.start();
        runImportFromMenu();
        EXPECT_EQ(player.remaining(), 0);
        return errors;
    }
    int count(const QString& sql) { return column(sql).value(0).toInt(); }
};

// Another workstation stores a record under the number a record of the file carries: the other
// workstation's record stays as it stored it, without the file's holdings, the file's record is stored
// under a number of its own, and the next record is imported; nothing fails.
TEST_P(ImportWizardWorkstations, ARecordNumberStoredMeanwhileIsLeftAsItIsAndTheFilesRecordTakesANumberOfItsOwn)
{
    ScriptedMessages messages(PromptAnswer::Ok);
    writeFile("two.iso", recordLine(51) + recordLine(52));
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, cata_oper) VALUES ('%1', 'C', "
                                            "'OTH')")
                                 .arg(RecNo(51)) }))
        << other.lastError().toStdString();
    EXPECT_EQ(importFile(QStringLiteral("two.iso"), &other), QStringLiteral("0"));
    EXPECT_EQ(
        column(
            QStringLiteral("SELECT marc_type || '|' || cata_oper FROM marc WHERE marc_rec_no = '%1'").arg(RecNo(51))),
        QStringList { "C|OTH" });
    for (const char* table : { "marc_data", "marc_idx", "indi_acct" })
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no = '%2'").arg(table, RecNo(51))), 0)
            << table;
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc WHERE marc_rec_no = '%1'").arg(RecNo(52))), 1);
    const QStringList renumbered = column(
        QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no NOT IN ('%1', '%2')").arg(RecNo(51), RecNo(52)));
    ASSERT_EQ(renumbered.size(), 1);
    EXPECT_GT(renumbered[0], RecNo(52)) << "a number past the file's";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc_data WHERE marc_rec_no = '%1'").arg(renumbered[0])), 1);
}

// A record of the file that is stored already is deleted by another workstation while the import adds
// its copy: the copy is refused, the record stays deleted, and the next record is imported.
TEST_P(ImportWizardWorkstations, HoldingsOfARecordDeletedMeanwhileAreRefusedAndTheRecordStaysDeleted)
{
    ScriptedMessages messages(PromptAnswer::Ok);
    writeFile("first.iso", recordLine(61));
    EXPECT_EQ(importFile(QStringLiteral("first.iso")), QStringLiteral("0"));
    writeFile("again.iso", recordLine(61, QStringLiteral("b")) + recordLine(62));
    const QString recno = RecNo(61);
    OtherWorkstation other(database);
    // The register stands past the file's numbers already: the run's first wait is the record's lock.
    ASSERT_TRUE(other.run({ QStringLiteral("UPDATE marc_number SET marc_number = 100") }))
        << other.lastError().toStdString();
    ASSERT_TRUE(other.hold({ QStringLiteral("DELETE FROM item WHERE prop_no = 'P%1'").arg(recno),
        QStringLiteral("DELETE FROM indi_acct WHERE marc_rec_no = '%1'").arg(recno),
        QStringLiteral("DELETE FROM call_no_lst WHERE marc_rec_no = '%1'").arg(recno),
        QStringLiteral("DELETE FROM marc_idx WHERE marc_rec_no = '%1'").arg(recno),
        QStringLiteral("DELETE FROM marc_data WHERE marc_rec_no = '%1'").arg(recno),
        QStringLiteral("DELETE FROM marc WHERE marc_rec_no = '%1'").arg(recno) }))
        << other.lastError().toStdString();
    EXPECT_EQ(importFile(QStringLiteral("again.iso"), &other), QStringLiteral("1"));
    for (const char* table : { "marc", "marc_data", "marc_idx", "call_no_lst", "indi_acct" })
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no = '%2'").arg(table, recno)), 0)
            << table;
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM item WHERE prop_no LIKE 'P%1%'").arg(recno)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc WHERE marc_rec_no = '%1'").arg(RecNo(62))), 1);
}

OSTREL_BOTH_BACKENDS(ImportWizardWorkstations);
