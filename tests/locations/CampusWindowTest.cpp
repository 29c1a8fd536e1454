// The campus editor as the operator drives it: its tree, the campus dialog, the delete of a campus
// and the moves of locations between campuses.
#include "LocationWindowFixture.h"

#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "locations/frmCampus.h"
#include "locations/frmCampusEdit.h"
#include "support/DialogPlayer.h"
#include "support/Legibility.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The location fixture's five locations spread over the campuses: "00" 采访部 names no campus,
// "01" 总馆书库 is in 总馆 ("00"), "02" 阅览室 and "03" 期刊室 in 东校区 ("01"), "04" 流通库 in
// 赠送交换 ("04"); 西校区 ("02") is empty.
class CampusWindowTest : public LocationWindowTest
{
protected:
    explicit CampusWindowTest(TestBackend backend = TestBackend::Sqlite)
        : LocationWindowTest(backend)
    {
    }

    void SetUp() override
    {
        LocationWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        execute("INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) "
                "VALUES ('01', '东校区', '东门', '02')");
        execute("INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) "
                "VALUES ('02', '西校区', NULL, NULL)");
        execute("UPDATE location_lst SET location_property='' WHERE location='00'");
        execute("UPDATE location_lst SET location_property='01', location_dept='东校区' "
                "WHERE location IN ('02','03')");
        execute("UPDATE location_lst SET location_property='04', location_dept='赠送交换' WHERE location='04'");
        ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0);
    }

    frmCampus& openCampus()
    {
        campus = openModule<frmCampus>(QStringLiteral("Campus"));
        EXPECT_NE(campus, nullptr);
        return *campus;
    }
    LocationTree& tree() override { return *campus->trvLoca; }
    LibText* box(int index) override { return campus->fraList->txtLocaField[index]; }
    QStringList boxes() override { return campus->fraList->texts(); }
    QStringList campusBoxes()
    {
        QStringList texts;
        for (LibText* field : campus->txtCampusField)
            texts << field->text();
        return texts;
    }
    QStringList storedCampus(const QString& code)
    {
        ResultShape row;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT campus_name, COALESCE(campus_remark,'(null)'), "
                                               "COALESCE(take_location,'(null)') FROM campus WHERE campus_code='%1'")
                                    .arg(code),
                      row),
            0);
        QStringList cells;
        for (int col = 0; row.recordCount() > 0 && col < row.fieldCount(); ++col)
            cells << row.text(col, 0);
        return cells;
    }
    // location_property and location_dept of a location.
    QStringList storedCampusOf(const QString& code)
    {
        const QStringList cells = stored(code);
        return { cells.value(6), cells.value(2) };
    }
    QList<bool> campusMenu(const QString& key, int choose)
    {
        return moveMenu(key, menus().Campus, menus().LocationMoveToCampus, menus().LocationCampus, choose);
    }
    QStringList menuCaptions()
    {
        QStringList captions;
        for (int i = 0; i < menus().LocationCampus->count(); ++i)
            captions << menus().LocationCampus->caption(i) + QLatin1Char('=') + menus().LocationCampus->tag(i);
        return captions;
    }

    frmCampus* campus = nullptr;
};

class CampusBackendTest : public CampusWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    CampusBackendTest()
        : CampusWindowTest(GetParam())
    {
    }
};

} // namespace

TEST(CampusCodeProposal, FirstFreeTwoDigitCodeButGiftsAndExchange)
{
    QStringList all;
    for (int n = 1; n <= 99; ++n)
        all << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    const struct
    {
        QStringList stored;
        const char* proposed;
    } cases[] = {
        { {}, "01" }, { { "01", "02", "03" }, "05" }, { { "01", "03" }, "02" },
        { { "01", "02", "03", "05", "06", "7" }, "08" }, // "7" stands for "07"
        { { "00", "01", "x1" }, "02" }, { all, "" }, // no three-digit code: the column takes two
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposeCampusCode(c.stored), QString::fromLatin1(c.proposed)) << c.stored.join(',').toStdString();
}

TEST_P(CampusBackendTest, TheTreeGroupsTheLocationsByCampus)
{
    ScriptedMessages messages;
    openCampus();
    EXPECT_EQ(children("R"), (QStringList { "T04", "T00", "T01", "T02" }));
    EXPECT_EQ(node("T04")->text(0), QStringLiteral("赠送交换"));
    EXPECT_EQ(children("T04"), QStringList { "L04" });
    EXPECT_EQ(children("T00"), QStringList { "L01" });
    EXPECT_EQ(children("T01"), (QStringList { "L02", "L03" }));
    EXPECT_TRUE(children("T02").isEmpty());
    EXPECT_EQ(node("L00"), nullptr) << "a location naming no campus is not shown";
    EXPECT_EQ(selectedKey(), "R");
    EXPECT_EQ(menuCaptions(), (QStringList { "赠送交换=04", "总馆=00", "东校区=01", "西校区=02" }));
    EXPECT_EQ(campus->GetNewCampusCode(), "03");
    EXPECT_FALSE(enabled("Save"));
    EXPECT_FALSE(enabled("Cancel"));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

OSTREL_BOTH_BACKENDS(CampusBackendTest);

TEST_F(CampusWindowTest, AnEmptyCampusTableAndAStoredRowOfGiftsAndExchange)
{
    ScriptedMessages messages;
    execute("DELETE FROM campus");
    openCampus();
    EXPECT_EQ(children("R"), QStringList { "T04" });
    EXPECT_EQ(children("T04"), QStringList { "L04" });
    EXPECT_EQ(campus->GetNewCampusCode(), "01");
    EXPECT_EQ(menuCaptions(), QStringList { "赠送交换=04" });
    campus->close();

    // A stored row "04" would collide with the fixed node: it is passed over, the window opens.
    execute("INSERT INTO campus (campus_code, campus_name) VALUES ('04', '捐赠')");
    execute("INSERT INTO campus (campus_code, campus_name) VALUES ('01', '东校区')");
    openCampus();
    EXPECT_EQ(children("R"), (QStringList { "T04", "T01" }));
    EXPECT_EQ(node("T04")->text(0), QStringLiteral("赠送交换"));
    EXPECT_EQ(children("T04"), QStringList { "L04" });
    EXPECT_EQ(menuCaptions(), (QStringList { "赠送交换=04", "东校区=01" }));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(CampusWindowTest, ClicksShowTheNodeAndSetTheCommands)
{
    ScriptedMessages messages;
    openCampus();
    const struct
    {
        const char* key;
        QStringList buttons;
        QList<bool> popup; // new, modify, delete, move
        bool locationShown;
        QStringList campusBoxes;
    } cases[] = {
        { "R", { "New" }, { true, false, false, false }, false, { "", "", "", "" } },
        { "T04", {}, { false, false, false, false }, false, { "", "", "", "" } },
        { "T01", { "Modify", "Delete" }, { false, true, true, false }, false, { "01", "东校区", "东门", "阅览室" } },
        { "T02", { "Modify", "Delete" }, { false, true, true, false }, false, { "02", "西校区", "", "" } },
        { "L02", {}, { false, false, false, true }, true, { "", "", "", "" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        clickNode(key);
        EXPECT_EQ(selectedKey(), key);
        EXPECT_EQ(buttonsOn(), c.buttons);
        EXPECT_EQ(campus->fraList->isVisibleTo(campus), c.locationShown);
        EXPECT_EQ(campus->fraCampus->isVisibleTo(campus), !c.locationShown);
        EXPECT_EQ(campusBoxes(), c.campusBoxes);
        // a right click on another node shows the states of the selected one
        rightClickNode(key == "R" ? QStringLiteral("T00") : QStringLiteral("R"));
        const QList<bool> popup { menus().LocationNewCampus->isEnabled(), menus().LocationModifyCampus->isEnabled(),
            menus().LocationDeleteCampus->isEnabled(), menus().LocationMoveToCampus->isEnabled() };
        menus().Campus->hide();
        EXPECT_EQ(popup, c.popup);
        EXPECT_EQ(selectedKey(), key);
    }
    // the location shows read-only, its lists as names and its campus name
    clickNode("L02");
    EXPECT_EQ(box(0)->text(), "02");
    EXPECT_EQ(box(8)->text(), QStringLiteral("东校区"));
    EXPECT_EQ(box(9)->text(), QStringLiteral("阅览室"));
    EXPECT_FALSE(campus->fraList->isEditing());
    // an expand empties the panels
    node("T01")->setExpanded(false);
    EXPECT_EQ(box(0)->text(), "");
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(CampusWindowTest, DeleteRemovesOnlyAnEmptyCampus)
{
    ScriptedMessages messages;
    openCampus();
    clickNode("T00");
    campus->subOperate(QStringLiteral("Delete"));
    EXPECT_TRUE(messages.arguments().isEmpty()) << "campus 00 is never deleted, without a word";
    EXPECT_EQ(storedCampus("00").size(), 3);

    clickNode("T01");
    click("Delete");
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("该校区已存在馆藏地，不能删除。") });
    EXPECT_EQ(messages.last().title, QStringLiteral("校区管理"));
    EXPECT_EQ(storedCampus("01").size(), 3);

    // a location another workstation moved into the campus since the tree was built: found once
    // the operator has confirmed, under the lock of the delete
    messages.clearShown();
    execute("UPDATE location_lst SET location_property='02' WHERE location='00'");
    clickNode("T02");
    messages.answer(PromptAnswer::Ok);
    click("Delete");
    EXPECT_EQ(messages.arguments(),
        (QStringList { QStringLiteral("QCM003“西校区”"), QStringLiteral("该校区已存在馆藏地，不能删除。") }));
    EXPECT_EQ(storedCampus("02").size(), 3);
    execute("UPDATE location_lst SET location_property='' WHERE location='00'");

    messages.clearShown();
    messages.answer(PromptAnswer::Cancel);
    click("Delete");
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“西校区”") }));
    EXPECT_EQ(storedCampus("02").size(), 3);
    EXPECT_NE(node("T02"), nullptr);

    // this time through the pop-up's item
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    rightClickNode("T02");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menus().Campus));
    ASSERT_TRUE(menus().LocationDeleteCampus->isEnabled());
    menus().Campus->setActiveAction(menus().LocationDeleteCampus);
    QTest::keyClick(menus().Campus, Qt::Key_Return);
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“西校区”") }));
    EXPECT_TRUE(storedCampus("02").isEmpty());
    EXPECT_EQ(node("T02"), nullptr);
    EXPECT_EQ(selectedKey(), "R");
    EXPECT_EQ(buttonsOn(), QStringList { "New" });
    EXPECT_EQ(menuCaptions(), (QStringList { "赠送交换=04", "总馆=00", "东校区=01" }));
}

TEST_P(CampusBackendTest, NewAndModifyThroughTheDialog)
{
    ScriptedMessages messages;
    openCampus();
    clickNode("R");
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新增-校区管理"));
        EXPECT_EQ(dialog.txtCampusCode->text(), "03");
        EXPECT_TRUE(dialog.txtCampusCode->isReadOnly());
        EXPECT_GE(TextContrast(dialog.txtCampusCode), 4.5);
        EXPECT_EQ(dialog.cmbTakeLocation->currentText(), QStringLiteral("<不使用>"));
        EXPECT_EQ(dialog.cmbTakeLocation->count(), gLocations.recordCount() + 1);
        // a name of blanks is refused
        dialog.txtCampusName->setFocus();
        TypeText(dialog.txtCampusName, QStringLiteral("   "));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("E校区名称不能为空！") });
        EXPECT_TRUE(dialog.isVisible());
        TypeText(dialog.txtCampusName, QStringLiteral("南校区  "));
        dialog.txtCampusRemark->setFocus();
        TypeText(dialog.txtCampusRemark, QStringLiteral(" 新建 "));
        dialog.cmbTakeLocation->setCurrentIndex(dialog.cmbTakeLocation->findText(QStringLiteral("期刊室")));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    });
    click("New");
    EXPECT_EQ(storedCampus("03"), (QStringList { QStringLiteral("南校区"), QStringLiteral("新建"), "03" }));
    EXPECT_EQ(node("T03")->text(0), QStringLiteral("南校区"));
    EXPECT_EQ(selectedKey(), "R");
    EXPECT_EQ(menus().LocationCampus->count(), 5);

    // a rename gives the campus's locations the new name, in the same save
    messages.clearShown();
    clickNode("T01");
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改-校区管理"));
        EXPECT_EQ(dialog.txtCampusCode->text(), "01");
        EXPECT_EQ(dialog.txtCampusName->text(), QStringLiteral("东校区"));
        EXPECT_EQ(dialog.txtCampusRemark->text(), QStringLiteral("东门"));
        EXPECT_EQ(dialog.cmbTakeLocation->currentText(), QStringLiteral("阅览室"));
        dialog.txtCampusName->clear();
        TypeText(dialog.txtCampusName, QStringLiteral("东区"));
        dialog.cmbTakeLocation->setCurrentIndex(dialog.cmbTakeLocation->count() - 1);
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    });
    click("Modify");
    EXPECT_EQ(storedCampus("01"), (QStringList { QStringLiteral("东区"), QStringLiteral("东门"), "(null)" }));
    EXPECT_EQ(storedCampusOf("02"), (QStringList { "01", QStringLiteral("东区") }));
    EXPECT_EQ(storedCampusOf("03"), (QStringList { "01", QStringLiteral("东区") }));
    EXPECT_EQ(storedCampusOf("01"), (QStringList { "00", QStringLiteral("总馆") }));
    EXPECT_EQ(node("T01")->text(0), QStringLiteral("东区"));
    clickNode("L02");
    EXPECT_EQ(box(8)->text(), QStringLiteral("东区"));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

// A change writes what the operator changed: a new remark leaves the locations' campus name as stored,
// and a pick-up location the list does not offer is shown by its code and kept.
// With every two-digit code taken, New says so, naming the code, and opens no dialog.
TEST_F(CampusWindowTest, NewStopsWhenEveryCodeIsTaken)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 99) INSERT INTO campus "
            "(campus_code, campus_name) SELECT CASE WHEN i < 10 THEN '0' || i ELSE '' || i END, 'C' || i FROM n");
    const QStringList before = column("SELECT campus_code FROM campus ORDER BY campus_code");
    ScriptedMessages messages;
    openCampus();
    clickNode("R");
    click("New");
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("校区代码01～99都已使用，不能再新增校区。") });
    EXPECT_EQ(column("SELECT campus_code FROM campus ORDER BY campus_code"), before) << "nothing stored";
}

TEST_P(CampusBackendTest, ARemarkOnlyChangeWritesOnlyTheRemark)
{
    ScriptedMessages messages;
    execute("UPDATE location_lst SET location_dept='旧名' WHERE location='02'");
    execute("UPDATE campus SET take_location='99' WHERE campus_code='01'"); // no such location
    openCampus();
    clickNode("T01");
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        EXPECT_EQ(dialog.cmbTakeLocation->currentText(), QStringLiteral("99"));
        dialog.txtCampusRemark->clear();
        TypeText(dialog.txtCampusRemark, QStringLiteral("北门"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    });
    click("Modify");
    EXPECT_EQ(storedCampus("01"), (QStringList { QStringLiteral("东校区"), QStringLiteral("北门"), "99" }));
    EXPECT_EQ(storedCampusOf("02"), (QStringList { "01", QStringLiteral("旧名") }));

    // Cancel writes nothing
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        TypeText(dialog.txtCampusName, QStringLiteral("X"));
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    clickNode("T01");
    click("Modify");
    EXPECT_EQ(storedCampus("01").value(0), QStringLiteral("东校区"));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(CampusWindowTest, ACampusDeletedElsewhereIsNeverSaved)
{
    ScriptedMessages messages;
    openCampus();
    // gone before the dialog opens: no dialog, the tree is read again
    clickNode("T02");
    execute("DELETE FROM campus WHERE campus_code='02'");
    click("Modify");
    EXPECT_EQ(node("T02"), nullptr);
    EXPECT_EQ(selectedKey(), "R");

    // gone while the dialog is open: nothing is written, not even the locations' campus name
    clickNode("T01");
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        execute("DELETE FROM campus WHERE campus_code='01'");
        TypeText(dialog.txtCampusName, QStringLiteral("新"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    });
    click("Modify");
    EXPECT_EQ(storedCampusOf("02"), (QStringList { "01", QStringLiteral("东校区") }));
    EXPECT_TRUE(storedCampus("01").isEmpty());
    EXPECT_EQ(node("T01"), nullptr);
    EXPECT_EQ(node("L02"), nullptr);
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("校区“01”已被其他工作站删除") });
    messages.clearShown();

    // another workstation stored the proposed code meanwhile
    clickNode("R");
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        EXPECT_EQ(dialog.txtCampusCode->text(), "01");
        execute("INSERT INTO campus (campus_code, campus_name) VALUES ('01', '别处')");
        TypeText(dialog.txtCampusName, QStringLiteral("东校区"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("E校区代码已经存在！") });
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    click("New");
    EXPECT_EQ(storedCampus("01").value(0), QStringLiteral("别处"));
}

// Locations name their campus by its name: New and Modify refuse a name another campus has, decided
// under the lock of the write (another workstation's campus stored meanwhile counts too).
TEST_P(CampusBackendTest, TwoCampusesNeverShareAName)
{
    ScriptedMessages messages;
    openCampus();
    clickNode("R");
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        TypeText(dialog.txtCampusName, QStringLiteral("总馆"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("E校区名称已经存在！") });
        EXPECT_TRUE(dialog.isVisible());
        OtherWorkstation other(database);
        ASSERT_TRUE(other.run({ "INSERT INTO campus (campus_code, campus_name) VALUES ('09', '南校区')" }));
        dialog.txtCampusName->clear();
        TypeText(dialog.txtCampusName, QStringLiteral("南校区"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages.arguments().size(), 2);
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    click("New");
    messages.clearShown();
    clickNode("T01");
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        dialog.txtCampusName->clear();
        TypeText(dialog.txtCampusName, QStringLiteral("西校区"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("E校区名称已经存在！") });
        // its own name is no other campus's
        dialog.txtCampusName->clear();
        TypeText(dialog.txtCampusName, QStringLiteral("东校区"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    });
    click("Modify");
    EXPECT_EQ(column("SELECT campus_code || '=' || campus_name FROM campus ORDER BY campus_code"),
        (QStringList { "00=总馆", "01=东校区", "02=西校区", "09=南校区" }));
    EXPECT_EQ(messages.arguments().size(), 1);
}

// A location another workstation moves into the campus while the delete runs keeps the campus: the
// check waits for that commit and then sees the location.
TEST_P(CampusBackendTest, ACampusALocationMovesIntoMeanwhileIsNotDeleted)
{
    ScriptedMessages messages;
    openCampus();
    clickNode("T02");
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "UPDATE location_lst SET location_property='02' WHERE location='00'" }))
        << other.lastError().toStdString();
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click("Delete"); }));
    EXPECT_EQ(messages.arguments(),
        (QStringList { QStringLiteral("QCM003“西校区”"), QStringLiteral("该校区已存在馆藏地，不能删除。") }));
    EXPECT_EQ(storedCampus("02").size(), 3);
    EXPECT_NE(node("T02"), nullptr);
}

// A campus another workstation deletes while a location is moved into it takes no location: the move
// checks under the lock of its write that the campus is still stored, and the tree is read again.
TEST_P(CampusBackendTest, ACampusDeletedMeanwhileTakesNoLocation)
{
    ScriptedMessages messages;
    openCampus();
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "UPDATE location_lst SET location_property='01' WHERE location_property='02'",
        "DELETE FROM campus WHERE campus_code='02'" }))
        << other.lastError().toStdString();
    clickNode("L01");
    // the sub-menu's item 西校区, as its action runs it
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { campus->MoveLocationToCampus(3); }));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("校区“西校区”已被其他工作站删除") });
    EXPECT_EQ(storedCampusOf("01"), (QStringList { "00", QStringLiteral("总馆") }));
    EXPECT_EQ(node("T02"), nullptr) << "the tree is read again";
}

// Text the campus table cannot hold is refused, box by box, with nothing written; quotes,
// backslashes and SQL-looking text are stored exactly as typed.
TEST_P(CampusBackendTest, HostileTextIsRefusedOrStoredAsTyped)
{
    ScriptedMessages messages;
    openCampus();
    clickNode("T01");
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        const struct
        {
            LibText* box;
            QString text;
            QString message;
        } refused[] = {
            { dialog.txtCampusName, QStringLiteral("东") + QChar(0) + QStringLiteral("区"),
                QStringLiteral("E“校区名称”含有NUL字符（U+0000），NUL字符不能保存。") },
            { dialog.txtCampusName, QStringLiteral("东区😀"),
                QStringLiteral("E“校区名称”含有GBK中没有的字符“😀”（U+1F600），不能保存。") },
            { dialog.txtCampusRemark, QStringLiteral("门") + QChar(0xD83D),
                QStringLiteral("E“校区说明”含有GBK中没有的字符U+D83D，不能保存。") },
            { dialog.txtCampusRemark, QStringLiteral("Straße"),
                QStringLiteral("E“校区说明”含有GBK中没有的字符“ß”（U+00DF），不能保存。") },
        };
        for (const auto& c : refused) {
            messages.clearShown();
            c.box->clear();
            c.box->setFocus();
            EnterText(c.box, c.text);
            EXPECT_EQ(c.box->text(), c.text);
            QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
            EXPECT_EQ(messages.arguments(), QStringList { c.message });
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.focusWidget() == c.box);
            EXPECT_EQ(storedCampus("01"), (QStringList { QStringLiteral("东校区"), QStringLiteral("东门"), "02" }));
            c.box->setText(c.box == dialog.txtCampusName ? QStringLiteral("东校区") : QStringLiteral("东门"));
        }
        // the box takes no more than the column holds
        dialog.txtCampusName->clear();
        TypeText(dialog.txtCampusName, QString(25, QChar(u'区')));
        EXPECT_EQ(dialog.txtCampusName->text(), QString(20, QChar(u'区')));
        messages.clearShown();
        dialog.txtCampusName->clear();
        TypeText(dialog.txtCampusName, QStringLiteral("  x';DROP TABLE y;--"));
        dialog.txtCampusRemark->clear();
        TypeText(dialog.txtCampusRemark, QStringLiteral("O'Brien \"q\" C:\\..\\..\\b %1 \\'"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_TRUE(messages.arguments().isEmpty());
    });
    click("Modify");
    EXPECT_EQ(storedCampus("01"),
        (QStringList {
            QStringLiteral("x';DROP TABLE y;--"), QStringLiteral("O'Brien \"q\" C:\\..\\..\\b %1 \\'"), "02" }));
    EXPECT_EQ(storedCampusOf("02"), (QStringList { "01", QStringLiteral("x';DROP TABLE y;--") }));
}

TEST_P(CampusBackendTest, MovesByDragAndBySubMenu)
{
    ScriptedMessages messages;
    openCampus();
    const struct
    {
        const char* target; // a node's key, or "" for empty space
        Picture picture;
    } stays[] = {
        { "L01", Picture::Begin },
        { "T00", Picture::Error }, // its own campus
        { "R", Picture::Error },
        { "L02", Picture::Error },
        { "", Picture::Error },
    };
    for (const auto& c : stays) {
        SCOPED_TRACE(c.target);
        const QString target = QString::fromLatin1(c.target);
        EXPECT_EQ(dragTo("L01", target.isEmpty() ? emptySpace() : nodePoint(target)), c.picture);
        EXPECT_EQ(children("T00"), QStringList { "L01" });
        EXPECT_EQ(storedCampusOf("01"), (QStringList { "00", QStringLiteral("总馆") }));
    }
    for (const char* key : { "T01", "R" })
        EXPECT_EQ(dragTo(QString::fromLatin1(key), nodePoint("T02")), Picture::None) << key;

    EXPECT_EQ(dragTo("L01", nodePoint("T04")), Picture::End);
    EXPECT_EQ(storedCampusOf("01"), (QStringList { "04", QStringLiteral("赠送交换") }));
    EXPECT_EQ(children("T04"), (QStringList { "L04", "L01" }));
    EXPECT_EQ(selectedKey(), "L01");
    EXPECT_EQ(box(8)->text(), QStringLiteral("赠送交换"));
    EXPECT_EQ(gLocations.text(2, FindCodeIndex(gLocations, "01")), "04");

    EXPECT_EQ(dragTo("L01", nodePoint("T01")), Picture::End);
    EXPECT_EQ(storedCampusOf("01"), (QStringList { "01", QStringLiteral("东校区") }));
    EXPECT_EQ(children("T01"), (QStringList { "L02", "L03", "L01" }));

    // the sub-menu: 赠送交换, 总馆, 东校区, 西校区; the location's own campus is not offered
    clickNode("L02");
    EXPECT_EQ(campusMenu("L02", -1), (QList<bool> { true, true, false, true }));
    EXPECT_EQ(campusMenu("L02", 3), (QList<bool> { true, true, false, true }));
    EXPECT_EQ(storedCampusOf("02"), (QStringList { "02", QStringLiteral("西校区") }));
    EXPECT_EQ(children("T02"), QStringList { "L02" });
    EXPECT_EQ(selectedKey(), "L02");
    EXPECT_EQ(campusMenu("L02", 0), (QList<bool> { true, true, true, false }));
    EXPECT_EQ(storedCampusOf("02"), (QStringList { "04", QStringLiteral("赠送交换") }));
    EXPECT_EQ(campusMenu("L02", -1), (QList<bool> { false, true, true, true }));
    EXPECT_TRUE(messages.arguments().isEmpty());

    // the moves stay when the window is opened again
    campus->close();
    openCampus();
    EXPECT_EQ(children("T04"), (QStringList { "L02", "L04" }));
    EXPECT_EQ(children("T01"), (QStringList { "L01", "L03" }));
}

namespace {

class CampusOnServerTest : public CampusWindowTest
{
protected:
    CampusOnServerTest()
        : CampusWindowTest(TestBackend::Postgres)
    {
    }
};

} // namespace

// The server ends the session as a dragged location is stored under its new campus: the location
// stays where it was in the tree, the caches and the database; after the reconnect the sub-menu
// moves it.
TEST_F(CampusOnServerTest, AMoveLostWithTheConnectionLeavesTheLocationWhereItWas)
{
    ScriptedMessages messages;
    openCampus();
    ASSERT_TRUE(database.loseProgramConnectionAtWrite(QStringLiteral("location_lst")));
    messages.answer(PromptAnswer::Ok);
    dragTo("L01", nodePoint("T04"));
    EXPECT_EQ(messages.arguments(), (QStringList { "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
    EXPECT_EQ(children("T00"), QStringList { "L01" });
    EXPECT_EQ(children("T04"), QStringList { "L04" });
    EXPECT_EQ(storedCampusOf("01"), (QStringList { "00", QStringLiteral("总馆") }));
    EXPECT_EQ(gLocations.text(2, FindCodeIndex(gLocations, "01")), "00");

    messages.clearShown();
    clickNode("L01");
    campusMenu("L01", 0);
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(storedCampusOf("01"), (QStringList { "04", QStringLiteral("赠送交换") }));
    EXPECT_EQ(children("T04"), (QStringList { "L04", "L01" }));
}

// The server ends the session as the campus dialog stores: a new campus, and a rename whose campus row
// is written before its locations' campus name is lost. Nothing is stored, the dialog stays open with
// what was typed, and OK after the reconnect stores it.
TEST_F(CampusOnServerTest, ADialogSaveLostWithTheConnectionStoresNothingAndWorksAfterTheReconnect)
{
    ScriptedMessages messages;
    openCampus();
    const struct
    {
        const char* node;
        const char* button;
        const char* table; // the write the session ends at
        const char* code;
        const char* name;
    } cases[] = {
        { "R", "New", "campus", "03", "北区" },
        { "T01", "Modify", "location_lst", "01", "南区" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const QString code = QString::fromLatin1(c.code);
        const QStringList before = storedCampus(code);
        messages.clearShown();
        ASSERT_TRUE(database.loseProgramConnectionAtWrite(QString::fromLatin1(c.table)));
        clickNode(QString::fromLatin1(c.node));
        PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
            dialog.txtCampusName->clear();
            dialog.txtCampusName->setFocus();
            TypeText(dialog.txtCampusName, QString::fromUtf8(c.name));
            messages.answer(PromptAnswer::Ok);
            QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
            EXPECT_EQ(messages.arguments(), (QStringList { "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.txtCampusName->text(), QString::fromUtf8(c.name));
            EXPECT_EQ(storedCampus(code), before);
            EXPECT_EQ(storedCampusOf("02"), (QStringList { "01", QStringLiteral("东校区") }));
            messages.clearShown();
            QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
            EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(' ').toStdString();
            EXPECT_FALSE(dialog.isVisible());
        });
        click(QString::fromLatin1(c.button));
        EXPECT_EQ(storedCampus(code).value(0), QString::fromUtf8(c.name));
        EXPECT_EQ(node(QStringLiteral("T") + code)->text(0), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(storedCampusOf("02"), (QStringList { "01", QStringLiteral("南区") }));
}

// The server ends the session as the campus dialog reads the campus it opens on: no dialog opens on
// a campus it could not read, and once reconnected Modify opens it.
TEST_F(CampusOnServerTest, ADialogWhoseCampusReadIsLostDoesNotOpen)
{
    ScriptedMessages messages;
    openCampus();
    clickNode("T01");
    ASSERT_TRUE(database.loseProgramConnectionAtRead(QStringLiteral("campus")));
    messages.answer(PromptAnswer::Ok);
    // A dialog that opened would be closed by the watch, which is stopped when none did.
    bool opened = false;
    QTimer watch;
    watch.setSingleShot(true);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<frmCampusEdit*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    watch.start(0);
    click("Modify");
    watch.stop();
    EXPECT_FALSE(opened);
    EXPECT_EQ(messages.arguments(), (QStringList { "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
    EXPECT_TRUE(campus->isVisible());

    messages.clearShown();
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        EXPECT_EQ(dialog.txtCampusName->text(), QStringLiteral("东校区"));
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    clickNode("T01");
    click("Modify");
    EXPECT_TRUE(messages.arguments().isEmpty());
}
