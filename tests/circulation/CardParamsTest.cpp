// The union library card's parameters: what the stored rows show and write back, and the window on
// the real main window with its Save, Cancel and close.
#include "circulation/CardParamSet.h"
#include "circulation/CirculationWindows.h"
#include "circulation/frmCurrent.h"
#include "core/LibDb.h"
#include "platform/widgets/LibText.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/RefuseRows.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

TEST(CardParamSet, StoredRowsShowAndAreWrittenBack)
{
    const QStringList readerTypes { "01", "02", "05" };
    using Stored = QMap<QString, QString>;
    const struct
    {
        const char* name;
        Stored stored;
        int readerType; // what the list shows chosen
        bool ticked;
        bool keptAsStored; // code 29 written back as stored
        QStringList written; // the values of 25 to 29
    } cases[] = {
        { "no rows", {}, -1, false, false, { "", "", "", "", "0" } },
        { "all set", { { "25", " http://dc" }, { "26", "C1" }, { "27", "L1" }, { "28", "05" }, { "29", "1" } }, 2, true,
            false, { " http://dc", "C1", "L1", "05", "1" } },
        { "a code naming no reader type", { { "28", "09" }, { "29", "0" } }, -1, false, false,
            { "", "", "", "09", "0" } },
        { "a code right-trimmed differs", { { "28", "5" } }, -1, false, false, { "", "", "", "5", "0" } },
        { "any number but 0 ticks", { { "29", "2.5" } }, -1, true, false, { "", "", "", "", "1" } },
        { "0 as a number", { { "29", "0.0" } }, -1, false, false, { "", "", "", "", "0" } },
        { "no number", { { "29", "Y" } }, -1, false, true, { "", "", "", "", "Y" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CardParamFields fields = ShowCardParams(c.stored, readerTypes);
        EXPECT_EQ(fields.readerType, c.readerType);
        EXPECT_EQ(fields.lendOffline, c.ticked);
        EXPECT_EQ(fields.keptAsStored.contains(QStringLiteral("29")), c.keptAsStored);
        const QList<BaseParamRow> rows = StoredCardParams(fields, readerTypes, c.stored);
        QStringList values;
        for (const BaseParamRow& row : rows)
            values << row.value;
        EXPECT_EQ(values, c.written);
        ASSERT_EQ(rows.size(), 5);
        EXPECT_EQ(rows[0], (BaseParamRow { "25", "数据中心地址：", c.written[0] }));
        EXPECT_EQ(rows[3].description, QStringLiteral("通用借书证读者类型："));
        EXPECT_EQ(rows[4].description, QStringLiteral("网络不通是否外借"));
    }
    // The chosen entry gives its code by its place, so two reader types of one name stay apart.
    CardParamFields fields = ShowCardParams({ { "28", "01" } }, readerTypes);
    fields.readerType = 1;
    EXPECT_EQ(StoredCardParams(fields, readerTypes, {})[3].value, QStringLiteral("02"));
}

namespace {

class CardParamsWindowTest : public ModuleWindowTest
{
protected:
    explicit CardParamsWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterCirculationWindows();
        if (HasFatalFailure() || IsSkipped())
            return;
        execute(QStringLiteral("DELETE FROM sys_comm_para WHERE sys_para_code IN ('25','26','27','28','29')"));
    }
    void store(const QString& code, const QString& value)
    {
        execute(QStringLiteral("INSERT INTO sys_comm_para (sys_para_code, sys_para_descr, sys_para_value) "
                               "VALUES (%1, 'old', %2)")
                    .arg(QuoteSqlText(code), QuoteSqlText(value)));
    }
    QStringList cardRows()
    {
        return column(QStringLiteral("SELECT sys_para_code || '=' || sys_para_descr || '=' || "
                                     "coalesce(sys_para_value, '') FROM sys_comm_para WHERE sys_para_code LIKE '2%' "
                                     "AND sys_para_code >= '25' ORDER BY sys_para_code"));
    }
    frmCurrent* open()
    {
        auto* window = openModule<frmCurrent>(QStringLiteral("Current"));
        EXPECT_NE(window, nullptr);
        return window;
    }
};

class CardParamsBackendTest : public CardParamsWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    CardParamsBackendTest()
        : CardParamsWindowTest(GetParam())
    {
    }
    void storeAll()
    {
        execute(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('01', '本科生')"));
        const QStringList values { "http://dc", "C1", "L1", "01", "1" };
        for (int i = 0; i < values.size(); ++i)
            store(QString::number(25 + i), values[i]);
    }
    static const QStringList& storedAll()
    {
        static const QStringList rows { "25=old=http://dc", "26=old=C1", "27=old=L1", "28=old=01", "29=old=1" };
        return rows;
    }
};

} // namespace

OSTREL_BOTH_BACKENDS(CardParamsBackendTest);

// The card set is read by its five codes, and no neighbour of theirs comes with them.
TEST_P(CardParamsBackendTest, TheSetIsReadByItsFiveCodes)
{
    storeAll();
    for (const char* neighbour : { "2", "24", "30", "2%" })
        store(QString::fromLatin1(neighbour), QStringLiteral("x"));
    ParamSetAsLoaded set;
    ASSERT_EQ(LoadParamSet(CardParamCondition(), set), 0) << gErrDesc.toStdString();
    EXPECT_EQ(set.rows.keys(), (QStringList { "25", "26", "27", "28", "29" }));
    EXPECT_EQ(set.values().value(QStringLiteral("25")), QStringLiteral("http://dc"));
}

// Without the reader types the window cannot show what it would write for code 28, and its empty
// fields would replace the stored values: it closes, and nothing is written.
TEST_P(CardParamsBackendTest, AWindowWhoseReaderTypesCannotBeReadClosesWithoutSaving)
{
    storeAll();
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE reader_type RENAME TO reader_type_gone")), QString());
    ScriptedMessages messages;
    mainWindow().OpenModule(QStringLiteral("Current"));
    EXPECT_EQ(qobject_cast<frmCurrent*>(mainWindow().ActiveChildForm()), nullptr) << "the window closed";
    EXPECT_EQ(messages.count(), 1) << "one error box";
    EXPECT_EQ(cardRows(), storedAll());
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE reader_type_gone RENAME TO reader_type")), QString());
}

// A save that fails is rolled back before its box shows: while the operator reads it, another
// workstation writes the same rows.
TEST_P(CardParamsBackendTest, AFailedSaveHoldsNoRowWhileItsBoxIsShown)
{
    storeAll();
    frmCurrent* window = open();
    ASSERT_NE(window, nullptr);
    TypeText(window->txtCurrent[26], QStringLiteral("2"));
    for (const QString& sql : RefuseRowsSql(GetParam(), QStringLiteral("sys_comm_para"), QStringLiteral("UPDATE"),
             QStringLiteral("NEW.sys_para_code = '26'")))
        ASSERT_EQ(database.setUpAsOwner(sql), QString());
    ScriptedMessages messages;
    auto other = database.openConnection();
    ASSERT_TRUE(other);
    bool written = false;
    messages.whileShown([&](const MessagePrompt&) {
        written = other->exec(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = 'other' WHERE "
                                             "sys_para_code = '25'"));
    });
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_TRUE(written) << other->lastError().toStdString();
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));
    EXPECT_EQ(cardRows().value(0), QStringLiteral("25=old=other"));
    EXPECT_EQ(cardRows().value(1), QStringLiteral("26=old=C1"));
}

// Text reaches a field without a key stroke (the context menu's Paste, an input method's commit):
// it is an edit all the same, and closing asks before it goes.
TEST_F(CardParamsWindowTest, EditsWithoutAKeyStrokeAreMarkedAndKept)
{
    store(QStringLiteral("26"), QStringLiteral("C1"));
    frmCurrent* window = open();
    ASSERT_NE(window, nullptr);
    ScriptedMessages messages;
    window->txtCurrent[26]->selectAll();
    ASSERT_TRUE(PasteFromContextMenu(window->txtCurrent[26], QStringLiteral("C2")));
    EXPECT_EQ(window->txtCurrent[26]->text(), QStringLiteral("C2"));
    EXPECT_TRUE(enabled(QStringLiteral("Save")));
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));
    click(QStringLiteral("Save"));
    EXPECT_EQ(cardRows().value(1), QStringLiteral("26=通用借书证标识：=C2"));
    EXPECT_FALSE(enabled(QStringLiteral("Cancel")));

    window->txtCurrent[27]->setFocus();
    CommitFromInputMethod(window->txtCurrent[27], QStringLiteral("本馆"));
    EXPECT_EQ(window->txtCurrent[27]->text(), QStringLiteral("本馆"));
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));
    messages.answer(PromptAnswer::Cancel);
    EXPECT_FALSE(mainWindow().OpenModule(QStringLiteral("ReaderType")));
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_EQ(window->txtCurrent[27]->text(), QStringLiteral("本馆"));
}

// The values are stored as they stand: text the column cannot hold is refused, naming the field
// and the character, and nothing is written.
TEST_F(CardParamsWindowTest, TextTheColumnCannotHoldIsRefused)
{
    store(QStringLiteral("25"), QStringLiteral("http://dc"));
    frmCurrent* window = open();
    ASSERT_NE(window, nullptr);
    ScriptedMessages messages;
    window->txtCurrent[27]->setFocus();
    TypeText(window->txtCurrent[27], QStringLiteral("学生😀"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.texts(), QStringList { "“本馆标识：”的值含有GBK中没有的字符“😀”（U+1F600），不能保存。" });
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));
    EXPECT_EQ(cardRows(), QStringList { "25=old=http://dc" });
}

TEST_F(CardParamsWindowTest, TheWindowShowsTheRowsAndSavesTheFiveTogether)
{
    execute(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('01', '本科生'), "
                           "('02', '同名'), ('03', '同名')"));
    store(QStringLiteral("25"), QStringLiteral("  http://dc"));
    store(QStringLiteral("28"), QStringLiteral("03"));
    store(QStringLiteral("29"), QStringLiteral("N"));
    store(QStringLiteral("250"), QStringLiteral("keep"));
    frmCurrent* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("通用借书证参数"));
    EXPECT_EQ(window->txtCurrent[25]->text(), QStringLiteral("  http://dc"));
    EXPECT_EQ(window->cmbReaderType->count(), 3);
    EXPECT_EQ(window->cmbReaderType->currentIndex(), 2);
    EXPECT_FALSE(window->chkCurrent->isChecked());
    EXPECT_FALSE(enabled(QStringLiteral("Save")));
    EXPECT_FALSE(enabled(QStringLiteral("Cancel")));

    // A key stroke marks a change; the save writes the row changed and the rows missing, and leaves
    // every other row as stored, the unreadable 29 and the descriptions among them.
    window->txtCurrent[27]->setFocus();
    TypeText(window->txtCurrent[27], QStringLiteral("L1 "));
    EXPECT_TRUE(enabled(QStringLiteral("Save")));
    click(QStringLiteral("Save"));
    EXPECT_FALSE(enabled(QStringLiteral("Cancel")));
    EXPECT_EQ(cardRows(),
        (QStringList { "25=old=  http://dc", "250=old=keep", "26=通用借书证标识：=", "27=本馆标识：=L1", "28=old=03",
            "29=old=N" }));

    // The check box clicked replaces the unreadable value; a failed write changes none of the five.
    window->chkCurrent->click();
    window->cmbReaderType->setCurrentIndex(1);
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral(
                  "CREATE TRIGGER refuse_29 BEFORE UPDATE ON sys_comm_para WHEN NEW.sys_para_code = '29' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
        QString());
    ScriptedMessages messages;
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));
    EXPECT_EQ(cardRows().value(4), QStringLiteral("28=old=03"));
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TRIGGER refuse_29")), QString());
    click(QStringLiteral("Save"));
    EXPECT_EQ(cardRows().mid(4), (QStringList { "28=通用借书证读者类型：=02", "29=网络不通是否外借=1" }));
}

TEST_F(CardParamsWindowTest, CancelAndCloseAskBeforeTheEditsGo)
{
    store(QStringLiteral("26"), QStringLiteral("C1"));
    frmCurrent* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->cmbReaderType->currentIndex(), -1); // no reader types at all
    ScriptedMessages messages;
    window->chkCurrent->click();
    window->txtCurrent[26]->setText(QStringLiteral("changed"));
    messages.answer({ PromptAnswer::Cancel, PromptAnswer::Ok });
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(window->txtCurrent[26]->text(), QStringLiteral("changed"));
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(window->txtCurrent[26]->text(), QStringLiteral("C1"));
    EXPECT_FALSE(window->chkCurrent->isChecked());
    EXPECT_FALSE(enabled(QStringLiteral("Cancel")));
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM001", "WCM001" }));

    // Closing asks only while edits are unsaved; Cancel keeps the window.
    messages.clearShown();
    window->chkCurrent->click();
    messages.answer(PromptAnswer::Cancel);
    EXPECT_FALSE(mainWindow().OpenModule(QStringLiteral("ReaderType")));
    EXPECT_FALSE(mainWindow().bolUnload);
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(mainWindow().OpenModule(QStringLiteral("ReaderType")));
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM003", "WCM003" }));
    EXPECT_EQ(
        column(QStringLiteral("SELECT count(*) FROM sys_comm_para WHERE sys_para_code = '29'")), QStringList { "0" });
}
