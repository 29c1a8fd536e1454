// The editors of the cataloguing aids and the index definition editor over rows other clients stored,
// on both backends: open one, change one field, save, and every other stored value comes back byte for
// byte (NULL kept NULL, blanks and case kept, the row addressed by its key as stored, its twin left
// alone). And what the operator types is checked as it will be stored: a character GBK lacks, a control
// character, or a text longer than its column in GBK bytes is refused with nothing written.
#include "catalogaids/CatalogAidWindows.h"
#include "catalogaids/frmClassEdit.h"
#include "catalogaids/frmClsMan.h"
#include "catalogaids/frmNewBook.h"
#include "catalogaids/frmNewClsComp.h"
#include "catalogaids/frmPress.h"
#include "catalogaids/frmPressEdit.h"
#include "catalogaids/frmWord.h"
#include "catalogaids/frmWordEdit.h"
#include "core/LibDb.h"
#include "marctools/MarcToolWindows.h"
#include "marctools/frmMarcIndex.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <tuple>

namespace {

// Operates the editors of publishers, phrases, maxima, sub-classes and index definitions as an
// operator would, and compares whole tables before and after. The shared fixture holds one helper
// per editor: it opens the window, lets a callback change fields, then saves and closes. Two
// suites use it, each with a table of cases run on both backends: one seeds unusual stored values
// and expects a save to alter a single column, the other types unacceptable text and expects one
// message and no write. The tables listed here are the ones compared, so a table that an editor
// starts to write must be added for its changes to be noticed.
const QStringList kTables { "press", "country_code", "word_lst", "max_class_serial", "stat_type_detl", "stat_cls_comp",
    "marc_idx_para", "title_field" };

// The helpers are public because the callbacks in the case tables and the free functions below
// call them from outside the class. Those that need the main window are members, the others are
// static.
class CatalogAidEditors : public ModuleWindowTest
{
protected:
    explicit CatalogAidEditors(TestBackend backend)
        : ModuleWindowTest(backend)
    {
    }
    // Both groups of windows are registered, since openModule() is used for the cataloguing aids
    // as well as for the index definitions. A skip raised in the base only leaves the base
    // function, hence the check.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (IsSkipped())
            return;
        RegisterCatalogAidWindows();
        RegisterMarcToolWindows();
    }

public:
    using ModuleWindowTest::click;
    // Clears the box first, as entering text alone would add to what is there.
    static void replaceText(QLineEdit* box, const QString& text)
    {
        box->clear();
        EnterText(box, text);
    }
    // Sends the focus-out event directly, so that what the box does on leaving happens without a
    // real change of focus.
    static void leave(QWidget* box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }
    // Types into the cell; what follows a control character, which no key gives, is pasted into the
    // open editor.
    static void typeInto(DataGrid& grid, int row, int col, const QString& text)
    {
        grid.setText(row, col, QString());
        qsizetype typed = 0;
        // Counts the characters before the first control character. For "200a" followed by U+0001
        // four are typed and the rest is pasted; text without a control character is typed whole.
        while (typed < text.size() && text[typed].unicode() >= 0x20)
            ++typed;
        TypeIntoGridCell(grid, row, col, text.left(typed));
        if (typed < text.size())
            PasteText(QApplication::focusWidget(), text.mid(typed));
        // Return ends the edit; until then the text is only in the cell's editor.
        PressKeyInGrid(Qt::Key_Return);
    }
    // Gives the row counted from 1 as the grid does, or 0 if no cell matches, because indexOf()
    // then returns -1. Callers check for 0 before they use the row.
    static int rowOf(const DataGrid& grid, int col, const QString& text)
    {
        return int(GridColumnTexts(grid, col).indexOf(text)) + 1;
    }

    // Opens the publisher of the grid row in its dialog, lets edit change it, and clicks OK (a refused
    // save leaves the dialog open: it is cancelled).
    void editPublisher(int row, const QString& command, const std::function<void(frmPressEdit&)>& edit)
    {
        frmPress* press = openModule<frmPress>(QStringLiteral("Press"));
        ASSERT_NE(press, nullptr);
        // Row 0 means that no row is picked, as for New.
        if (row > 0)
            ClickGridCell(*press->spdPress, row, 1);
        // Queued before the command is clicked, since that click does not return until the dialog
        // has closed.
        PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
            edit(dialog);
            dialog.cmdOK->click();
            // A successful save closes this dialog, a refused one leaves it open and would keep
            // click() from returning.
            if (dialog.isVisible())
                dialog.cmdCancel->click();
        });
        click(command);
    }
    // Lists the phrases that begin with 中 and picks one by the pinyin shown, because phrases that
    // differ only by a trailing blank look alike. An empty pinyin picks no row, as for New.
    void editPhrase(const QString& pinyinShown, const QString& command, const std::function<void(frmWordEdit&)>& edit)
    {
        frmWord* word = openModule<frmWord>(QStringLiteral("Word"));
        ASSERT_NE(word, nullptr);
        QLineEdit* box = mainWindow().txtInputWord;
        box->clear();
        TypeText(box, QStringLiteral("中"));
        QTest::keyClick(box, Qt::Key_Return);
        if (!pinyinShown.isEmpty())
            ClickGridCell(*word->spdWord, rowOf(*word->spdWord, 3, pinyinShown), 2);
        PlayNextDialog<frmWordEdit>([&](frmWordEdit& dialog) {
            edit(dialog);
            dialog.cmdOk->click();
            if (dialog.isVisible())
                dialog.cmdCancel->click();
        });
        click(command);
    }
    // Row 0 adds a maximum; another row is changed.
    static void editMaximum(int row, const std::function<void(frmClassEdit&)>& edit)
    {
        // This window is created directly and not opened through the main window, which is why the
        // helper can be static.
        frmClsMan window;
        window.show();
        TypeText(window.txtClass, QStringLiteral("TP3"));
        QTest::keyClick(window.txtClass, Qt::Key_Return);
        PlayNextDialog<frmClassEdit>([&](frmClassEdit& dialog) {
            edit(dialog);
            dialog.cmdOK->click();
            // Cancel is clicked in each case: this dialog stays open after a successful save as
            // well as after a refused one.
            dialog.cmdCancel->click();
        });
        if (row > 0)
            DoubleClickGridCell(*window.spdClass, row, 3);
        else
            window.cmdAdd->click();
    }
    void editSubClass(const QString& command, const std::function<void(frmNewClsComp&)>& edit)
    {
        frmNewBook* window = openModule<frmNewBook>(QStringLiteral("NewBook"));
        ASSERT_NE(window, nullptr);
        if (command == QLatin1String("Modify"))
            ClickRowHeader(*window->spdTemplate, 2);
        PlayNextDialog<frmNewClsComp>([&](frmNewClsComp& dialog) {
            // Typing into the grid pastes through QApplication::focusWidget(), which is null while
            // no window of the program is active, so the dialog must be active first.
            ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
            edit(dialog);
            dialog.cmdOK->click();
            if (dialog.isVisible())
                dialog.cmdCancel->click();
        });
        click(command);
    }
    // The index definitions of a MARC type (0-3), edited on the index tab and saved.
    void editIndexGroups(int marcType, const std::function<void(frmMarcIndex&, DataGrid&)>& edit)
    {
        // There is no dialog here: the callback edits the grid in the window itself, and Save
        // writes it.
        frmMarcIndex* window = openModule<frmMarcIndex>(QStringLiteral("MarcIndex"));
        ASSERT_NE(window, nullptr);
        // A radio button reacts only on its indicator and label, so the click goes near the left
        // edge; the centre of a wide button may lie outside both.
        QTest::mouseClick(window->optMarcIndex[marcType], Qt::LeftButton, {}, QPoint(5, 5));
        edit(*window, *window->spdMarcIndex[marcType]);
        click(QStringLiteral("Save"));
    }
};

// ---- every other stored value comes back byte for byte ----

struct KeptCase
{
    const char* name;
    // Statements run one by one in this order, so a later one can rely on the rows of an earlier
    // one.
    QStringList seed;
    QString table;
    // A condition that must match exactly one row before the save; the test stops if it does not.
    QString changedRow; // selects the one row the save changes
    // Counted from 0. For the publishers 4 is press_tele, after code, name, address and postcode.
    int column; // the one column the operator changed, in table order
    QString stored; // its value after the save, as StoredRows writes it
    std::function<void(CatalogAidEditors&)> edit; // opens the editor on that row, changes the field, saves
};

const QString kFullAddress = QString(25, QChar(u'址')); // 50 bytes, the column's whole length
const QString kFullRemark = QString(255, QLatin1Char('x'));

// A publisher of odd but legal values beside its twin whose code differs only by a trailing blank.
QStringList publisherWithCountry(const QString& country)
{
    // The country is given as SQL text, quotes included, so a caller can pass NULL as well as a
    // code. The row also has an empty postcode, a NULL date and an area code of blanks: three
    // kinds of "nothing" that a save must not turn into one another.
    return { QStringLiteral("INSERT INTO press (press_code, press_name, press_address, press_postcode, press_tele, "
                            "reg_date, country_code, area_code, remark) VALUES ('7-01 ', '人民出版社 ', %1, '', '1', "
                            "NULL, %2, '  ', %3)")
                 .arg(QuoteSqlText(kFullAddress), country, QuoteSqlText(kFullRemark)),
        QStringLiteral("INSERT INTO press (press_code, press_name, press_address, press_tele, country_code) VALUES "
                       "('7-01', '人民出版社 ', '北京', '1', 'CN')") };
}

// Shared by the three publisher cases, which differ only in the stored country. Only the telephone
// is changed, so a country that the dialog cannot match to a choice has to come back by other
// means than the combo box's current entry.
void changePublisherPhone(CatalogAidEditors& t)
{
    // The twin "7-01" sorts first; the row of "7-01 " is the second.
    t.editPublisher(2, QStringLiteral("Modify"), [](frmPressEdit& d) {
        // Makes sure that the row with the trailing blank was opened and not its twin.
        EXPECT_EQ(d.txtPress[0]->text(), QStringLiteral("7-01 "));
        CatalogAidEditors::replaceText(d.txtPress[4], QStringLiteral("2"));
    });
}

// The parameter is a pair: the backend and the index of a case in keptCases().
class CatalogAidKeptValues : public CatalogAidEditors,
                             public ::testing::WithParamInterface<std::tuple<TestBackend, int>>
{
protected:
    CatalogAidKeptValues()
        : CatalogAidEditors(std::get<0>(GetParam()))
    {
    }
};

// The vector is built on the first call and kept, so references into it stay valid, and the test
// names, the range of indexes and the tests all see the same cases in the same order.
const std::vector<KeptCase>& keptCases()
{
    using T = CatalogAidEditors;
    // Each case stores values that the editor itself might write differently, such as lower-case
    // codes, trailing blanks or NULL, next to a similar row that must stay as it is. The expected
    // value is the stored form, which can differ from what was typed: ZG is stored as zg, i3 as
    // I3.
    static const std::vector<KeptCase> cases {
        { "PublisherWithALowerCaseCountry", publisherWithCountry(QStringLiteral("'cn'")), "press",
            "press_code = '7-01 '", 4, "'2'", changePublisherPhone },
        { "PublisherWithoutACountry", publisherWithCountry(QStringLiteral("NULL")), "press", "press_code = '7-01 '", 4,
            "'2'", changePublisherPhone },
        { "PublisherWithACountrySwitchedOff",
            publisherWithCountry(QStringLiteral("'KR'"))
                + QStringList { "UPDATE country_code SET code_use_flag = '0' WHERE country_code = 'KR'" },
            "press", "press_code = '7-01 '", 4, "'2'", changePublisherPhone },
        { "PhraseWithBlanksAndCapitals",
            { "INSERT INTO word_lst (id, zw, py) VALUES ('12 ', '中国 ', 'Zhong Guo'), ('12', '中国', 'zhong guo')" },
            "word_lst", "id = '12 '", 2, "'zg'",
            [](T& t) {
                // The two phrases differ in their pinyin's capitals, so "Zhong Guo" leads to the
                // row with the id "12 ".
                t.editPhrase(QStringLiteral("Zhong Guo"), QStringLiteral("Modify"),
                    [](frmWordEdit& d) { T::replaceText(d.txtWordEdit[2], QStringLiteral("ZG")); });
            } },
        { "MaximumBesideItsTwin",
            { "INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, class_prefix, max_serial, grp_code) "
              "VALUES ('01', '01', 'TP3 ', 'AB', '5', '07'), ('01', '01', 'TP3', NULL, '9', NULL)" },
            "max_class_serial", "cls_no = 'TP3 '", 4, "'6'",
            [](T&) {
                // TP3 sorts first, so row 2 is "TP3 ". Its class prefix AB and group code 07 must
                // survive the change of the maximum from 5 to 6.
                T::editMaximum(2, [](frmClassEdit& d) {
                    EXPECT_EQ(d.txtClass->text(), QStringLiteral("TP3 "));
                    T::replaceText(d.txtMax, QStringLiteral("6"));
                });
            } },
        { "SubClassRenamed",
            { "INSERT INTO stat_type_detl (stat_type_code, sub_stat_code, sub_stat_name, code_use_flag) VALUES "
              "('N01', '01', '文学 ', '1')",
                "INSERT INTO stat_cls_comp (stat_type_code, sub_stat_code, cls_id, comp_cls) VALUES "
                "('N01', '01', '01', 'i2'), ('N01', '01', '02', 'tp')" },
            "stat_type_detl", "sub_stat_code = '01'", 2, "'文学艺术'",
            [](T& t) {
                // Only the name changes. The lower-case class codes i2 and tp of the same
                // sub-class lie in stat_cls_comp, which the test compares as one of the other
                // tables.
                t.editSubClass(QStringLiteral("Modify"), [](frmNewClsComp& d) {
                    d.txtName->clear();
                    TypeText(d.txtName, QStringLiteral("文学艺术"));
                });
            } },
        { "SubClassCodesOfOneScheme",
            { "INSERT INTO stat_type_detl (stat_type_code, sub_stat_code, sub_stat_name, code_use_flag) VALUES "
              "('N01', '01', '文学 ', '1')",
                "INSERT INTO stat_cls_comp (stat_type_code, sub_stat_code, cls_id, comp_cls) VALUES "
                "('N01', '01', '01', 'i2'), ('N01', '01', '02', 'tp')" },
            "stat_cls_comp", "cls_id = '01'", 3, "'I3'",
            [](T& t) {
                t.editSubClass(QStringLiteral("Modify"), [](frmNewClsComp& d) {
                    // The row is looked up by its stored code i2, so the case does not depend on
                    // where the scheme stands in the grid. The code tp of the other scheme must
                    // keep its lower case.
                    const int row = T::rowOf(*d.spdTmpSetTemplate, 2, QStringLiteral("i2"));
                    ASSERT_GT(row, 0);
                    T::typeInto(*d.spdTmpSetTemplate, row, 2, QStringLiteral("i3"));
                });
            } },
        { "IndexGroupWithABlankNameAndNoFlag",
            { "INSERT INTO marc_idx_para (use_type, marc_type_id, marc_idx_grp, marc_idx_grp_name, stopword_flag, "
              "marc_field) VALUES (0, 2, '20', '名称 ', NULL, '200a'), (1, 2, '20', '名称 ', NULL, '200a')" },
            "marc_idx_para", "use_type = 0 AND marc_type_id = 2 AND marc_idx_grp = '20'", 5, "'200a,200b'",
            [](T& t) {
                // The same group exists under use_type 0 and 1; only the one with 0 may change,
                // and its NULL flag and the blank after its name must remain.
                t.editIndexGroups(2, [](frmMarcIndex&, DataGrid& grid) {
                    const int row = T::rowOf(grid, 1, QStringLiteral("20"));
                    ASSERT_GT(row, 0);
                    T::typeInto(grid, row, 4, QStringLiteral("200a,200b"));
                });
            } },
    };
    return cases;
}

// GoogleTest accepts only letters, digits and underscores here and wants each name once. The
// backend in front keeps the two runs of a case apart, as in "Sqlite_MaximumBesideItsTwin".
std::string keptName(const ::testing::TestParamInfo<std::tuple<TestBackend, int>>& info)
{
    return std::string(std::get<0>(info.param) == TestBackend::Sqlite ? "Sqlite_" : "Postgres_")
        + keptCases()[std::get<1>(info.param)].name;
}

} // namespace

TEST_P(CatalogAidKeptValues, ASaveOfOneChangedFieldGivesBackEveryOtherValueAsStored)
{
    const KeptCase& c = keptCases()[std::get<1>(GetParam())];
    for (const QString& sql : c.seed)
        execute(sql);
    const QStringList changedBefore = StoredRows(database, c.table, c.changedRow);
    // With no matching row, or with two, the expected table below could not be worked out.
    ASSERT_EQ(changedBefore.size(), 1) << changedBefore.join(u'\n').toStdString();
    QStringList expected = StoredRows(database, c.table);
    // The expected row is the stored one with a single value replaced. For "MaximumBesideItsTwin"
    // the row '01' | '01' | 'TP3 ' | 'AB' | '5' | '07' gets '6' at index 4. This works as long as
    // no seeded value contains the separator itself.
    QStringList values = changedBefore.first().split(QStringLiteral(" | "));
    values[c.column] = c.stored;
    expected.replace(expected.indexOf(changedBefore.first()), values.join(QStringLiteral(" | ")));
    // The new value can move the row within the sorted list, so the list is sorted again before it
    // is compared.
    expected.sort();
    // The remaining tables are compared as well, so a save that also writes elsewhere is noticed.
    QStringList others = kTables;
    others.removeAll(c.table);
    const QStringList othersBefore = StoredTables(database, others);

    ScriptedMessages messages;
    c.edit(*this);
    // A save that is valid must go through without any message.
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u'/').toStdString();
    EXPECT_EQ(StoredRows(database, c.table), expected);
    EXPECT_EQ(StoredTables(database, others), othersBefore);
}

// Combines both backends with each index. The end of Range is exclusive and taken from the table's
// size, so a new case runs without a change here.
INSTANTIATE_TEST_SUITE_P(Editors, CatalogAidKeptValues,
    ::testing::Combine(
        ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), ::testing::Range(0, int(keptCases().size()))),
    keptName);

// ---- typed text is checked as it will be stored ----

namespace {

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct TypedCase
{
    const char* name;
    QString message; // the refusal shown
    std::function<void(CatalogAidEditors&)> type; // opens the editor, types, clicks OK or Save
};

// Builds the refusal for a character outside GBK: where it stands, the character itself and its
// code point. The E in front is part of the text that the test compares.
QString notInGbk(const QString& place, const QString& shown, const QString& code)
{
    return QStringLiteral("E%1含有GBK中没有的字符“%2”（%3），不能保存。").arg(place, shown, code);
}
// Builds the refusal for text that is too long; bytes is the limit of the column, not the length
// of the text.
QString tooLong(const QString& place, int bytes)
{
    return QStringLiteral("E%1超过%2个字节（一个汉字占两个字节），不能保存。").arg(place, QString::number(bytes));
}

// Document type and scheme are chosen first, because OK stays disabled without them and the check
// of the text would never be reached.
void addMaximum(const QString& cls, const QString& max)
{
    CatalogAidEditors::editMaximum(0, [&](frmClassEdit& d) {
        d.cboDocType->setCurrentIndex(0);
        d.cboCls->setCurrentIndex(0);
        d.txtClass->setFocus();
        EnterText(d.txtClass, cls);
        CatalogAidEditors::leave(d.txtClass); // leaving the box upper-cases it
        EnterText(d.txtMax, max);
    });
}

// Enters the name, then the codes in the first row of the grid, which is why a refusal of the
// codes names row 1.
void newSubClass(CatalogAidEditors& t, const QString& name, const QString& codes)
{
    t.editSubClass(QStringLiteral("New"), [&](frmNewClsComp& d) {
        d.txtName->clear();
        EnterText(d.txtName, name);
        CatalogAidEditors::typeInto(*d.spdTmpSetTemplate, 1, 2, codes);
    });
}

// New adds its row at the end of the grid, so maxRows() is read after that click and points to the
// new row. The messages expected for it name row 12.
void newIndexGroup(CatalogAidEditors& t, const QString& name, const QString& fields)
{
    t.editIndexGroups(0, [&](frmMarcIndex&, DataGrid& grid) {
        t.click(QStringLiteral("New"));
        CatalogAidEditors::typeInto(grid, grid.maxRows(), 2, name);
        CatalogAidEditors::typeInto(grid, grid.maxRows(), 4, fields);
    });
}

// The parameter is again a backend and an index, here into typedCases().
class CatalogAidTypedText : public CatalogAidEditors, public ::testing::WithParamInterface<std::tuple<TestBackend, int>>
{
protected:
    CatalogAidTypedText()
        : CatalogAidEditors(std::get<0>(GetParam()))
    {
    }
};

// Lengths count in GBK bytes, two for a Chinese character, and each long text is just over its
// limit: 11 characters make 22 bytes against 20, 16 make 32 against 30, 17 make 34 against 32, 26
// make 52 against 50 and 15 make 30 against 28. Counted in characters, each would fit.
const std::vector<TypedCase>& typedCases()
{
    using T = CatalogAidEditors;
    // The field's label as it stands in the messages, quotation marks included. In a grid the row
    // comes before it, as in 第1行“分类代码”.
    const QString cls = QStringLiteral("“分类号”");
    const QString max = QStringLiteral("“最大号”");
    // é is part of GBK but É is not, so "é1" is refused only because the check sees the
    // upper-cased text. Where several characters are missing the first is named: 문 for "문학". A
    // character outside the 16-bit range is reported whole, as U+1F600, not as two halves.
    static const std::vector<TypedCase> cases {
        { "MaximumClassUpperCasedOutOfGbk", notInGbk(cls, "É", "U+00C9"),
            [](T&) { addMaximum(QStringLiteral("é1"), QStringLiteral("3")); } },
        { "MaximumWithAnEmoji", notInGbk(max, "😀", "U+1F600"),
            [](T&) { addMaximum(QStringLiteral("K81"), QStringLiteral("5😀")); } },
        { "MaximumWithACombiningAccent", notInGbk(max, QStringLiteral("\u0301"), "U+0301"),
            [](T&) { addMaximum(QStringLiteral("K81"), QStringLiteral("5\u0301")); } },
        { "MaximumWithAControlCharacter", QStringLiteral("E“最大号”含有控制字符U+0001，不能保存。"),
            [](T&) { addMaximum(QStringLiteral("K81"), QStringLiteral("5") + QChar(1)); } },
        { "MaximumWithANul", QStringLiteral("E“最大号”含有NUL字符（U+0000），NUL字符不能保存。"),
            [](T&) { addMaximum(QStringLiteral("K81"), QStringLiteral("5") + QChar(0)); } },
        { "MaximumClassLongerThanItsColumnInBytes", tooLong(cls, 20),
            [](T&) { addMaximum(QString(11, QChar(u'类')), QStringLiteral("3")); } },
        { "SubClassNameInHangul", notInGbk(QStringLiteral("“类型名称”"), "문", "U+BB38"),
            [](T& t) { newSubClass(t, QStringLiteral("문학"), QStringLiteral("I2")); } },
        { "SubClassNameWithAnEmoji", notInGbk(QStringLiteral("“类型名称”"), "📚", "U+1F4DA"),
            [](T& t) { newSubClass(t, QStringLiteral("文学📚"), QStringLiteral("I2")); } },
        { "SubClassCodesUpperCasedOutOfGbk", notInGbk(QStringLiteral("第1行“分类代码”"), "É", "U+00C9"),
            [](T& t) { newSubClass(t, QStringLiteral("文学"), QStringLiteral("é1")); } },
        { "SubClassNameLongerThanItsColumnInBytes", tooLong(QStringLiteral("“类型名称”"), 30),
            [](T& t) { newSubClass(t, QString(16, QChar(u'文')), QStringLiteral("I2")); } },
        { "IndexGroupNameWithAnEmoji", notInGbk(QStringLiteral("第12行“组名称”"), "😀", "U+1F600"),
            [](T& t) { newIndexGroup(t, QStringLiteral("题名😀"), QStringLiteral("200a")); } },
        { "IndexFieldListWithAControlCharacter", QStringLiteral("E第12行“MARC子字段”含有控制字符U+0001，不能保存。"),
            [](T& t) { newIndexGroup(t, QStringLiteral("附注"), QStringLiteral("200a") + QChar(1)); } },
        { "IndexGroupNameLongerThanItsColumnInBytes", tooLong(QStringLiteral("第12行“组名称”"), 32),
            [](T& t) { newIndexGroup(t, QString(17, QChar(u'题')), QStringLiteral("200a")); } },
        { "PublisherNameLongerThanItsColumnInBytes", tooLong(QStringLiteral("“出版社名称”"), 50),
            [](T& t) {
                // The name is the one thing wrong here: code and country are filled in, so the
                // refusal can only be about its length.
                t.editPublisher(0, QStringLiteral("New"), [](frmPressEdit& d) {
                    TypeText(d.txtPress[0], QStringLiteral("7-01"));
                    TypeText(d.txtPress[1], QString(26, QChar(u'社')));
                    d.cmbCountry->setCurrentIndex(0);
                });
            } },
        { "PhraseLongerThanItsColumnInBytes", tooLong(QStringLiteral("“汉字词组”"), 28),
            [](T& t) {
                // Nothing is selected for New, hence the empty pinyin. The phrase is too long
                // while its pinyin is acceptable.
                t.editPhrase(QString(), QStringLiteral("New"), [](frmWordEdit& d) {
                    TypeText(d.txtWordEdit[1], QString(15, QChar(u'词')));
                    TypeText(d.txtWordEdit[2], QStringLiteral("ci"));
                });
            } },
    };
    return cases;
}

// Forms names in the same way as keptName(), but from the table of typed cases.
std::string typedName(const ::testing::TestParamInfo<std::tuple<TestBackend, int>>& info)
{
    return std::string(std::get<0>(info.param) == TestBackend::Sqlite ? "Sqlite_" : "Postgres_")
        + typedCases()[std::get<1>(info.param)].name;
}

} // namespace

TEST_P(CatalogAidTypedText, TextIsCheckedAsItWillBeStoredAndRefusedWithNothingWritten)
{
    const TypedCase& c = typedCases()[std::get<1>(GetParam())];
    const QStringList before = StoredTables(database, kTables);
    ScriptedMessages messages;
    c.type(*this);
    // Exactly one message: a second one, or a message about another field, fails the test.
    EXPECT_EQ(messages.arguments(), QStringList { c.message });
    // All tables are compared, so a save that had written one part before the refusal would show
    // up, for instance a sub-class stored without its codes.
    EXPECT_EQ(StoredTables(database, kTables), before);
}

// Runs each typed case on both backends, with the number of cases again taken from the table.
INSTANTIATE_TEST_SUITE_P(Editors, CatalogAidTypedText,
    ::testing::Combine(
        ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), ::testing::Range(0, int(typedCases().size()))),
    typedName);
