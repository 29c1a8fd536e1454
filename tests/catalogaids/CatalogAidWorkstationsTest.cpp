// The saves of the cataloguing aids while another workstation writes, on both backends: between the
// window's load and its save, the row it read is deleted or changed, the key it takes is stored, or a
// row it points to is deleted. Each save ends refused with the rules' message, nothing of its own
// written, and the window reading its rows again (or, where the key or a choice is refused, the dialog
// left open for another try).
#include "catalogaids/CatalogAidWindows.h"
#include "catalogaids/frmClassEdit.h"
#include "catalogaids/frmClsMan.h"
#include "catalogaids/frmNewBook.h"
#include "catalogaids/frmNewClsComp.h"
#include "catalogaids/frmPress.h"
#include "catalogaids/frmPressEdit.h"
#include "catalogaids/frmWord.h"
#include "catalogaids/frmWordEdit.h"
#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <tuple>

namespace {

// Runs the cataloguing windows' saves against a second database connection that already holds a
// conflicting write. A table of cases supplies the other side's SQL, the expected refusal and a
// function that drives the real window; the fixture seeds the rows and provides the clicking
// helpers. Control goes from the parameterized test into a case's run function, through a helper
// that opens and edits, to saveAgainstOther, which holds the foreign write, records how the tables
// should end and then clicks. The test afterwards compares the shown message and the stored tables
// with those expectations, so the hold must come before the click and the snapshot before the
// save.
class CatalogAidWorkstations;

// One write path, and what another workstation does meanwhile.
struct WorkstationCase
{
    // Becomes the tail of the test's name, so it has to be unique in the table and made of ASCII
    // letters, digits or underscores, as GoogleTest demands of parameter names.
    const char* name;
    QStringList other; // held by another workstation, committed once the program waits for it
    QString message; // the refusal shown (the argument of ShowMessage)
    // Has to get as far as saveAgainstOther, because the test fails a case that returns without
    // it. Looks at the window belong here too: the test body checks just the message and the
    // tables.
    std::function<void(CatalogAidWorkstations&)> run; // opens the window, saves with a real click, looks
};

// Covers the tables that the cases' SQL changes as well as those the windows save to. A new case
// that touches another table needs it added here, or a stray write there goes unnoticed.
const QStringList kTables { "press", "country_code", "word_lst", "max_class_serial", "doc_type_code", "classifica_code",
    "stat_type_detl", "stat_cls_comp" };

const QString kSci = QStringLiteral("中国科学院图书馆图书分类法"); // scheme 02, in use

// Declared ahead of the fixture because thisCase() indexes the table, while the lambdas in the
// table call members of the fixture and so need the complete class first.
const std::vector<WorkstationCase>& workstationCases();

// The test parameter is a pair: the backend, handed to the base constructor, and an index into
// workstationCases(). The helpers are public because the case lambdas and the free functions below
// call them from outside the class.
class CatalogAidWorkstations : public ModuleWindowTest,
                               public ::testing::WithParamInterface<std::tuple<TestBackend, int>>
{
protected:
    CatalogAidWorkstations()
        : ModuleWindowTest(std::get<0>(GetParam()))
    {
    }

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // A skip raised in the base SetUp ends just that function, not this one. Without this
        // check the inserts below would still run on a fixture that was not set up.
        if (IsSkipped())
            return;
        RegisterCatalogAidWindows();
        // Publisher 7-01 is the row the cases edit or delete. 7-02 is left untouched, so after
        // 7-01 is deleted elsewhere a grid that was read again lists exactly 7-02.
        execute(
            QStringLiteral("INSERT INTO press (press_code, press_name, press_address, press_tele, country_code) "
                           "VALUES ('7-01', '人民出版社', '北京', '1', 'CN'), ('7-02', '文学社', '上海', '2', 'CN')"));
        // Serials 1 and 2 are taken, which makes 3 the number a new phrase is offered. Both
        // phrases begin with the character that openWords() searches for, so both are listed.
        execute(QStringLiteral("INSERT INTO word_lst (id, zw, py) VALUES ('1', '中国', 'zhong guo'), "
                               "('2', '中华书局', 'zhong hua shu ju')"));
        // Only I247 starts with I2, so the search used by the change and delete cases finds one
        // row; TP3 is there to be filtered out.
        execute(QStringLiteral("INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, max_serial) VALUES "
                               "('01', '01', 'I247', '2'), ('01', '01', 'TP3', '5')"));
        // The single sub-class of the template. Deleting it leaves the template window with
        // nothing to list, which the cases recognise by the help text.
        execute(QStringLiteral("INSERT INTO stat_type_detl (stat_type_code, sub_stat_code, sub_stat_name, "
                               "code_use_flag) VALUES ('N01', '01', '文学', '1')"));
        execute(QStringLiteral("INSERT INTO stat_cls_comp (stat_type_code, sub_stat_code, cls_id, comp_cls) VALUES "
                               "('N01', '01', '01', 'I2')"));
        // Created after the seeding, so the second connection starts from rows that are already
        // stored. It stays null when the test is skipped.
        other = std::make_unique<OtherWorkstation>(database);
        ASSERT_TRUE(other->ok());
    }

public:
    using ModuleWindowTest::click;
    const WorkstationCase& thisCase() const { return workstationCases()[std::get<1>(GetParam())]; }

    // The save, clicked while another workstation holds its write and commits it once the program
    // waits for it: the tables must end as that workstation leaves them.
    void saveAgainstOther(const std::function<void()>& click)
    {
        // ASSERT_TRUE leaves only this function. If the hold fails, nothing is clicked and saved
        // stays false, so the test body stops as well instead of comparing with an empty snapshot.
        ASSERT_TRUE(other->hold(thisCase().other)) << other->lastError().toStdString();
        // Read through the other workstation's own connection, which sees its uncommitted changes.
        // The snapshot is therefore the seeded rows plus the foreign write and nothing else. With
        // press_tele set to '8' for 7-01, it holds '8' before the program could see it.
        expected = StoredTables(other->connection(), kTables);
        saved = true;
        // The click runs inside this call, with the foreign write still uncommitted. Clicking
        // before the hold would let the save succeed on unchanged rows and there would be no
        // conflict to refuse.
        EXPECT_TRUE(other->commitWhileProgramWaits(click));
    }

    frmPress* openPress() { return openModule<frmPress>(QStringLiteral("Press")); }
    frmNewBook* openTemplate() { return openModule<frmNewBook>(QStringLiteral("NewBook")); }
    // Fills the phrase grid by typing a search and pressing Return, since the cases need rows to
    // click. The search stays in the box, so a later rereading of the window can be checked
    // against the same phrases.
    frmWord* openWords()
    {
        frmWord* word = openModule<frmWord>(QStringLiteral("Word"));
        QLineEdit* box = mainWindow().txtInputWord;
        box->clear();
        TypeText(box, QStringLiteral("中"));
        QTest::keyClick(box, Qt::Key_Return);
        return word;
    }
    static void searchMaxima(frmClsMan& window, const QString& text)
    {
        window.txtClass->clear();
        TypeText(window.txtClass, text);
        QTest::keyClick(window.txtClass, Qt::Key_Return);
    }
    // Turns a cell's text into its grid row, counted from 1. With the column reading 中国, 中华书局, the
    // second text gives 1 + 1 = 2. A missing text gives -1 + 1 = 0, which is no row, so callers
    // can test for a result above 0.
    static int rowOf(const DataGrid& grid, int col, const QString& text)
    {
        return int(GridColumnTexts(grid, col).indexOf(text)) + 1;
    }

    // The publisher dialog opened by the toolbar's command, edited and saved against the other
    // workstation; left open by a refusal, it is cancelled.
    void savePublisher(const QString& command, const std::function<void(frmPressEdit&)>& edit)
    {
        // The script is registered before the command is clicked because the dialog opens during
        // that click. It captures edit by reference, so it has to be played before this function
        // returns.
        PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
            edit(dialog);
            saveAgainstOther([&] { dialog.cmdOK->click(); });
            // After a lost or changed row the dialog may have closed by itself, hence the test for
            // visibility. One that is still open must be dismissed so that click(command) can
            // return and the caller can look at the window.
            if (dialog.isVisible())
                dialog.cmdCancel->click();
        });
        click(command);
    }
    void saveWord(const QString& command, const std::function<void(frmWordEdit&)>& edit)
    {
        PlayNextDialog<frmWordEdit>([&](frmWordEdit& dialog) {
            edit(dialog);
            saveAgainstOther([&] { dialog.cmdOk->click(); });
            if (dialog.isVisible())
                dialog.cmdCancel->click();
        });
        click(command);
    }
    // Same sequence as savePublisher(), but started by a button of the window instead of a toolbar
    // command. Being static, it takes the fixture as its last argument to reach
    // saveAgainstOther().
    static void saveMaximum(
        QPushButton* command, const std::function<void(frmClassEdit&)>& edit, CatalogAidWorkstations& t)
    {
        PlayNextDialog<frmClassEdit>([&](frmClassEdit& dialog) {
            edit(dialog);
            t.saveAgainstOther([&] { dialog.cmdOK->click(); });
            if (dialog.isVisible())
                dialog.cmdCancel->click();
        });
        command->click();
    }
    // The template's dialog only collects; the window writes once it has closed.
    void saveSubClass(const QString& command, const std::function<void(frmNewClsComp&)>& edit)
    {
        PlayNextDialog<frmNewClsComp>([&](frmNewClsComp& dialog) {
            // PressKeyInGrid() is given a key but no grid, so the dialog has to be the active
            // window before edit sends keystrokes.
            ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
            edit(dialog);
            dialog.cmdOK->click();
        });
        // OK is pressed by the script above, within this click, so the whole command from opening
        // the dialog to the refused write runs under the hold.
        saveAgainstOther([&] { click(command); });
    }
    static void replaceText(QLineEdit* box, const QString& text)
    {
        box->clear();
        TypeText(box, text);
    }

    std::unique_ptr<OtherWorkstation> other;
    // The content of kTables as the other workstation will leave it, filled by saveAgainstOther()
    // and compared at the end of the test.
    QStringList expected;
    // Turns true once the foreign write is held and the snapshot taken, just before the click. It
    // keeps a case whose dialog never appeared from being judged on the tables alone.
    bool saved = false;
};

// Builds the exact argument expected for a row that has vanished. For kPhrase the result is
// E序号为1的词组已被其他工作站删除; the leading E belongs to the compared string.
QString deleted(const QString& what)
{
    return QStringLiteral("E") + what + QStringLiteral("已被其他工作站删除");
}
// Differs from deleted() only in the last two characters. Because whole strings are compared, a
// changed row reported as deleted fails its case.
QString changed(const QString& what)
{
    return QStringLiteral("E") + what + QStringLiteral("已被其他工作站修改");
}

// These four names carry the seeded values: code and name, serial, class number, sub-class code.
// Changing the seeds in SetUp() means changing them here too.
const QString kPublisher = QStringLiteral("出版社“7-01 人民出版社”");
const QString kPhrase = QStringLiteral("序号为1的词组");
const QString kMaximum = QStringLiteral("分类号“I247”的最大号");
const QString kSubClass = QStringLiteral("子类“01”");

// The grid row is clicked first because Modify works on the current row. reread runs after the
// dialog is gone and sees what the window shows then; it is an empty function where the dialog
// itself is the thing refused.
void modifyFirstPublisher(CatalogAidWorkstations& t, const std::function<void(frmPressEdit&)>& edit,
    const std::function<void(frmPress&)>& reread)
{
    frmPress* press = t.openPress();
    ASSERT_NE(press, nullptr);
    ClickGridCell(*press->spdPress, 1, 1);
    t.savePublisher(QStringLiteral("Modify"), edit);
    reread(*press);
}

// No dialog takes part, so the toolbar click itself is the save. A confirmation, if one is asked,
// is answered by the ScriptedMessages object that the test creates before running the case.
void deleteFirstPublisher(CatalogAidWorkstations& t, const std::function<void(frmPress&)>& reread)
{
    frmPress* press = t.openPress();
    ASSERT_NE(press, nullptr);
    ClickGridCell(*press->spdPress, 1, 1);
    t.saveAgainstOther([&] { t.click(QStringLiteral("Delete")); });
    reread(*press);
}

void changePhrase(CatalogAidWorkstations& t, const std::function<void(frmWord&)>& reread)
{
    frmWord* word = t.openWords();
    ASSERT_NE(word, nullptr);
    // The row is looked up by its text, so the case does not depend on the order in which the
    // search lists the phrases.
    ClickGridCell(*word->spdWord, CatalogAidWorkstations::rowOf(*word->spdWord, 2, QStringLiteral("中国")), 2);
    t.saveWord(QStringLiteral("Modify"),
        [](frmWordEdit& dialog) { CatalogAidWorkstations::replaceText(dialog.txtWordEdit[2], QStringLiteral("zg")); });
    reread(*word);
}

void deletePhrase(CatalogAidWorkstations& t, const std::function<void(frmWord&)>& reread)
{
    frmWord* word = t.openWords();
    ASSERT_NE(word, nullptr);
    ClickGridCell(*word->spdWord, CatalogAidWorkstations::rowOf(*word->spdWord, 2, QStringLiteral("中国")), 2);
    t.saveAgainstOther([&] { t.click(QStringLiteral("Delete")); });
    reread(*word);
}

// Opens the dialog by double-clicking the row, so saveMaximum(), which clicks a button, does not
// fit and the sequence is written out. The window is a local object and has to be examined by
// reread before this function ends.
void changeMaximum(CatalogAidWorkstations& t, const std::function<void(frmClsMan&)>& reread)
{
    frmClsMan window;
    window.show();
    CatalogAidWorkstations::searchMaxima(window, QStringLiteral("I2"));
    // One row proves that the search hit I247 alone, so row 1 below is the row the other
    // workstation changes.
    ASSERT_EQ(window.spdClass->maxRows(), 1);
    PlayNextDialog<frmClassEdit>([&](frmClassEdit& dialog) {
        CatalogAidWorkstations::replaceText(dialog.txtMax, QStringLiteral("30"));
        t.saveAgainstOther([&] { dialog.cmdOK->click(); });
        if (dialog.isVisible())
            dialog.cmdCancel->click();
    });
    DoubleClickGridCell(*window.spdClass, 1, 3);
    reread(window);
}

// Shared by the case where the key is stored meanwhile and the one where the document type is
// deleted; only the foreign SQL and the message differ.
void addMaximum(CatalogAidWorkstations& t)
{
    frmClsMan window;
    window.show();
    CatalogAidWorkstations::saveMaximum(
        window.cmdAdd,
        [](frmClassEdit& dialog) {
            // The first entries of both lists have to be document type 01 and scheme 01. Together
            // with K81 they form the key that the other workstation inserts. Its maximum is 9 and
            // the one typed here is 3, so an overwritten row would show in the table comparison.
            dialog.cboDocType->setCurrentIndex(0);
            dialog.cboCls->setCurrentIndex(0);
            TypeText(dialog.txtClass, QStringLiteral("K81"));
            TypeText(dialog.txtMax, QStringLiteral("3"));
        },
        t);
}

void deleteMaximum(CatalogAidWorkstations& t, const std::function<void(frmClsMan&)>& reread)
{
    frmClsMan window;
    window.show();
    CatalogAidWorkstations::searchMaxima(window, QStringLiteral("I2"));
    ASSERT_EQ(window.spdClass->maxRows(), 1);
    t.saveAgainstOther([&] { window.cmdDel->click(); });
    reread(window);
}

// Clicks the header of row 2, where the template's first sub-class stands, and lets saveSubClass()
// do the rest. Text of this row is also what shownCodes() and the renaming case read.
void modifySubClass(CatalogAidWorkstations& t, const std::function<void(frmNewClsComp&)>& edit,
    const std::function<void(frmNewBook&)>& reread)
{
    frmNewBook* window = t.openTemplate();
    ASSERT_NE(window, nullptr);
    ClickRowHeader(*window->spdTemplate, 2);
    t.saveSubClass(QStringLiteral("Modify"), edit);
    reread(*window);
}

void deleteSubClass(CatalogAidWorkstations& t, const std::function<void(frmNewBook&)>& reread)
{
    frmNewBook* window = t.openTemplate();
    ASSERT_NE(window, nullptr);
    ClickRowHeader(*window->spdTemplate, 2);
    t.saveAgainstOther([&] { t.click(QStringLiteral("Delete")); });
    reread(*window);
}

// Adds one scheme with its codes to the dialog's grid. maxRows() is read after cmdNew was clicked,
// so it names the added row: with the seeded scheme in row 1, the new one is row 2. The scheme is
// chosen before its codes are typed, and Return ends the cell's editing so the text is in the grid
// when OK is clicked.
void addTemplateRow(frmNewClsComp& dialog, const QString& scheme, const QString& codes)
{
    DataGrid& grid = *dialog.spdTmpSetTemplate;
    dialog.cmdNew->click();
    EXPECT_TRUE(ChooseGridItem(grid, grid.maxRows(), 1, scheme));
    TypeIntoGridCell(grid, grid.maxRows(), 2, codes);
    PressKeyInGrid(Qt::Key_Return);
}

// The sub-class's codes as the window shows them.
QString shownCodes(const frmNewBook& window)
{
    // With no sub-class listed there is no row 2 to read. The empty string then simply fails the
    // comparison with the expected codes.
    return window.spdTemplate->maxRows() > 1 ? window.spdTemplate->text(2, 2) : QString();
}

// The table is built on the first call and kept for the whole run, so the reference returned by
// thisCase() stays valid. Its messages use the constants defined above.
const std::vector<WorkstationCase>& workstationCases()
{
    using T = CatalogAidWorkstations;
    static const std::vector<WorkstationCase> cases {
        { "PublisherModifyOfARowDeleted", { "DELETE FROM press WHERE press_code = '7-01'" }, deleted(kPublisher),
            [](T& t) {
                modifyFirstPublisher(
                    t, [](frmPressEdit& d) { T::replaceText(d.txtPress[4], QStringLiteral("9")); },
                    [](frmPress& p) { EXPECT_EQ(GridColumnTexts(*p.spdPress, 1), QStringList { "7-02" }); });
            } },
        { "PublisherModifyOfARowChanged", { "UPDATE press SET press_address = '广州' WHERE press_code = '7-01'" },
            changed(kPublisher),
            [](T& t) {
                modifyFirstPublisher(
                    t, [](frmPressEdit& d) { T::replaceText(d.txtPress[4], QStringLiteral("9")); },
                    [](frmPress& p) { EXPECT_EQ(p.spdPress->text(1, 3), QStringLiteral("广州")); });
            } },
        { "PublisherModifyOntoAKeyTaken",
            { "INSERT INTO press (press_code, press_name, country_code) VALUES ('7-09', '新社', 'CN')" },
            QStringLiteral("ESC110"),
            [](T& t) {
                modifyFirstPublisher(
                    t,
                    [](frmPressEdit& d) {
                        // Code and name are both set to those of the row the other workstation
                        // inserts, so that the edited publisher collides with it.
                        T::replaceText(d.txtPress[0], QStringLiteral("7-09"));
                        T::replaceText(d.txtPress[1], QStringLiteral("新社"));
                    },
                    [](frmPress&) {});
            } },
        { "PublisherModifyToACountryDeleted", { "DELETE FROM country_code WHERE country_code = 'US'" },
            deleted(QStringLiteral("国别“美国”")),
            [](T& t) {
                modifyFirstPublisher(
                    t,
                    [](frmPressEdit& d) {
                        d.cmbCountry->setCurrentIndex(d.cmbCountry->findData(QStringLiteral("US")));
                        // Qt calls slots in the order they were connected, so this one runs after
                        // the handler the dialog connected when it was built. By then the save has
                        // been refused and the dialog is still open: the list must have been
                        // filled again without US, and findData() gives -1. Looking after
                        // savePublisher() would be too late, as the dialog is cancelled there.
                        QObject::connect(d.cmdOK, &QPushButton::clicked, &d,
                            [&d] { EXPECT_EQ(d.cmbCountry->findData(QStringLiteral("US")), -1); });
                    },
                    [](frmPress&) {});
            } },
        { "PublisherNewOfAKeyTaken",
            { "INSERT INTO press (press_code, press_name, country_code) VALUES ('7-05', '新社', 'CN')" },
            QStringLiteral("ESC110"),
            [](T& t) {
                ASSERT_NE(t.openPress(), nullptr);
                t.savePublisher(QStringLiteral("New"), [](frmPressEdit& d) {
                    TypeText(d.txtPress[0], QStringLiteral("7-05"));
                    TypeText(d.txtPress[1], QStringLiteral("新社"));
                    d.cmbCountry->setCurrentIndex(0);
                });
            } },
        { "PublisherNewOfACountryDeleted", { "DELETE FROM country_code WHERE country_code = 'US'" },
            deleted(QStringLiteral("国别“美国”")),
            [](T& t) {
                ASSERT_NE(t.openPress(), nullptr);
                t.savePublisher(QStringLiteral("New"), [](frmPressEdit& d) {
                    TypeText(d.txtPress[0], QStringLiteral("7-05"));
                    TypeText(d.txtPress[1], QStringLiteral("新社"));
                    d.cmbCountry->setCurrentIndex(d.cmbCountry->findData(QStringLiteral("US")));
                });
            } },
        { "PublisherDeleteOfARowDeleted", { "DELETE FROM press WHERE press_code = '7-01'" }, deleted(kPublisher),
            [](T& t) {
                deleteFirstPublisher(
                    t, [](frmPress& p) { EXPECT_EQ(GridColumnTexts(*p.spdPress, 1), QStringList { "7-02" }); });
            } },
        { "PublisherDeleteOfARowChanged", { "UPDATE press SET press_tele = '8' WHERE press_code = '7-01'" },
            changed(kPublisher),
            [](T& t) {
                deleteFirstPublisher(t, [](frmPress& p) { EXPECT_EQ(p.spdPress->text(1, 5), QStringLiteral("8")); });
            } },
        { "PhraseModifyOfARowDeleted", { "DELETE FROM word_lst WHERE id = '1'" }, deleted(kPhrase),
            [](T& t) {
                changePhrase(
                    t, [](frmWord& w) { EXPECT_EQ(GridColumnTexts(*w.spdWord, 2), QStringList { "中华书局" }); });
            } },
        { "PhraseModifyOfARowChanged", { "UPDATE word_lst SET zw = '中國' WHERE id = '1'" }, changed(kPhrase),
            [](T& t) {
                changePhrase(t, [](frmWord& w) { EXPECT_GT(T::rowOf(*w.spdWord, 2, QStringLiteral("中國")), 0); });
            } },
        { "PhraseNewOfASerialTaken", { "INSERT INTO word_lst (id, zw, py) VALUES ('3', '他', 'ta')" },
            QStringLiteral("E序号“3”已被其他工作站使用"),
            [](T& t) {
                ASSERT_NE(t.openWords(), nullptr);
                t.saveWord(QStringLiteral("New"), [](frmWordEdit& d) {
                    // Serials 1 and 2 are seeded, so the dialog proposes 3, the very number the
                    // other workstation is about to store. The test leaves it as proposed.
                    EXPECT_EQ(d.txtWordEdit[0]->text(), QStringLiteral("3"));
                    TypeText(d.txtWordEdit[1], QStringLiteral("中国人"));
                    TypeText(d.txtWordEdit[2], QStringLiteral("zhong guo ren"));
                    // Connected after the dialog's own handler, so it looks once the refusal is
                    // over. Serial 3 is now stored, and the dialog must have moved on to 4 so that
                    // another OK can succeed.
                    QObject::connect(d.cmdOk, &QPushButton::clicked, &d,
                        [&d] { EXPECT_EQ(d.txtWordEdit[0]->text(), QStringLiteral("4")); });
                });
            } },
        { "PhraseDeleteOfARowDeleted", { "DELETE FROM word_lst WHERE id = '1'" }, deleted(kPhrase),
            [](T& t) {
                deletePhrase(
                    t, [](frmWord& w) { EXPECT_EQ(GridColumnTexts(*w.spdWord, 2), QStringList { "中华书局" }); });
            } },
        { "PhraseDeleteOfARowChanged", { "UPDATE word_lst SET py = 'zhongguo' WHERE id = '1'" }, changed(kPhrase),
            [](T& t) {
                deletePhrase(t, [](frmWord& w) {
                    // Only the pinyin was changed elsewhere, so the phrase can still be found by
                    // its text and column 3 must show the new value.
                    EXPECT_EQ(w.spdWord->text(T::rowOf(*w.spdWord, 2, QStringLiteral("中国")), 3),
                        QStringLiteral("zhongguo"));
                });
            } },
        { "MaximumModifyOfARowDeleted", { "DELETE FROM max_class_serial WHERE cls_no = 'I247'" }, deleted(kMaximum),
            [](T& t) { changeMaximum(t, [](frmClsMan& w) { EXPECT_EQ(w.spdClass->maxRows(), 0); }); } },
        { "MaximumModifyOfARowChanged", { "UPDATE max_class_serial SET max_serial = '9' WHERE cls_no = 'I247'" },
            changed(kMaximum),
            [](T& t) {
                changeMaximum(t, [](frmClsMan& w) { EXPECT_EQ(w.spdClass->text(1, 5), QStringLiteral("9")); });
            } },
        { "MaximumAddOfAKeyTaken",
            { "INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, max_serial) VALUES ('01', '01', 'K81', "
              "'9')" },
            QStringLiteral("E分类号“K81”的最大号已经存在。"), [](T& t) { addMaximum(t); } },
        { "MaximumAddOfADocumentTypeDeleted", { "DELETE FROM doc_type_code WHERE doc_type_code = '01'" },
            deleted(QStringLiteral("文献类型“中文图书”")), [](T& t) { addMaximum(t); } },
        { "MaximumDeleteOfARowDeleted", { "DELETE FROM max_class_serial WHERE cls_no = 'I247'" }, deleted(kMaximum),
            [](T& t) { deleteMaximum(t, [](frmClsMan& w) { EXPECT_EQ(w.spdClass->maxRows(), 0); }); } },
        { "MaximumDeleteOfARowChanged", { "UPDATE max_class_serial SET max_serial = '9' WHERE cls_no = 'I247'" },
            changed(kMaximum),
            [](T& t) {
                deleteMaximum(t, [](frmClsMan& w) { EXPECT_EQ(w.spdClass->text(1, 5), QStringLiteral("9")); });
            } },
        { "SubClassModifyOfASubClassDeleted",
            { "DELETE FROM stat_cls_comp WHERE sub_stat_code = '01'",
                "DELETE FROM stat_type_detl WHERE sub_stat_code = '01'" },
            deleted(kSubClass),
            [](T& t) {
                modifySubClass(
                    t, [](frmNewClsComp& d) { addTemplateRow(d, kSci, QStringLiteral("TP")); },
                    [](frmNewBook& w) {
                        // Just the end of the help text is compared; whatever precedes it is left
                        // open.
                        EXPECT_TRUE(w.picHelp->text().endsWith(QStringLiteral("目前没有分类模板！")));
                    });
            } },
        // Another workstation's Modify of the same sub-class committed meanwhile: its codes stay, one row
        // for the scheme.
        { "SubClassModifyOfCodesChanged",
            { "DELETE FROM stat_cls_comp WHERE sub_stat_code = '01'",
                "INSERT INTO stat_cls_comp (stat_type_code, sub_stat_code, cls_id, comp_cls) VALUES ('N01', '01', "
                "'01', 'I3')" },
            changed(kSubClass),
            [](T& t) {
                modifySubClass(
                    t,
                    [](frmNewClsComp& d) {
                        // The cell holds the seeded I2 and is emptied first, so that it ends as I4
                        // alone. Three different codes are in play: I2 as loaded, I4 as typed and
                        // I3 as stored elsewhere. Showing I3 afterwards is possible only if the
                        // window read its rows again.
                        d.spdTmpSetTemplate->setText(1, 2, QString());
                        TypeIntoGridCell(*d.spdTmpSetTemplate, 1, 2, QStringLiteral("I4"));
                        PressKeyInGrid(Qt::Key_Return);
                    },
                    [](frmNewBook& w) { EXPECT_EQ(shownCodes(w), QStringLiteral("I3")); });
            } },
        { "SubClassModifyToASchemeDeleted", { "DELETE FROM classifica_code WHERE cls_id = '02'" },
            deleted(QStringLiteral("分类法“") + kSci + QStringLiteral("”")),
            [](T& t) {
                modifySubClass(
                    t, [](frmNewClsComp& d) { addTemplateRow(d, kSci, QStringLiteral("TP")); },
                    [](frmNewBook& w) { EXPECT_EQ(w.spdTemplate->maxCols(), 2); });
            } },
        { "SubClassNewToASchemeDeleted", { "DELETE FROM classifica_code WHERE cls_id = '02'" },
            deleted(QStringLiteral("分类法“") + kSci + QStringLiteral("”")),
            [](T& t) {
                frmNewBook* window = t.openTemplate();
                ASSERT_NE(window, nullptr);
                t.saveSubClass(QStringLiteral("New"), [](frmNewClsComp& d) {
                    // Emptied first so that the name is exactly the typed one, whatever the box
                    // opened with.
                    d.txtName->clear();
                    TypeText(d.txtName, QStringLiteral("科技"));
                    EXPECT_TRUE(ChooseGridItem(*d.spdTmpSetTemplate, 1, 1, kSci));
                    TypeIntoGridCell(*d.spdTmpSetTemplate, 1, 2, QStringLiteral("TP"));
                    PressKeyInGrid(Qt::Key_Return);
                });
                // Still the seeded sub-class in row 2 as the last row; a third row would mean that
                // the refused one is being shown.
                EXPECT_EQ(window->spdTemplate->maxRows(), 2);
            } },
        { "SubClassDeleteOfASubClassDeleted",
            { "DELETE FROM stat_cls_comp WHERE sub_stat_code = '01'",
                "DELETE FROM stat_type_detl WHERE sub_stat_code = '01'" },
            deleted(kSubClass),
            [](T& t) {
                deleteSubClass(t, [](frmNewBook& w) {
                    EXPECT_TRUE(w.picHelp->text().endsWith(QStringLiteral("目前没有分类模板！")));
                });
            } },
        { "SubClassDeleteOfASubClassChanged",
            { "UPDATE stat_type_detl SET sub_stat_name = '文学二' WHERE sub_stat_code = '01'" }, changed(kSubClass),
            [](T& t) {
                deleteSubClass(
                    t, [](frmNewBook& w) { EXPECT_EQ(w.spdTemplate->text(2, 1), QStringLiteral("文学二")); });
            } },
    };
    return cases;
}

// Joins backend and case, so index 0 on the first backend is named
// Sqlite_PublisherModifyOfARowDeleted. The prefix keeps names unique, as the same cases run on
// both backends.
std::string caseName(const ::testing::TestParamInfo<std::tuple<TestBackend, int>>& info)
{
    return std::string(std::get<0>(info.param) == TestBackend::Sqlite ? "Sqlite_" : "Postgres_")
        + workstationCases()[std::get<1>(info.param)].name;
}

} // namespace

TEST_P(CatalogAidWorkstations, ASaveAfterAnotherWorkstationsWriteIsRefusedAndWritesNothing)
{
    // Has to exist before the case runs: it answers the prompts with Ok and records the message
    // arguments that are checked below.
    ScriptedMessages messages(PromptAnswer::Ok);
    thisCase().run(*this);
    ASSERT_TRUE(saved) << "the case never saved";
    // Asks whether the refusal is among the recorded arguments, as one whole string. Other
    // messages shown along the way do not fail the case, and the failure text lists them all.
    EXPECT_TRUE(messages.arguments().contains(thisCase().message)) << messages.arguments().join(u'/').toStdString();
    // Read through the program's connection after the case is over. Equality means that the
    // foreign write was committed and the refused save added, changed or removed nothing in these
    // tables.
    EXPECT_EQ(StoredTables(database, kTables), expected);
}

// Pairs each backend with each index of the table, so a case added there is run on both without
// any change here.
INSTANTIATE_TEST_SUITE_P(Cases, CatalogAidWorkstations,
    ::testing::Combine(::testing::Values(TestBackend::Sqlite, TestBackend::Postgres),
        ::testing::Range(0, int(workstationCases().size()))),
    caseName);
