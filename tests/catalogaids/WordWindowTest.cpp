// The pinyin word list on the real main window: the search of the main window's box, the delete
// that repeats the last search, and the word dialog.
#include "catalogaids/CatalogAidWindows.h"
#include "catalogaids/frmWord.h"
#include "catalogaids/frmWordEdit.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/Legibility.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <tuple>

namespace {

// Plays the pinyin word list on the real main window: search(), the toolbar and the word dialog
// are driven by keys and clicks, then the grid and the word_lst table are compared. The list stays
// empty until a search fills it, so tests add words, open the window and search before they touch
// a row. Changes and deletes run the last search again, which makes that text state shared between
// steps. A dialog's script is set before the click that opens it. WordBackendTest repeats its
// cases on each backend.
class WordWindowTest : public ModuleWindowTest
{
protected:
    explicit WordWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }
    void SetUp() override
    {
        // The base sets up first; open() can ask for "Word" only once the windows are registered.
        ModuleWindowTest::SetUp();
        RegisterCatalogAidWindows();
    }

    void addWord(const QString& id, const QString& zw, const QString& py)
    {
        // The values go between plain quotes, so they must not hold an apostrophe. All three are
        // replaced in one pass, so a percent sign in a phrase such as "50%折" is left alone.
        execute(QStringLiteral("INSERT INTO word_lst (id, zw, py) VALUES ('%1', '%2', '%3')").arg(id, zw, py));
    }

    frmWord* open()
    {
        frmWord* word = openModule<frmWord>(QStringLiteral("Word"));
        // Not fatal, as a function with a return value cannot use ASSERT; each test checks the
        // pointer before it goes on.
        EXPECT_NE(word, nullptr);
        return word;
    }

    void search(const QString& text)
    {
        QLineEdit* box = mainWindow().txtInputWord;
        box->clear();
        // Typed as keys after a clear, so the box goes through its normal editing, and Enter then
        // starts the search as a user would.
        TypeText(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Column 2 holds the phrase; the texts come in grid order, so a plain comparison also checks
    // the sorting.
    static QStringList phrases(const frmWord& word) { return GridColumnTexts(*word.spdWord, 2); }
};

class WordBackendTest : public WordWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    // The static GetParam() is ready before the fixture is built, so the base can be given its
    // backend here.
    WordBackendTest()
        : WordWindowTest(GetParam())
    {
    }
};

} // namespace

// Without this the TEST_P cases below would have no backend to run on.
OSTREL_BOTH_BACKENDS(WordBackendTest);

// The search text is a prefix in which "%" and "_" act as wildcards, on both backends alike; the
// backslash, which the two backends read differently in a pattern, matches only itself.
TEST_P(WordBackendTest, TheSearchKeepsItsWildcardsAndTakesTheBackslashLiterally)
{
    // Each pattern sign has a look-alike that tells literal from wildcard: "c\d" beside "cd",
    // "50%折" beside "500折", "a_b" beside "axb".
    addWord(QStringLiteral("1"), QStringLiteral("c\\d"), QStringLiteral("c d"));
    addWord(QStringLiteral("2"), QStringLiteral("c\\"), QStringLiteral("c"));
    addWord(QStringLiteral("3"), QStringLiteral("cd"), QStringLiteral("c d"));
    addWord(QStringLiteral("4"), QStringLiteral("50%折"), QStringLiteral("wu shi zhe"));
    addWord(QStringLiteral("5"), QStringLiteral("500折"), QStringLiteral("wu bai zhe"));
    addWord(QStringLiteral("6"), QStringLiteral("a_b"), QStringLiteral("a b"));
    addWord(QStringLiteral("7"), QStringLiteral("axb"), QStringLiteral("a x b"));
    frmWord* word = open();
    ASSERT_NE(word, nullptr);
    const struct
    {
        // The text is matched from the start of the phrase. "c_d" asks for exactly one character
        // between c and d, so it finds "c\d" but not "cd"; "50%" takes anything after 50, so
        // "500折" is found too.
        QString typed;
        QStringList found;
    } cases[] = {
        { QStringLiteral("c\\"), { "c\\", "c\\d" } },
        { QStringLiteral("c\\d"), { "c\\d" } },
        { QStringLiteral("c%"), { "c\\", "cd", "c\\d" } },
        { QStringLiteral("c_d"), { "c\\d" } },
        { QStringLiteral("50%"), { "50%折", "500折" } },
        { QStringLiteral("a_"), { "a_b", "axb" } },
        { QStringLiteral("_x"), { "axb" } },
    };
    for (const auto& c : cases) {
        search(c.typed);
        QStringList found = phrases(*word);
        QStringList expected = c.found;
        // Both sides are sorted because only the set of hits matters here; the order of the list
        // has a test of its own.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << c.typed.toStdString();
    }
}

// Search follows the search text however it got there: pasted from the box's context menu, or
// committed by an input method.
TEST_F(WordWindowTest, PastedSearchTextSwitchesSearchOn)
{
    addWord(QStringLiteral("1"), QStringLiteral("中华"), QStringLiteral("zhong hua"));
    frmWord* word = open();
    ASSERT_NE(word, nullptr);
    QLineEdit* box = mainWindow().txtInputWord;
    box->clear();
    EXPECT_FALSE(enabled(QStringLiteral("Search")));
    // The rest depends on the text having arrived, so a failed paste ends the test.
    ASSERT_TRUE(PasteFromContextMenu(box, QStringLiteral("中")));
    EXPECT_TRUE(enabled(QStringLiteral("Search")));
    // Uses the toolbar command, not Enter, so the command is shown to work as well as to be
    // switched on.
    click(QStringLiteral("Search"));
    EXPECT_EQ(phrases(*word), QStringList { "中华" });
    box->setFocus();
    box->selectAll();
    // Emptying the box by key has to switch Search off again, which also gives the input method a
    // clean start.
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_FALSE(enabled(QStringLiteral("Search")));
    CommitFromInputMethod(box, QStringLiteral("中华"));
    EXPECT_TRUE(enabled(QStringLiteral("Search")));
}

// New offers the largest serial number plus one, worked out on its digits on both backends: beyond 2^53
// and at twenty digits (the column holds forty) as well as below. A serial that is no whole number takes
// no part.
TEST_P(WordBackendTest, NewOffersTheNextSerialWhateverItsLength)
{
    const struct
    {
        QStringList stored;
        // "007" counts as 7, and 10 beats 9 although it sorts before it as text, so the offer is
        // 11. 9007199254740993 is 2^53 + 1, which a double cannot hold. 12345678901234567890 is
        // past the signed 64-bit range, and as text it would lose to the shorter
        // 9999999999999999999.
        const char* offered;
    } cases[] = {
        { {}, "1" },
        { { "A1", "7" }, "8" },
        { { "9", "10", "007" }, "11" },
        { { "9007199254740992", "9007199254740993", "12" }, "9007199254740994" },
        { { "12345678901234567890", "9999999999999999999" }, "12345678901234567891" },
    };
    // One window serves all cases: the serial is worked out each time New opens the dialog, so the
    // list need not be read again.
    frmWord* word = open();
    ASSERT_NE(word, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.join(u' ').toStdString());
        execute(QStringLiteral("DELETE FROM word_lst"));
        for (int i = 0; i < c.stored.size(); ++i)
            addWord(c.stored[i], QStringLiteral("词%1").arg(i), QStringLiteral("ci"));
        // Stays empty if no dialog opens, and the comparison below then fails.
        QString offered;
        PlayNextDialog<frmWordEdit>([&offered](frmWordEdit& dialog) {
            offered = dialog.txtWordEdit[0]->text();
            // Cancelled, so the offered number is not used up and nothing is stored.
            dialog.cmdCancel->click();
        });
        click(QStringLiteral("New"));
        EXPECT_EQ(offered, QString::fromLatin1(c.offered));
    }
}

TEST_F(WordWindowTest, TheSearchListsThePhrasesThatBeginWithTheTextShortestFirst)
{
    addWord(QStringLiteral("1"), QStringLiteral("中华人民共和国"), QStringLiteral("zhong hua ren min gong he guo"));
    addWord(QStringLiteral("2"), QStringLiteral("中华"), QStringLiteral("zhong hua"));
    addWord(QStringLiteral("3"), QStringLiteral("中华书局"), QStringLiteral("zhong hua shu ju"));
    addWord(QStringLiteral("4"), QStringLiteral("dna分子"), QStringLiteral("dna fen zi"));
    addWord(QStringLiteral("5"), QStringLiteral("中国"), QStringLiteral("zhong guo"));
    addWord(QStringLiteral("6"), QStringLiteral("中 国"), QStringLiteral("zhong guo"));
    frmWord* word = open();
    ASSERT_NE(word, nullptr);
    // Six phrases are stored, yet the list is empty: opening the window does not search.
    EXPECT_EQ(word->spdWord->maxRows(), 0);
    EXPECT_TRUE(enabled(QStringLiteral("New")));
    EXPECT_FALSE(enabled(QStringLiteral("Modify")));
    EXPECT_FALSE(enabled(QStringLiteral("Delete")));
    EXPECT_FALSE(enabled(QStringLiteral("Search")));

    ScriptedMessages messages;
    const struct
    {
        const char* typed;
        // The order counts here. "中%国" gives phrases of 2, 3 and 7 characters, and "中华" gives 2, 4
        // and 7, although the longest was inserted first.
        QStringList expected;
    } cases[] = {
        { "中华", { "中华", "中华书局", "中华人民共和国" } },
        { "DNA", { "dna分子" } }, // the text is lower-cased
        { "_NA", { "dna分子" } }, // "_" and "%" act as wildcards
        { "中%国", { "中国", "中 国", "中华人民共和国" } },
        { "中 ", { "中 国" } }, // the trailing blank counts
        { "日本", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        search(QString::fromUtf8(c.typed));
        EXPECT_EQ(phrases(*word), c.expected);
        // Modify and Delete follow the result of each search, so they go off again when "日本" finds
        // nothing.
        EXPECT_EQ(enabled(QStringLiteral("Delete")), !c.expected.isEmpty());
        EXPECT_EQ(enabled(QStringLiteral("Modify")), !c.expected.isEmpty());
    }
    EXPECT_TRUE(messages.arguments().isEmpty());
    // The last case left no rows, and a cell that does not exist reads as empty text.
    EXPECT_EQ(word->spdWord->text(1, 1), QString());

    // A blank search: ESC901, the focus in the box, the rows kept.
    search(QStringLiteral("中华"));
    word->spdWord->view()->setFocus();
    search(QStringLiteral("  "));
    EXPECT_EQ(messages.arguments(), QStringList { "ESC901" });
    EXPECT_TRUE(mainWindow().txtInputWord->hasFocus());
    EXPECT_EQ(word->spdWord->maxRows(), 3);
    // The blank search did not replace the remembered text; this is what a later change or delete
    // searches for again.
    EXPECT_EQ(word->strInputWord, QStringLiteral("中华"));
}

TEST_F(WordWindowTest, ADeleteRepeatsTheLastRealSearch)
{
    addWord(QStringLiteral("1"), QStringLiteral("中华"), QStringLiteral("zhong hua"));
    addWord(QStringLiteral("2"), QStringLiteral("中华书局"), QStringLiteral("zhong hua shu ju"));
    addWord(QStringLiteral("3"), QStringLiteral("中国"), QStringLiteral("zhong guo"));
    frmWord* word = open();
    ASSERT_NE(word, nullptr);
    search(QStringLiteral("中华"));
    ScriptedMessages messages;
    // Leaves a blank in the search box. If the delete read the box instead of the remembered text,
    // the list would not come back as the phrases beginning with "中华".
    search(QStringLiteral(" "));
    // The shorter phrase comes first, so row 2 is "中华书局".
    ClickGridCell(*word->spdWord, 2, 2);
    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(phrases(*word), (QStringList { "中华", "中华书局" }));
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    // One refused blank search and two questions, the first of them cancelled.
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "ESC901", "QCM003", "QCM003" }));
    EXPECT_EQ(phrases(*word), QStringList { "中华" });
    EXPECT_FALSE(enabled(QStringLiteral("Delete"))) << "the last row deleted: no row took its place";
    // After the bottom row was deleted no row is active, so one has to be chosen before Delete
    // works again.
    ClickGridCell(*word->spdWord, 1, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(word->spdWord->maxRows(), 0);
    EXPECT_FALSE(enabled(QStringLiteral("Delete")));
    EXPECT_FALSE(enabled(QStringLiteral("Modify")));
    // "中国" was not among the hits and must survive both deletes.
    EXPECT_EQ(column(QStringLiteral("SELECT zw FROM word_lst")), QStringList { "中国" });
}

TEST_F(WordWindowTest, TheDialogNumbersLowerCasesAndRetriesATakenSerial)
{
    frmWord* word = open();
    ASSERT_NE(word, nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmWordEdit>([&](frmWordEdit& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("拼音词表管理-新增"));
        // The table is empty, so numbering starts at 1.
        EXPECT_EQ(dialog.txtWordEdit[0]->text(), QStringLiteral("1"));
        EXPECT_TRUE(dialog.txtWordEdit[0]->isReadOnly());
        // The serial box is read-only, and its text still has to stand out enough to be read.
        EXPECT_GE(TextContrast(dialog.txtWordEdit[0]), 4.5);
        TypeText(dialog.txtWordEdit[1], QStringLiteral("DNA分子"));
        TypeText(dialog.txtWordEdit[2], QStringLiteral("DNA Fen Zi"));
        dialog.cmdOk->click();
        // The first phrase was stored as 1 and the dialog stayed open, already offering the next
        // number.
        EXPECT_EQ(dialog.txtWordEdit[0]->text(), QStringLiteral("2"));
        EXPECT_EQ(dialog.txtWordEdit[1]->text(), QString());
        EXPECT_TRUE(dialog.focusWidget() == dialog.txtWordEdit[1]);
        // Another workstation takes numbers 2 and 3 meanwhile: refused, then offered the next free one.
        execute(QStringLiteral("INSERT INTO word_lst (id, zw, py) VALUES ('2', '甲', 'jia'), ('3', '乙', 'yi')"));
        TypeText(dialog.txtWordEdit[1], QStringLiteral("中国"));
        TypeText(dialog.txtWordEdit[2], QStringLiteral("zhong guo"));
        dialog.cmdOk->click();
        EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("序号“2”已被其他工作站使用") });
        // The largest serial is now 3, so the next offer is 4. The typed phrase is kept, and OK
        // alone is enough to save it.
        EXPECT_EQ(dialog.txtWordEdit[0]->text(), QStringLiteral("4"));
        EXPECT_EQ(dialog.txtWordEdit[1]->text(), QStringLiteral("中国"));
        dialog.cmdOk->click();
        // Text is checked as it is stored, lower-cased: what GBK lacks is refused, nothing written.
        for (const auto& [box, text, message] :
            { std::tuple { 1, QStringLiteral("표준词"), "E“汉字词组”含有GBK中没有的字符“표”（U+D45C），不能保存。" },
                std::tuple { 2, QStringLiteral("biao😀"), "E“拼音”含有GBK中没有的字符“😀”（U+1F600），不能保存。" } }) {
            const QString kept = dialog.txtWordEdit[box]->text();
            messages.clearShown();
            dialog.txtWordEdit[box]->setText(text);
            // The other box is empty, which the database would refuse; getting the character
            // message instead shows that the text is checked before anything is sent.
            dialog.cmdOk->click();
            EXPECT_EQ(messages.arguments(), QStringList { QString::fromUtf8(message) });
            EXPECT_EQ(dialog.txtWordEdit[0]->text(), QStringLiteral("5"));
            // Put back, so the next case has only its own bad box.
            dialog.txtWordEdit[box]->setText(kept);
        }
        messages.clearShown();
        // Empty phrase and pinyin are refused by the database; the serial stays.
        dialog.cmdOk->click();
        // Only the number of messages is checked, since this refusal comes from the database.
        EXPECT_EQ(messages.count(), 1);
        EXPECT_EQ(dialog.txtWordEdit[0]->text(), QStringLiteral("5"));
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(word->spdWord->maxRows(), 0) << "a new phrase waits for the next search";
    // The capitals typed were stored in lower case, and none of the refused attempts left a row
    // with serial 5.
    EXPECT_EQ(column(QStringLiteral("SELECT id || '|' || zw || '|' || py FROM word_lst ORDER BY id")),
        (QStringList { "1|dna分子|dna fen zi", "2|甲|jia", "3|乙|yi", "4|中国|zhong guo" }));

    // A change repeats the last search and keeps the changed row selected.
    search(QStringLiteral("dna"));
    PlayNextDialog<frmWordEdit>([&](frmWordEdit& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("拼音词表管理-修改"));
        EXPECT_EQ(dialog.txtWordEdit[2]->text(), QStringLiteral("dna fen zi"));
        dialog.txtWordEdit[2]->clear();
        TypeText(dialog.txtWordEdit[2], QStringLiteral("DNA FENZI"));
        dialog.cmdOk->click();
    });
    DoubleClickGridCell(*word->spdWord, 1, 2);
    // The row shows the new pinyin in lower case without another search by hand: the dialog's save
    // brought the list up to date.
    EXPECT_EQ(word->spdWord->text(1, 3), QStringLiteral("dna fenzi"));
    EXPECT_EQ(word->spdWord->selectedRows(), QList<int> { 1 });
}

// Two workstations offered one serial number: the second save is told that the number was taken,
// decided under the lock of its write rather than by the key's error, and is offered the next free
// one with its phrase kept.
TEST_P(WordBackendTest, ASerialTakenMeanwhileIsToldAndTheNextOffered)
{
    frmWord* word = open();
    ASSERT_NE(word, nullptr);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    PlayNextDialog<frmWordEdit>([&](frmWordEdit& dialog) {
        // The number has to be offered before the other workstation takes it, so the insert is
        // held from inside the script.
        ASSERT_EQ(dialog.txtWordEdit[0]->text(), QStringLiteral("1"));
        TypeText(dialog.txtWordEdit[1], QStringLiteral("中国"));
        TypeText(dialog.txtWordEdit[2], QStringLiteral("zhong guo"));
        ASSERT_TRUE(other.hold({ "INSERT INTO word_lst (id, zw, py) VALUES ('1', '他', 'ta')" }))
            << other.lastError().toStdString();
        // The commit falls while the save waits for the lock, so serial 1 is found taken only
        // then.
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOk->click(); }));
        EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("序号“1”已被其他工作站使用") });
        EXPECT_EQ(dialog.txtWordEdit[0]->text(), QStringLiteral("2"));
        EXPECT_EQ(dialog.txtWordEdit[1]->text(), QStringLiteral("中国"));
        // The second OK stores the kept phrase under 2; the dialog then stays open and has to be
        // cancelled.
        dialog.cmdOk->click();
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(column(QStringLiteral("SELECT id || '|' || zw || '|' || py FROM word_lst ORDER BY id")),
        (QStringList { "1|他|ta", "2|中国|zhong guo" }));
}

// A change of a phrase another workstation deletes meanwhile writes nothing and says so, decided
// under the lock of the write; the dialog closes and the search runs again.
TEST_P(WordBackendTest, AChangeOfAPhraseDeletedMeanwhileIsToldAsSuch)
{
    addWord(QStringLiteral("1"), QStringLiteral("中国"), QStringLiteral("zhong guo"));
    addWord(QStringLiteral("2"), QStringLiteral("中华"), QStringLiteral("zhong hua"));
    frmWord* word = open();
    ASSERT_NE(word, nullptr);
    search(QStringLiteral("中"));
    ASSERT_EQ(word->spdWord->maxRows(), 2);
    // Both phrases have two characters, so their order is not taken for granted. indexOf counts
    // from 0 and grid rows from 1, hence the plus one.
    const int row = int(phrases(*word).indexOf(QStringLiteral("中国"))) + 1;
    ScriptedMessages messages;
    OtherWorkstation other(database);
    // Not yet committed, so the row can still be opened for a change.
    ASSERT_TRUE(other.hold({ "DELETE FROM word_lst WHERE id='1'" })) << other.lastError().toStdString();
    PlayNextDialog<frmWordEdit>([&](frmWordEdit& dialog) {
        dialog.txtWordEdit[2]->clear();
        TypeText(dialog.txtWordEdit[2], QStringLiteral("zhongguo"));
        // The delete is committed while the save waits, so the update finds no row with serial 1.
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOk->click(); }));
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*word->spdWord, row, 2);
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("序号为1的词组已被其他工作站删除") });
    // The phrase was not written back as a new row.
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM word_lst")), QStringList { "2" });
    EXPECT_EQ(phrases(*word), QStringList { QStringLiteral("中华") }) << "the search runs again";
}
