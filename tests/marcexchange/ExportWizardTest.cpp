// The export wizard walked through its real buttons from the main menu: both roads forward and
// back, Exit on every step, two exports in one session, the file type that follows the keep list and
// the keep-field template.
#include "ExportFixture.h"

#include "core/SysParams.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmExport01.h"
#include "marcexchange/frmExport02.h"
#include "marcexchange/frmExport03.h"
#include "marcexchange/frmExport04.h"
#include "marcexchange/frmExport05.h"
#include "marcexchange/frmExport06.h"
#include "marctools/FieldInputDialogs.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "shell/WindowRegistry.h"
#include "support/DialogPlayer.h"
#include "support/DiskRoom.h"
#include "support/GridActions.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace {

// The order of these lines is the order the tests count on in step 2's list: index 0 is the record
// number, which is searched by a from-to range, and index 2 is the call number, which takes a
// single search text. The tests also expect exactly three entries, so a route added here changes
// those counts.
const QString kRoutes = QStringLiteral("[导出使用检索途径]\r\n001=记录号:01\r\n002=题名:01x\r\n003=索书号:91\r\n");

// The cast is unchecked. A handler must name the class that belongs to the step name it was queued
// under, for example frmExport03 for "frmExport03"; a mismatch is undefined behaviour, not a
// failed test.
template <class Step> Step& as(WizardStep& step)
{
    return static_cast<Step&>(step);
}

// Types a tag into the field-tag dialog that the key opens and confirms it (an empty tag cancels).
void insertTag(QListWidget* list, const QString& tag)
{
    // The dialog's script is queued before the key is pressed, because callers read the list as
    // soon as insertTag returns and the dialog must have been answered by then.
    PlayNextDialog<frmUnuseMarcField>([tag](frmUnuseMarcField& dialog) {
        if (tag.isEmpty()) {
            dialog.cmdCancel->click();
            return;
        }
        // The tag goes in as key presses and not through setText, so it passes through the field's
        // own key handling as an operator's typing would.
        QTest::keyClicks(dialog.txtField, tag);
        dialog.cmdOK->click();
    });
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Insert);
}

// Walks the list with the Down key until the wanted row is current. From no choice (-1), index 0
// takes one press and index 2 takes three. It moves only downwards: a list already at or below the
// row is left alone. The index must be a row the list has, since the loop ends only when it is
// reached.
void chooseRoute(QComboBox* routes, int index)
{
    routes->setFocus();
    while (routes->currentIndex() < index)
        QTest::keyClick(routes, Qt::Key_Down);
}

// Reads the texts from top to bottom, so comparing the result with an expected list checks the
// order and the number of rows as well as their contents.
QStringList entries(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Gives every test the same starting data: three search routes, two locations and two handover
// batches. B1 has two records with cata_flag '3', B2 one record with cata_flag '1'; the batch
// grid's expected figures are worked out from these rows.
class ExportWizard : public ExportWizardTest
{
protected:
    void SetUp() override
    {
        ExportWizardTest::SetUp();
        // The base set-up can skip or fail the test, and its return only leaves the base method.
        // Without this check the lines below would go on with a fixture that was never made ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        writeRouteFile(kRoutes);
        // The order matters: the tests tick row 1 of the location list and expect 分馆, whose code
        // is B.
        addLocations(
            { { QStringLiteral("A"), QStringLiteral("总馆") }, { QStringLiteral("B"), QStringLiteral("分馆") } });
        // The batches another client stores; the program only reads them.
        ASSERT_EQ(database.setUpAsOwner(QStringLiteral(
                      "INSERT INTO transfer_doc (move_batch, marc_rec_no, cata_flag, copys, store_flag, "
                      "send_store_date, remark) VALUES ('B1', '0000000001', '3', 2, '1', '2024-05-01', 'r1'), "
                      "('B1', '0000000002', '3', 3, NULL, '2024-05-02', 'r2'), ('B2', '0000000003', '1', 1, "
                      "'1', NULL, NULL)")),
            QString());
    }
};

// Walks steps 1, 2, 3, 4, back to 3, then 4, 5 and 6, and leaves by Exit without clicking the
// export button. The choices are checked in MarcExchangeParam after the wizard has closed, which
// shows that moving forward through the steps records them and that Exit does not take them back.
TEST_F(ExportWizard, TheInternalRoadRecordsABatchItsDiscardTagsAndTheTickedLocations)
{
    ScriptedMessages messages;
    WizardPlayer player;
    // The player holds one handler for each step the wizard is expected to show, in order. A step
    // visited twice needs two entries, and each handler has to end with the click that leads to
    // the next entry.
    player
        .then(QStringLiteral("frmExport01"),
            [](WizardStep& s) {
                EXPECT_FALSE(as<frmExport01>(s).chkItemInfo->isEnabled());
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmExport02"),
            [](WizardStep& s) {
                auto& step = as<frmExport02>(s);
                EXPECT_TRUE(step.chkMoveBatch->isChecked());
                EXPECT_FALSE(step.cboConList->isEnabled());
                EXPECT_EQ(step.cboConList->count(), 3);
                // B2's only row has cata_flag '1', so B1 is the one batch left to list.
                ASSERT_EQ(step.spdBatchList->maxRows(), 1) << "only catalogued handovers";
                // The click chooses the batch, and B1 is what MoveBatch must hold at the end.
                // Ticking the batch box alone chooses none, as the later tests that click no row
                // show with an empty MoveBatch.
                ClickGridCell(*step.spdBatchList, 1, 1);
                // B1's figures follow from its two rows: 2 records, 2 + 3 = 5 copies, unfinished
                // because the second row's store_flag is NULL, and the earlier of the two dates.
                EXPECT_EQ(step.spdBatchList->text(1, 2), QStringLiteral("2"));
                EXPECT_EQ(step.spdBatchList->text(1, 3), QStringLiteral("5"));
                EXPECT_EQ(step.spdBatchList->text(1, 4), QStringLiteral("未完"));
                EXPECT_EQ(step.spdBatchList->text(1, 5), QStringLiteral("2024-05-01"));
                step.cmdNext->click();
            })
        .then(QStringLiteral("frmExport03"),
            [](WizardStep& s) {
                auto& step = as<frmExport03>(s);
                EXPECT_FALSE(step.cboMarcType->isEnabled()) << "a batch chooses the records";
                EXPECT_TRUE(step.txtBeginMarcNo->isEnabled());
                // This goes into the discard list, lstMarcField. The keep list, lstUseMarcField,
                // stays empty, and that decides the file type step 5 presets.
                insertTag(step.lstMarcField, QStringLiteral("905"));
                insertTag(step.lstMarcField, QString()); // cancelled: nothing added
                EXPECT_EQ(entries(step.lstMarcField), QStringList { QStringLiteral("905") });
                step.cmdNext->click();
            })
        .then(QStringLiteral("frmExport04"),
            [](WizardStep& s) {
                auto& step = as<frmExport04>(s);
                EXPECT_FALSE(step.lstLocation->isEnabled());
                // Ticking the box means choosing single locations, so it opens the list. Left
                // unticked, the export takes all locations.
                Tick(step.chkLocation);
                EXPECT_TRUE(step.lstLocation->isEnabled());
                step.lstLocation->item(1)->setCheckState(Qt::Checked);
                // Going back and forward again checks that the tick on row 1 survives while the
                // step is hidden.
                step.cmdBack->click();
            })
        .then(QStringLiteral("frmExport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport04"),
            [](WizardStep& s) {
                EXPECT_EQ(as<frmExport04>(s).lstLocation->item(1)->checkState(), Qt::Checked) << "kept while hidden";
                s.cmdNext->click();
            })
        .then(QStringLiteral("frmExport05"),
            [](WizardStep& s) {
                auto& step = as<frmExport05>(s);
                // Only the discard list was filled, so option 0 is preset and the other type is
                // closed. The test for the standard road shows the opposite case with a keep list.
                EXPECT_TRUE(step.optExportFileType[0]->isChecked()) << "an empty keep list writes a stream";
                EXPECT_FALSE(step.optExportFileType[1]->isEnabled());
                step.cmdNext->click();
            })
        .then(QStringLiteral("frmExport06"), [](WizardStep& s) {
            auto& step = as<frmExport06>(s);
            EXPECT_TRUE(step.cmdFinish->isEnabled());
            const QStringList lines = step.Summary().split(QStringLiteral("\r\n"));
            EXPECT_EQ(lines.value(0), QStringLiteral("系统内部MARC格式输出"));
            // The summary writes each chosen entry followed by a comma, so a single tag or
            // location makes a line such as "905,". contains() on the list compares whole lines,
            // so a longer line holding the same text would not pass.
            EXPECT_TRUE(lines.contains(QStringLiteral("905,")));
            EXPECT_TRUE(lines.contains(QStringLiteral("分馆,")));
            step.cmdExit->click();
        });
    // The player is started before the wizard opens, because runWizardFromMenu() returns only when
    // the walk is over. No entry may remain then; a leftover one means the wizard ended before
    // reaching that step.
    player.start();
    runWizardFromMenu();
    EXPECT_EQ(player.remaining(), 0);

    const ExchangeParams& p = MarcExchangeParam;
    EXPECT_EQ(p.ExportType, ExportKind::InternalMarc);
    EXPECT_EQ(p.MoveBatch, QStringLiteral("B1"));
    // The batch alone selects the records here. No route was chosen, so there is no search
    // condition.
    EXPECT_EQ(p.SeekCond, QString());
    EXPECT_EQ(p.DiscardFields, QStringList { QStringLiteral("905") });
    // The flags are stored as 0 and -1: ticking the location box gives 0 here, while the export in
    // the next test that leaves it alone gives -1. Locations holds the code B and not the name 分馆
    // shown in the list.
    EXPECT_EQ(p.AllLocations, 0);
    EXPECT_EQ(p.Locations, QStringList { QStringLiteral("B") });
    EXPECT_EQ(p.SplitByLocation, 0);
    EXPECT_EQ(p.FileType, 0);
    EXPECT_EQ(p.RecordsPerFile, 0);
    EXPECT_TRUE(SharedWizardSteps(QStringLiteral("frmExport")).size() == 6) << "loaded afresh for the next run";
    EXPECT_EQ(messages.count(), 0);
}

// The first run goes through steps 1, 2, 3, 5, back to 3, then 5 and 6; the standard format never
// shows step 4. A second run in the same session then takes the internal road, to show which
// choices are replaced and which are carried over.
TEST_F(ExportWizard, TheStandardRoadTakesARouteAndASecondExportStartsWithoutIt)
{
    ScriptedMessages messages;
    // A value is planted so that the later check for an empty JoinKind proves something: the
    // record number route needs no join, and step 2 has to clear the old one itself.
    MarcExchangeParam.JoinKind = QStringLiteral("call_no"); // left by an earlier run
    {
        WizardPlayer player;
        player
            .then(QStringLiteral("frmExport01"),
                [](WizardStep& s) {
                    auto& step = as<frmExport01>(s);
                    Tick(step.optExportType[1]);
                    EXPECT_TRUE(step.chkItemInfo->isEnabled());
                    Tick(step.chkItemInfo);
                    step.cmdNext->click();
                })
            .then(QStringLiteral("frmExport02"),
                [](WizardStep& s) {
                    auto& step = as<frmExport02>(s);
                    // The standard format presets the opposite of the internal one: the batch box
                    // is off with its frame closed, and the route list is open with nothing
                    // chosen.
                    EXPECT_FALSE(step.chkMoveBatch->isChecked());
                    EXPECT_FALSE(step.fraMoveBatch->isEnabled());
                    EXPECT_TRUE(step.cboConList->isEnabled());
                    EXPECT_EQ(step.cboConList->currentIndex(), -1);
                    // Route 0 is searched by a range, so the from and to boxes show and the single
                    // text box is hidden.
                    chooseRoute(step.cboConList, 0);
                    EXPECT_TRUE(step.txtFrom->isVisible());
                    EXPECT_FALSE(step.txtCond->isVisible());
                    QTest::keyClicks(step.txtFrom, QStringLiteral("100"));
                    QTest::keyClicks(step.txtTo, QStringLiteral("200"));
                    step.cmdNext->click();
                })
            .then(QStringLiteral("frmExport03"),
                [](WizardStep& s) {
                    auto& step = as<frmExport03>(s);
                    EXPECT_TRUE(step.cboMarcType->isEnabled());
                    // One entry in the keep list is enough to turn step 5's preset from the stream
                    // type to line text. The walk then goes back and empties the list to see the
                    // preset turn round again.
                    insertTag(step.lstUseMarcField, QStringLiteral("200a"));
                    step.cmdNext->click();
                })
            .then(QStringLiteral("frmExport05"),
                [](WizardStep& s) {
                    auto& step = as<frmExport05>(s);
                    EXPECT_TRUE(step.optExportFileType[1]->isChecked()) << "a keep list writes line text";
                    EXPECT_FALSE(step.optExportFileType[0]->isEnabled());
                    step.cmdBack->click();
                })
            .then(QStringLiteral("frmExport03"),
                [](WizardStep& s) {
                    auto& step = as<frmExport03>(s);
                    step.lstUseMarcField->setFocus();
                    step.lstUseMarcField->setCurrentRow(0);
                    // The first Delete removes the only row, 200a. The second finds no row and
                    // must leave the list at zero without trouble.
                    QTest::keyClick(step.lstUseMarcField, Qt::Key_Delete);
                    QTest::keyClick(step.lstUseMarcField, Qt::Key_Delete); // on an empty list: nothing
                    EXPECT_EQ(step.lstUseMarcField->count(), 0);
                    step.cmdNext->click();
                })
            .then(QStringLiteral("frmExport05"),
                [](WizardStep& s) {
                    auto& step = as<frmExport05>(s);
                    EXPECT_TRUE(step.optExportFileType[0]->isChecked()) << "the preset follows the keep list";
                    EXPECT_FALSE(step.optExportFileType[1]->isEnabled());
                    EXPECT_FALSE(step.txtMarcNumPerFile->isEnabled());
                    // Only the box is ticked and no number is typed, so the 5000 found in
                    // RecordsPerFile at the end is what the text box already held.
                    Tick(step.chkUseFileSize);
                    EXPECT_TRUE(step.txtMarcNumPerFile->isEnabled());
                    step.cmdNext->click();
                })
            .then(QStringLiteral("frmExport06"), [](WizardStep& s) {
                const QStringList lines = as<frmExport06>(s).Summary().split(QStringLiteral("\r\n"));
                EXPECT_EQ(lines.value(0), QStringLiteral("标准MARC格式输出 (包括只导出MARC指定字段文本)生成馆藏信息"));
                EXPECT_EQ(lines.value(2), QStringLiteral("记录号从100到200"));
                EXPECT_FALSE(lines.contains(QStringLiteral("馆藏信息选择"))) << "no locations on this road";
                s.close(); // the close box ends the wizard as Exit does
            });
        player.start();
        runWizardFromMenu();
        EXPECT_EQ(player.remaining(), 0);
    }
    // This is a reference and not a copy, so the checks after the second run read that run's
    // values through the same name.
    const ExchangeParams& p = MarcExchangeParam;
    EXPECT_EQ(p.ExportType, ExportKind::StandardMarc);
    EXPECT_EQ(p.WithHoldings, -1);
    // Both ends of the range belong to it: 100 and 200 become >= and <=, with the numbers quoted
    // as text.
    EXPECT_EQ(p.SeekCond, QStringLiteral("marc.marc_rec_no>='100' AND marc.marc_rec_no<='200'"));
    // FullCond starts with step 2's condition and adds the others with AND. The marc_type='C' part
    // comes from the preset of cboMarcType, which the test never touches.
    EXPECT_TRUE(p.FullCond.startsWith(p.SeekCond + QStringLiteral(" AND ")));
    EXPECT_TRUE(p.FullCond.contains(QStringLiteral(" marc.marc_type='C' AND ")));
    EXPECT_EQ(p.JoinKind, QString());
    EXPECT_EQ(p.KeepFields, QStringList());
    EXPECT_EQ(p.RecordsPerFile, 5000);

    // The second export takes the batch box off and chooses no route.
    WizardPlayer player;
    // Step 1 is passed without a choice. The export type still ends as InternalMarc, so the
    // standard format chosen in the first run is not carried over to the new steps.
    player.then(QStringLiteral("frmExport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport02"),
            [](WizardStep& s) {
                auto& step = as<frmExport02>(s);
                // Tick works as a click, so on a box that the internal format has already checked
                // it takes the mark off. With the batch off, the route list opens, but Next is
                // accepted without a route.
                Tick(step.chkMoveBatch);
                EXPECT_TRUE(step.cboConList->isEnabled());
                step.cmdNext->click();
            })
        .then(QStringLiteral("frmExport03"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport04"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport05"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport06"), [](WizardStep& s) { s.cmdExit->click(); });
    player.start();
    runWizardFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(p.ExportType, ExportKind::InternalMarc);
    // With neither a batch nor a route, every trace of the first run's search has to be gone,
    // including its range inside FullCond.
    EXPECT_EQ(p.MoveBatch, QString());
    EXPECT_EQ(p.SeekCond, QString());
    EXPECT_EQ(p.JoinKind, QString());
    EXPECT_FALSE(p.FullCond.contains(QStringLiteral("marc_rec_no>='100'")));
    EXPECT_EQ(p.WithHoldings, -1) << "kept from the standard run";
    EXPECT_EQ(p.AllLocations, -1);
    EXPECT_EQ(p.Locations.size(), 1) << "all locations: one entry, never read";
}

// Step 2's route list empty says why, on the list itself: the route file is missing, or it names no route.
TEST_F(ExportWizard, AnEmptyRouteListSaysWhy)
{
    ScriptedMessages messages;
    // The name is joined on without a separator, so the folder value has to end in one already.
    const QString file = GetSysInfo(17).toString() + QStringLiteral("BM_MarcIDX.ini");
    // The cases share one file and run in order: the first writes a file without the routes
    // section, the second deletes it, the third writes the good one again. The last also shows
    // that the list fills again in the same session and drops its message. An empty "says" stands
    // for the case where the list must be filled.
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        const char* says;
    } cases[] = {
        { "a file without the section", [this] { writeRouteFile(QStringLiteral("[其他]\r\n001=题名:01x\r\n")); },
            "的[导出使用检索途径]中没有检索途径" },
        { "no file", [&file] { QFile::remove(file); }, "找不到检索途径文件" },
        { "a file with routes", [this] { writeRouteFile(kRoutes); }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is changed before the wizard is opened, so each run meets the state its case
        // describes. The handler may hold c by reference because it runs inside this pass of the
        // loop.
        c.setUp();
        WizardPlayer player;
        player
            .then(QStringLiteral("frmExport01"),
                [](WizardStep& s) {
                    Tick(as<frmExport01>(s).optExportType[1]);
                    s.cmdNext->click();
                })
            .then(QStringLiteral("frmExport02"), [&c](WizardStep& s) {
                auto& step = as<frmExport02>(s);
                const QString says = QString::fromUtf8(c.says);
                EXPECT_EQ(step.cboConList->count(), says.isEmpty() ? 3 : 0);
                if (!says.isEmpty()) {
                    EXPECT_TRUE(step.cboConList->placeholderText().contains(says))
                        << step.cboConList->placeholderText().toStdString();
                    EXPECT_TRUE(step.cboConList->placeholderText().contains(QStringLiteral("BM_MarcIDX.ini")));
                    // The list stays visible and enabled although it is empty, so that the
                    // operator can read the reason. It is only a placeholder: the current text
                    // stays empty, and the reason cannot be taken for a chosen route.
                    EXPECT_TRUE(step.cboConList->isVisible() && step.cboConList->isEnabled());
                    EXPECT_EQ(step.cboConList->currentText(), QString());
                } else {
                    EXPECT_EQ(step.cboConList->placeholderText(), QString());
                }
                s.cmdExit->click();
            });
        player.start();
        runWizardFromMenu();
        EXPECT_EQ(player.remaining(), 0);
    }
}

// A search text the GBK index cannot hold keeps step 2 open; text that looks like SQL goes into the
// condition quoted.
TEST_F(ExportWizard, ASearchTextTheIndexCannotHoldKeepsStepTwo)
{
    ScriptedMessages messages;
    // Everything is reset first, so SeekCond starts empty and the refused texts can be shown to
    // leave it that way.
    MarcExchangeParam = ExchangeParams();
    WizardPlayer player;
    player.then(QStringLiteral("frmExport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport02"),
            [&](WizardStep& s) {
                auto& step = as<frmExport02>(s);
                // While the batch box is checked the route list is disabled and could not take the
                // keys that choose a route.
                if (step.chkMoveBatch->isChecked())
                    Tick(step.chkMoveBatch);
                // Route 2 is the call number, which takes its text in txtCond.
                chooseRoute(step.cboConList, 2);
                const struct
                {
                    QString text;
                    QString message;
                } refused[] = {
                    { QStringLiteral("I") + QChar(0) + QStringLiteral("25"),
                        QStringLiteral("E“检索条件”含有NUL字符（U+0000），NUL字符不能检索。") },
                    { QStringLiteral("I25😀"),
                        QStringLiteral("E“检索条件”含有GBK中没有的字符“😀”（U+1F600），不能检索。") },
                };
                for (const auto& c : refused) {
                    // The messages are cleared before every try, so the comparison sees only what
                    // this click brought up.
                    messages.clearShown();
                    step.txtCond->clear();
                    step.txtCond->setFocus();
                    EnterText(step.txtCond, c.text);
                    // A refused Next leaves the step open, which is why one handler can go on to
                    // the next text. Moving on to step 3 happens only after the last, accepted
                    // one.
                    step.cmdNext->click();
                    EXPECT_EQ(messages.arguments(), QStringList { c.message });
                    EXPECT_EQ(MarcExchangeParam.SeekCond, QString());
                }
                messages.clearShown();
                step.txtCond->clear();
                TypeText(step.txtCond, QStringLiteral("i'; DROP TABLE marc; --"));
                step.cmdNext->click();
                EXPECT_TRUE(messages.arguments().isEmpty());
            })
        .then(QStringLiteral("frmExport03"), [](WizardStep& s) { s.cmdExit->click(); });
    player.start();
    runWizardFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    // The text typed as i'; DROP TABLE marc; -- arrives in upper case with its quote doubled. In
    // SQL a doubled quote stands for one quote inside the string, so everything typed remains part
    // of the LIKE pattern. The % at the end makes it a search by beginning, and ESCAPE names the
    // backslash as the escape character.
    EXPECT_TRUE(MarcExchangeParam.SeekCond.startsWith(
        QStringLiteral("call_no_lst.call_no LIKE 'I''; DROP TABLE MARC; --%' ESCAPE '\\' AND ")))
        << MarcExchangeParam.SeekCond.toStdString();
}

// Runs the wizard six times, each ending at a later step. For last = 3 the walk is 1 Next, 2 Next,
// 3 Back, 2 Next, 3 Exit. Step 1 has nothing before it and leaves at once.
TEST_F(ExportWizard, ExitOnAnyStepUnloadsEveryStepAndBackWritesNothing)
{
    ScriptedMessages messages;
    for (int last = 1; last <= 6; ++last) {
        SCOPED_TRACE(last);
        MarcExchangeParam = ExchangeParams();
        // The marker "old" shows whether anything wrote the batch: it survives until step 2's Next
        // replaces it.
        MarcExchangeParam.MoveBatch = QStringLiteral("old");
        WizardPlayer player;
        for (int k = 1; k <= last; ++k) {
            // Pads the number to two digits, so 3 gives frmExport03.
            const QString name = QStringLiteral("frmExport%1").arg(k, 2, 10, QLatin1Char('0'));
            if (k < last)
                player.then(name, [](WizardStep& s) { s.cmdNext->click(); });
            else
                player.then(name, [k](WizardStep& s) {
                    if (k > 1) { // Back and Next again: Back records nothing of its own
                        s.cmdBack->click();
                        return;
                    }
                    s.cmdExit->click();
                });
            // The last step's first visit ended with Back, so two more entries are needed: the
            // step before sends the wizard forward again, and the second visit leaves by Exit.
            if (k == last && k > 1) {
                const QString before = QStringLiteral("frmExport%1").arg(k - 1, 2, 10, QLatin1Char('0'));
                player.then(before, [](WizardStep& s) { s.cmdNext->click(); });
                player.then(name, [](WizardStep& s) { s.cmdExit->click(); });
            }
        }
        player.start();
        runWizardFromMenu();
        EXPECT_EQ(player.remaining(), 0);
        // With last = 2 the walk is 1 Next, 2 Back, 1 Next, 2 Exit, so step 2's Next is never
        // clicked and "old" stays. From last = 3 on it is clicked, and as no batch row was chosen
        // it writes an empty string.
        if (last <= 2)
            EXPECT_EQ(MarcExchangeParam.MoveBatch, QStringLiteral("old")) << "Exit, Back and step 1 write no batch";
        else
            EXPECT_EQ(MarcExchangeParam.MoveBatch, QString()) << "step 2's Next wrote the batch box's state";
        EXPECT_TRUE(SharedWizardSteps(QStringLiteral("frmExport")).size() == 6);
    }
}

// Only an earlier step's Next presets a step: Back shows the step before as the operator left it. The
// summary names the route chosen on the internal road too, and is written again after Back and Next.
TEST_F(ExportWizard, BackShowsAStepAsTheOperatorLeftIt)
{
    ScriptedMessages messages;
    MarcExchangeParam = ExchangeParams();
    const auto next = [](WizardStep& s) { s.cmdNext->click(); };
    const auto back = [](WizardStep& s) { s.cmdBack->click(); };
    // Counts the visits to step 6. The two handlers check different parts of the text, and the
    // count at the end confirms that both ran.
    int summaries = 0;
    WizardPlayer player;
    player.then(QStringLiteral("frmExport01"), next)
        .then(QStringLiteral("frmExport02"),
            [](WizardStep& s) {
                auto& step = as<frmExport02>(s);
                EXPECT_TRUE(step.chkMoveBatch->isChecked()) << "the internal format's preset";
                // Takes the preset mark off. This is the change that must outlast the way to step
                // 3 and back, because a preset applied again would put the mark on.
                Tick(step.chkMoveBatch);
                chooseRoute(step.cboConList, 0);
                QTest::keyClicks(step.txtFrom, QStringLiteral("100"));
                QTest::keyClicks(step.txtTo, QStringLiteral("200"));
                step.cmdNext->click();
            })
        .then(QStringLiteral("frmExport03"), back)
        .then(QStringLiteral("frmExport02"),
            [](WizardStep& s) {
                auto& step = as<frmExport02>(s);
                // The step is reached by Back this time, so the box, the route and the typed range
                // must all be as they were left. Next then records them a second time unchanged.
                EXPECT_FALSE(step.chkMoveBatch->isChecked());
                EXPECT_TRUE(step.cboConList->isEnabled());
                EXPECT_EQ(step.cboConList->currentIndex(), 0);
                EXPECT_EQ(step.txtFrom->text(), QStringLiteral("100"));
                step.cmdNext->click();
            })
        .then(QStringLiteral("frmExport03"), next)
        .then(QStringLiteral("frmExport04"), next)
        .then(QStringLiteral("frmExport05"), next)
        .then(QStringLiteral("frmExport06"),
            [&](WizardStep& s) {
                const QStringList lines = as<frmExport06>(s).Summary().split(QStringLiteral("\r\n"));
                EXPECT_EQ(lines.value(0), QStringLiteral("系统内部MARC格式输出"));
                EXPECT_EQ(lines.value(2), QStringLiteral("记录号从100到200"));
                // Step 4 was passed without a change, so the summary reports the defaults: all
                // locations, merged into one file.
                EXPECT_TRUE(lines.contains(QStringLiteral("选择所有馆藏地")));
                EXPECT_TRUE(lines.contains(QStringLiteral("合并输出一个文件")));
                ++summaries;
                s.cmdBack->click();
            })
        .then(QStringLiteral("frmExport05"),
            [](WizardStep& s) {
                auto& step = as<frmExport05>(s);
                EXPECT_TRUE(step.optExportFileType[0]->isChecked());
                step.cmdNext->click();
            })
        .then(QStringLiteral("frmExport06"), [&](WizardStep& s) {
            auto& step = as<frmExport06>(s);
            EXPECT_TRUE(step.cmdFinish->isEnabled());
            // The file type is the summary's last line and has no line break after it.
            EXPECT_TRUE(step.Summary().endsWith(QStringLiteral("\r\nMARC流文件类型")));
            ++summaries;
            step.cmdExit->click();
        });
    player.start();
    runWizardFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(summaries, 2);
    // The batch box was cleared by hand, so no batch is recorded although this is the internal
    // road.
    EXPECT_EQ(MarcExchangeParam.MoveBatch, QString());
}

// Visits the six steps in order, has CheckStepWindow examine each window and keeps the picture it
// returns, so that the pictures can be compared once the wizard has closed.
TEST_F(ExportWizard, EveryStepIsAToolWindowOfTheMainWindowWithItsNumberedPicture)
{
    MarcExchangeParam.MoveBatch = QStringLiteral("old");
    WizardPlayer player;
    QList<QImage> pictures;
    for (int k = 1; k <= 6; ++k) {
        // k is captured by value because the handlers run after this loop has ended; a reference
        // to it would no longer be valid. The picture list outlives the run and can be held by
        // reference.
        player.then(QStringLiteral("frmExport%1").arg(k, 2, 10, QLatin1Char('0')), [&, k](WizardStep& s) {
            pictures << CheckStepWindow(mainWindow(), s, k, 6);
            (k < 6 ? s.cmdNext : s.cmdExit)->click();
        });
    }
    player.start();
    runWizardFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    // The size is asserted first because the loop below indexes the list up to 5.
    ASSERT_EQ(pictures.size(), 6);
    // Each picture is compared with the one before it: k = 1 sets step 2 against step 1, which is
    // why the message adds one. Pictures that are not neighbours are not compared.
    for (int k = 1; k < 6; ++k)
        EXPECT_NE(pictures[k], pictures[k - 1]) << "step " << k + 1 << " shows its own number";
}

// Takes the keep list through both outcomes of the save box and the open box, a cancelled one and
// one with a file, and checks the list and the file after each.
TEST_F(ExportWizard, AKeepListSavedAsATemplateOpensAgainInItsOrder)
{
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    const QString file = database.folder().filePath(QStringLiteral("keep.txt"));
    // The answers are given in the order of the clicks below, and an empty name stands for a
    // cancelled box. The first click on Save must not ask for a file, or it would use up the first
    // answer and shift the others.
    dialogs.answerSave(QString()).answerSave(file).answerOpen(QString()).answerOpen(file);
    WizardPlayer player;
    player.then(QStringLiteral("frmExport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport02"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport03"), [&](WizardStep& s) {
            auto& step = as<frmExport03>(s);
            step.cmdSave->click(); // an empty keep list: nothing to save, and the box says so
            ASSERT_EQ(messages.count(), 1);
            EXPECT_TRUE(messages.last().text.contains(QStringLiteral("没有可保存的模板")))
                << messages.last().text.toStdString();
            EXPECT_TRUE(dialogs.requests().isEmpty()) << "no save box for nothing";
            for (const char* spec : { "001", "200a", "690a" })
                insertTag(step.lstUseMarcField, QString::fromLatin1(spec));
            step.cmdSave->click(); // cancelled
            EXPECT_FALSE(QFile::exists(file));
            step.cmdSave->click();
            QFile saved(file);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            // The whole list is one line, separated by commas and closed with CR LF, in the order
            // of the rows.
            EXPECT_EQ(saved.readAll(), QByteArray("001,200a,690a\r\n"));
            // The list is filled with something else before loading, so that an open which added
            // to the rows, or did nothing, would be noticed.
            step.lstUseMarcField->clear();
            step.lstUseMarcField->addItem(QStringLiteral("xyz"));
            step.cmdOpen->click(); // cancelled: the list stays
            EXPECT_EQ(entries(step.lstUseMarcField), QStringList { QStringLiteral("xyz") });
            step.cmdOpen->click();
            EXPECT_EQ(entries(step.lstUseMarcField), (QStringList { "001", "200a", "690a" }));
            EXPECT_EQ(step.lstMarcField->count(), 0) << "the discard list is not touched";
            step.cmdExit->click();
        });
    player.start();
    runWizardFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    // Two saves and two opens asked for a file; the refused first save is not among them. Counting
    // from zero, request 1 is the save that wrote the file and request 3 the open that read it.
    ASSERT_EQ(dialogs.requests().size(), 4);
    EXPECT_EQ(dialogs.requests()[1].title, QStringLiteral("MARC仅导出字段模板"));
    EXPECT_EQ(dialogs.requests()[3].filters, QStringList { QStringLiteral("Marc字段模板文件 (*.txt)") });
}

// Step 3's hint reads as three numbered points, one to a line, with no gap inside a word.
TEST_F(ExportWizard, Step3sHintNumbersItsPointsOneToALine)
{
    WizardPlayer player;
    player.then(QStringLiteral("frmExport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport02"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport03"), [&](WizardStep& s) {
            // The label is looked up by its object name, so renaming it in the form breaks this
            // test.
            auto* hint = s.findChild<QLabel*>(QStringLiteral("lblHint"));
            ASSERT_NE(hint, nullptr);
            const QStringList lines = hint->text().split(u'\n');
            ASSERT_EQ(lines.size(), 3) << hint->text().toStdString();
            // Line i must start with the number i + 1 and a full stop: "1.", "2.", "3.".
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(lines[i].startsWith(QString::number(i + 1) + u'.')) << lines[i].toStdString();
            EXPECT_FALSE(hint->text().contains(QStringLiteral("  "))) << hint->text().toStdString();
            EXPECT_TRUE(lines[2].contains(QStringLiteral("按子字段分隔格式导出")));
            s.cmdExit->click();
        });
    player.start();
    runWizardFromMenu();
    EXPECT_EQ(player.remaining(), 0);
}

// A disk without room for the template: the box says so and the template saved before stays whole.
TEST_F(ExportWizard, AKeepFieldTemplateTheDiskHasNoRoomForKeepsTheOldOne)
{
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    const QString file = database.folder().filePath(QStringLiteral("keep.txt"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("001\r\n");
    // Closing puts the bytes into the file before the wizard runs and leaves the object free to be
    // opened again for the final reading.
    old.close();
    dialogs.answerSave(file);
    WizardPlayer player;
    player.then(QStringLiteral("frmExport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport02"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport03"), [&](WizardStep& s) {
            auto& step = as<frmExport03>(s);
            for (const char* spec : { "001", "200a", "690a" })
                insertTag(step.lstUseMarcField, QString::fromLatin1(spec));
            {
                // The new template would be 001,200a,690a with CR LF, 15 bytes, and the limit is
                // too small for it. The block keeps the limit to this one click, so the rest of
                // the walk runs without it.
                DiskRoomLimit room(6);
                ASSERT_TRUE(room.ok());
                step.cmdSave->click();
            }
            step.cmdExit->click();
        });
    player.start();
    runWizardFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    ASSERT_EQ(messages.count(), 1);
    // The message has to name the file that could not be written, right after its opening words.
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("不能写入文件：") + file))
        << messages.last().text.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The old content must be there in full: neither emptied nor partly replaced by the start of
    // the new list.
    EXPECT_EQ(old.readAll(), QByteArray("001\r\n"));
}

// The keep-field template is a file job of its own: one of the database's files, by any spelling, is
// neither written as a template nor read as one. The box says why, the list and the file stay.
TEST_F(ExportWizard, AKeepFieldTemplateIsNeverTheDatabasesFiles)
{
    const QString db = database.sqliteFile();
    const QFileInfo dbInfo(db);
    // "/./" leads to the same folder, so this path names the same file with a different text. A
    // check that merely compared strings would let it through.
    const QString sideways = dbInfo.absolutePath() + QStringLiteral("/./") + dbInfo.fileName();
    const QStringList spellings { db, sideways + QStringLiteral("-wal"), db + QStringLiteral("-shm") };
    // The -wal and -shm files are the ones SQLite keeps beside a database in write-ahead mode. The
    // plain paths are used for measuring, whichever spelling is offered to the boxes.
    const QStringList files { db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm") };
    QList<qint64> sizes;
    for (const QString& file : files) {
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        // The sizes are taken before the wizard opens, as the measure for the comparison at the
        // end.
        sizes << QFileInfo(file).size();
    }
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    // Each spelling is queued twice, for one save and one open, matching the order of the clicks
    // in the loop below. Three spellings make the six requests counted at the end.
    for (const QString& spelling : spellings)
        dialogs.answerSave(spelling).answerOpen(spelling);
    QStringList shown;
    WizardPlayer player;
    player.then(QStringLiteral("frmExport01"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport02"), [](WizardStep& s) { s.cmdNext->click(); })
        .then(QStringLiteral("frmExport03"), [&](WizardStep& s) {
            auto& step = as<frmExport03>(s);
            insertTag(step.lstUseMarcField, QStringLiteral("200a"));
            for (const QString& spelling : spellings) {
                SCOPED_TRACE(spelling.toStdString());
                messages.clearShown();
                step.cmdSave->click();
                step.cmdOpen->click();
                // One message comes from Save and one from Open. Clearing them at the start of
                // each round keeps the count at two for every spelling.
                ASSERT_EQ(messages.count(), 2);
                for (const QString& text : messages.texts())
                    EXPECT_TRUE(text.contains(QStringLiteral("数据库"))) << text.toStdString();
                // The refused open must leave the list alone, so the one entry added before the
                // loop is still there after every round.
                EXPECT_EQ(entries(step.lstUseMarcField), QStringList { QStringLiteral("200a") });
            }
            step.cmdExit->click();
        });
    player.start();
    runWizardFromMenu();
    EXPECT_EQ(player.remaining(), 0);
    EXPECT_EQ(dialogs.requests().size(), 6);
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(QFileInfo(files[i]).size(), sizes[i]) << files[i].toStdString();
    db::RowSet rows;
    // Equal sizes alone would not show bytes overwritten in place, so SQLite checks the database
    // itself as well; it answers with the single word ok when it finds nothing wrong.
    ASSERT_TRUE(database.openConnection()->query(QStringLiteral("PRAGMA integrity_check"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toString(), QStringLiteral("ok"));
}

} // namespace
