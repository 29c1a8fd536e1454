// The book-number maxima window and its row dialog, on the program's database.
#include "catalogaids/CatalogAidWindows.h"
#include "catalogaids/frmClassEdit.h"
#include "catalogaids/frmClsMan.h"
#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/Legibility.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Drives the list of stored book-number maxima and the dialog that adds or changes one through
// simulated typing, clicks and keys, then checks the grid, the messages shown and the table
// max_class_serial itself. The fixture seeds six rows and shows the window before each test;
// search() fills the grid, rows() reads the grid back and maxima() reads the table. Tests about
// locking, stored blanks and wildcards are parametrised by backend, while the others run on the
// constructor's default, SQLite. A dialog opened from the window blocks the call that opens it, so
// its script is queued with PlayNextDialog before the opening click. Tests that build the dialog
// themselves set the shared gClassEditMode before Form_Load().
class BookNumberMaximaTest : public ModuleWindowTest
{
protected:
    explicit BookNumberMaximaTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // A skip raised in the base SetUp() only returns from that function, so it has to be
        // tested here before anything touches the database.
        if (IsSkipped())
            return;
        RegisterCatalogAidWindows();
        // The rows go in out of order, so the order seen in the grid can only come from the
        // search. TP3 is stored under three different keys, and the codes ZZ and QQ show up in the
        // grid as they are, where the other rows show names.
        execute(QStringLiteral(
            "INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, class_prefix, max_serial) VALUES "
            "('02', '01', 'TP3', NULL, '3'), ('01', '01', 'TP31', NULL, '7'), ('01', '02', 'TP3', NULL, '9'), "
            "('01', '01', 'TP3', 'AB', '5'), ('ZZ', 'QQ', 'TP3X', NULL, '1'), ('01', '01', 'I247', NULL, '2')"));
        window.show();
    }

    // Replaces the text and presses Return in the box, which starts the search the way an operator
    // does. The old text is cleared first, or the new one would be added to it.
    void search(const QString& text)
    {
        window.txtClass->clear();
        TypeText(window.txtClass, text);
        QTest::keyClick(window.txtClass, Qt::Key_Return);
    }

    // Gives one string per grid row, with its five columns joined by a bar. Rows and columns of
    // the grid count from 1, so the loops run up to and including maxRows().
    QStringList rows()
    {
        QStringList list;
        for (int row = 1; row <= window.spdClass->maxRows(); ++row) {
            QStringList cells;
            for (int col = 1; col <= 5; ++col)
                cells << window.spdClass->text(row, col);
            list << cells.join(u'|');
        }
        return list;
    }

    // Reads the table rather than the grid, so it shows what is stored whatever the window
    // displays. A row of type 01, scheme 01, class TP3 and maximum 5 comes back as "0101|TP3|5".
    QStringList maxima()
    {
        return column(QStringLiteral("SELECT doc_type_code || cls_id || '|' || cls_no || '|' || max_serial "
                                     "FROM max_class_serial ORDER BY doc_type_code, cls_id, cls_no"));
    }

    // Built together with the fixture, so before SetUp() has run; it is shown only once the rows
    // are seeded.
    frmClsMan window;
};

// Hands the backend of the current parameter to the fixture. GetParam() is static and set before
// the fixture is built, so it can be used while the base class is still being constructed.
class BookNumberMaximaBackendTest : public BookNumberMaximaTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    BookNumberMaximaBackendTest()
        : BookNumberMaximaTest(GetParam())
    {
    }
};

} // namespace

TEST_F(BookNumberMaximaTest, TheSearchListsEveryTypeAndSchemeInOrder)
{
    // Before the first search there is no row to change and no text to look for, so only Add is
    // on.
    EXPECT_FALSE(window.cmdSearch->isEnabled());
    EXPECT_FALSE(window.cmdModify->isEnabled());
    EXPECT_TRUE(window.cmdAdd->isEnabled());
    const QString book = GetDocTypeName(QStringLiteral("01"));
    ScriptedMessages messages;
    // Typed in lower case; the box holds upper case afterwards, which is why the stored "TP3" rows
    // are found.
    search(QStringLiteral("tp3"));
    EXPECT_EQ(window.txtClass->text(), QStringLiteral("TP3"));
    const QString scheme1 = GetClassSchemeName(QStringLiteral("01"));
    const QString scheme2 = GetClassSchemeName(QStringLiteral("02"));
    // The order is document type, then scheme, then class number: 01/01/TP3, 01/01/TP31,
    // 01/02/TP3, 02/01/TP3, ZZ/QQ/TP3X. The fourth column is empty in each of these rows, also in
    // the one seeded with the class prefix AB.
    EXPECT_EQ(rows(),
        (QStringList { book + "|" + scheme1 + "|TP3||5", book + "|" + scheme1 + "|TP31||7",
            book + "|" + scheme2 + "|TP3||9", GetDocTypeName(QStringLiteral("02")) + "|" + scheme1 + "|TP3||3",
            "ZZ|QQ|TP3X||1" }));
    EXPECT_FALSE(window.cmdSearch->isEnabled());
    EXPECT_TRUE(window.cmdModify->isEnabled());

    search(QStringLiteral("  ")); // nothing happens
    // The blank search leaves the five rows of the search before it in place.
    EXPECT_EQ(window.spdClass->maxRows(), 5);
    // No stored class number begins with X, so this search succeeds with an empty list, and an
    // empty list turns Delete off.
    search(QStringLiteral("X"));
    EXPECT_EQ(window.spdClass->maxRows(), 0);
    EXPECT_FALSE(window.cmdDel->isEnabled());
    // "_" and "%" act as the wildcards they are in a pattern.
    search(QStringLiteral("TP_"));
    // "_" stands for the one character after TP, and the rest is free because the text is a
    // prefix: TP3, TP31 and TP3X match, I247 does not.
    EXPECT_EQ(window.spdClass->maxRows(), 5);

    // With the table renamed, the next search fails in the database. An empty string from
    // setUpAsOwner means that the statement went through.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE max_class_serial RENAME TO max_class_serial_gone")),
        QString());
    search(QStringLiteral("I2"));
    EXPECT_EQ(messages.argumentCodes(), QStringList { "ECM012" });
    // "I2" would have found one row, so five rows can only be those left by the "TP_" search.
    EXPECT_EQ(window.spdClass->maxRows(), 5) << "a failed search keeps the rows";
    EXPECT_TRUE(messages.arguments().size() == 1);
}

TEST_F(BookNumberMaximaTest, TheRowDialogEnablesOkAddsThenUpdatesAndLocksTheKeysOfAChange)
{
    ScriptedMessages messages;
    frmClassEdit dialog;
    // The mode is a global that the window would otherwise set; Form_Load() and the OK button work
    // by it, so it comes first.
    gClassEditMode = kClassEditAdd;
    dialog.Form_Load();
    // Each row but the last lacks one thing, or both texts in the first: the class, the maximum,
    // the document type or the scheme. Text of blanks counts as missing, and index -1 means that
    // nothing is chosen in the combo box.
    const struct
    {
        const char* cls;
        const char* max;
        int docType;
        int scheme;
        bool enabled;
    } cases[] = {
        { "", "", 0, 0, false },
        { "K81", " ", 0, 0, false },
        { "  ", "3", 0, 0, false },
        { "K81", "3", -1, 0, false },
        { "K81", "3", 0, -1, false },
        { "K81", "3", 0, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "/" + c.max);
        dialog.txtClass->setText(QString::fromUtf8(c.cls));
        dialog.txtMax->setText(QString::fromUtf8(c.max));
        dialog.cboDocType->setCurrentIndex(c.docType);
        dialog.cboCls->setCurrentIndex(c.scheme);
        EXPECT_EQ(dialog.cmdOK->isEnabled(), c.enabled);
    }
    dialog.txtClass->setText(QStringLiteral("k81"));
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason); // leaving the box upper-cases it
    // Sent straight to the box, so the result does not depend on which widget really has the
    // focus.
    QApplication::sendEvent(dialog.txtClass, &leave);
    EXPECT_EQ(dialog.txtClass->text(), QStringLiteral("K81"));
    // The combo boxes are at index 0, so the codes written must be those in row 0, column 0 of the
    // lookup tables, not the names displayed.
    const QString docType = gDocTypes.text(0, 0);
    const QString scheme = gClassSchemes.text(0, 0);
    dialog.cmdOK->click();
    EXPECT_EQ(column(QStringLiteral("SELECT doc_type_code || '|' || cls_id || '|' || cls_no || '|' || max_serial FROM "
                                    "max_class_serial WHERE cls_no = 'K81'")),
        QStringList { QStringLiteral("%1|%2|K81|3").arg(docType, scheme) });
    EXPECT_FALSE(dialog.cmdOK->isEnabled());
    // A successful add turns the dialog into a change of the row it has just written. The second
    // OK therefore updates the maximum from 3 to 4; another insert would run into the key.
    EXPECT_EQ(gClassEditMode, kClassEditModify);
    dialog.txtMax->setText(QStringLiteral("4"));
    dialog.cmdOK->click();
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_TRUE(
        column(QStringLiteral("SELECT max_serial FROM max_class_serial WHERE cls_no = 'K81'")) == QStringList { "4" });
    // The dialog holds the row just written: as for a change, its key takes no change.
    for (QWidget* key : std::initializer_list<QWidget*> { dialog.txtClass, dialog.cboDocType, dialog.cboCls })
        EXPECT_TRUE(IsFieldReadOnly(key));
}

// A change of a maximum another workstation deletes meanwhile writes nothing and says so, decided under
// the lock of the write; the dialog closes and the list is searched again.
TEST_P(BookNumberMaximaBackendTest, AChangeOfAMaximumDeletedMeanwhileIsToldAsSuch)
{
    ScriptedMessages messages;
    search(QStringLiteral("I2"));
    ASSERT_EQ(window.spdClass->maxRows(), 1);
    OtherWorkstation other(database);
    // The delete stays uncommitted here and is committed only while the OK click below waits for
    // it. The grid was filled earlier, so it still offers the row.
    ASSERT_TRUE(other.hold({ "DELETE FROM max_class_serial WHERE cls_no='I247'" })) << other.lastError().toStdString();
    PlayNextDialog<frmClassEdit>([&](frmClassEdit& dialog) {
        dialog.txtMax->setText(QStringLiteral("30"));
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
        // The dialog closes by itself in this case, so the script needs no Cancel.
        EXPECT_FALSE(dialog.isVisible());
    });
    // Opens the dialog and returns only when it has closed; by then the script queued above has
    // run.
    DoubleClickGridCell(*window.spdClass, 1, 3);
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("分类号“I247”的最大号已被其他工作站删除") });
    EXPECT_TRUE(column(QStringLiteral("SELECT cls_no FROM max_class_serial WHERE cls_no = 'I247'")).isEmpty());
    EXPECT_EQ(window.spdClass->maxRows(), 0) << "the list is searched again";
}

// Two workstations adding one key: the second is told that the row exists, decided under the lock of
// its write rather than by the key's error; the first one's maximum stays and the dialog stays in add.
TEST_P(BookNumberMaximaBackendTest, AnAddOfAKeyStoredMeanwhileIsRefusedAsADuplicate)
{
    ScriptedMessages messages;
    frmClassEdit dialog;
    gClassEditMode = kClassEditAdd;
    dialog.Form_Load();
    dialog.cboDocType->setCurrentIndex(0);
    dialog.cboCls->setCurrentIndex(0);
    TypeText(dialog.txtClass, QStringLiteral("K81"));
    TypeText(dialog.txtMax, QStringLiteral("3"));
    OtherWorkstation other(database);
    // Uses the codes of row 0 of both lookup tables, the same ones the combo boxes write at index
    // 0, so that the two keys really collide.
    ASSERT_TRUE(other.hold({ QStringLiteral("INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, max_serial) "
                                            "VALUES (%1, %2, 'K81', '9')")
                                 .arg(QuoteSqlText(gDocTypes.text(0, 0)), QuoteSqlText(gClassSchemes.text(0, 0))) }))
        << other.lastError().toStdString();
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("分类号“K81”的最大号已经存在。") });
    EXPECT_EQ(gClassEditMode, kClassEditAdd);
    EXPECT_TRUE(dialog.cmdOK->isEnabled());
    // The value 9 comes from the other workstation; a 3 here would mean that the add had
    // overwritten it.
    EXPECT_EQ(
        column(QStringLiteral("SELECT max_serial FROM max_class_serial WHERE cls_no = 'K81'")), QStringList { "9" });
}

// A class number stored with a trailing blank beside its twin without: Modify and Delete address the row
// as stored, and the twin stays as it was.
TEST_P(BookNumberMaximaBackendTest, ModifyAndDeleteAddressTheMaximumAsStored)
{
    execute(QStringLiteral("INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, max_serial) VALUES "
                           "('01', '01', 'K81 ', '4'), ('01', '01', 'K81', '8')"));
    ScriptedMessages messages(PromptAnswer::Ok);
    search(QStringLiteral("K81"));
    ASSERT_EQ(window.spdClass->maxRows(), 2);
    PlayNextDialog<frmClassEdit>([](frmClassEdit& dialog) {
        EXPECT_EQ(dialog.txtClass->text(), QStringLiteral("K81 "));
        dialog.txtMax->clear();
        TypeText(dialog.txtMax, QStringLiteral("5"));
        dialog.cmdOK->click();
        // After a successful change the dialog stays open, so Cancel has to close it before the
        // double click can return.
        dialog.cmdCancel->click();
    });
    // "K81" sorts before "K81 ", so the row with the trailing blank is the second in the grid.
    DoubleClickGridCell(*window.spdClass, 2, 3);
    // The columns in table order: document type, scheme, class number, class prefix, maximum and
    // group code. Text stands in quotes, which makes a trailing blank visible, and NULL is written
    // as <NULL>.
    const QString twin = QStringLiteral("'01' | '01' | 'K81' | <NULL> | '8' | <NULL>");
    // Here the row with the blank comes first, unlike in the grid: after "K81" its text goes on
    // with a blank, which sorts before the closing quote of the twin.
    EXPECT_EQ(StoredRows(database, "max_class_serial", "cls_no LIKE 'K81%'"),
        (QStringList { "'01' | '01' | 'K81 ' | <NULL> | '5' | <NULL>", twin }));
    ClickGridCell(*window.spdClass, 2, 3);
    window.cmdDel->click();
    EXPECT_EQ(StoredRows(database, "max_class_serial", "cls_no LIKE 'K81%'"), QStringList { twin });
    // Only the delete asked something; the change went through without a message.
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
}

// The search's text is a prefix in which "%" and "_" act as wildcards, on both backends alike; the
// backslash matches only itself.
TEST_P(BookNumberMaximaBackendTest, TheSearchKeepsItsWildcardsAndTakesTheBackslashLiterally)
{
    execute(QStringLiteral("INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, max_serial) VALUES "
                           "('01', '01', 'C\\D', '1'), ('01', '01', 'CD', '2'), ('01', '01', 'AB', '3')"));
    // The typed text is upper-cased before it is used. "c_d" needs exactly one character between C
    // and D, so it finds "C\D" but not "CD". "%3" finds each class number that contains a 3, among
    // them the three TP3 rows of different keys.
    const struct
    {
        const char* typed;
        QStringList found;
    } cases[] = {
        { "c%", { "C\\D", "CD" } },
        { "c\\", { "C\\D" } },
        { "c_d", { "C\\D" } },
        { "a_", { "AB" } },
        { "%3", { "TP3", "TP3", "TP3", "TP31", "TP3X" } },
    };
    for (const auto& c : cases) {
        search(QString::fromUtf8(c.typed));
        QStringList found;
        for (int row = 1; row <= window.spdClass->maxRows(); ++row)
            found << window.spdClass->text(row, 3);
        QStringList expected = c.found;
        // Both lists are sorted, so this test checks which rows are found and leaves their order
        // aside.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << c.typed;
    }
}

// A TEST_P runs only for the backends its suite is instantiated with, so this line is what makes
// the tests above run.
OSTREL_BOTH_BACKENDS(BookNumberMaximaBackendTest);

TEST_F(BookNumberMaximaTest, AddModifyAndDeleteFromTheWindow)
{
    ScriptedMessages messages;
    search(QStringLiteral("I2"));
    ASSERT_EQ(window.spdClass->maxRows(), 1);
    PlayNextDialog<frmClassEdit>([](frmClassEdit& dialog) {
        // The key reads at normal contrast and takes no change.
        for (QWidget* key : std::initializer_list<QWidget*> { dialog.txtClass, dialog.cboDocType }) {
            EXPECT_TRUE(IsFieldReadOnly(key));
            EXPECT_GE(TextContrast(key), 4.5);
        }
        // Keys sent to the locked box must leave its text as it was.
        QTest::keyClicks(dialog.txtClass, QStringLiteral("9"));
        EXPECT_EQ(dialog.txtClass->text(), QStringLiteral("I247"));
        // The maximum as loaded is kept apart from the box, so it remains known after the operator
        // types another one.
        EXPECT_EQ(dialog.m_strOldMaxNo, QStringLiteral("2"));
        EXPECT_EQ(dialog.txtClass->text(), QStringLiteral("I247"));
        dialog.txtMax->setText(QStringLiteral("30"));
        dialog.cmdOK->click();
        dialog.cmdCancel->click();
    });
    DoubleClickGridCell(*window.spdClass, 1, 3);
    // The test does not search again: the window itself brings the new maximum into the grid.
    EXPECT_EQ(window.spdClass->text(1, 5), QStringLiteral("30"));

    PlayNextDialog<frmClassEdit>([](frmClassEdit& dialog) {
        dialog.cboDocType->setCurrentIndex(0);
        dialog.cboCls->setCurrentIndex(0);
        dialog.txtClass->setText(QStringLiteral("I248"));
        dialog.txtMax->setText(QStringLiteral("1"));
        dialog.cmdOK->click();
        dialog.cmdCancel->click();
    });
    window.cmdAdd->click();
    // I248 begins with the "I2" searched for above, so it joins I247 in the list.
    EXPECT_EQ(window.spdClass->maxRows(), 2);
    // The last choices come back on the next Add.
    int docType = -2;
    // docType starts at -2, a value that currentIndex() never returns (-1 is no choice), so a 0
    // afterwards proves that the script ran.
    PlayNextDialog<frmClassEdit>([&](frmClassEdit& dialog) {
        docType = dialog.cboDocType->currentIndex();
        dialog.cmdCancel->click();
    });
    window.cmdAdd->click();
    EXPECT_EQ(docType, 0);

    window.spdClass->selectRow(2);
    // The two answers are used in turn: the first Delete is cancelled and keeps both rows, the
    // second is confirmed and removes I248.
    messages.answer({ PromptAnswer::Cancel, PromptAnswer::Ok });
    window.cmdDel->click();
    EXPECT_EQ(window.spdClass->maxRows(), 2);
    window.cmdDel->click();
    EXPECT_EQ(window.spdClass->maxRows(), 1);
    EXPECT_EQ(
        column(QStringLiteral("SELECT COUNT(*) FROM max_class_serial WHERE cls_no = 'I248'")), QStringList { "0" });
}

// The list of maxima keeps the rule of every list: a Ctrl+click that takes the highlight off its row
// turns Modify and Delete off, and Enter, Alt+D and a double click then open nothing, ask nothing
// and delete nothing; the highlighted row is the one Enter opens.
TEST_F(BookNumberMaximaTest, WithNoRowHighlightedTheListTakesNothing)
{
    ScriptedMessages messages;
    search(QStringLiteral("TP3"));
    ASSERT_EQ(window.spdClass->maxRows(), 5);
    DataGrid& grid = *window.spdClass;
    QStringList opened;
    // Polls for the row dialog, notes its class number and closes it. The timer also fires inside
    // the dialog's own event loop, so a dialog that should not have opened is recorded and does
    // not block the test.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<frmClassEdit*>(QApplication::activeModalWidget())) {
            opened << dialog->txtClass->text();
            dialog->reject();
        }
    });
    watch.start();
    // Lets the watch timer take its turns, so that a dialog which opens with a delay is noted
    // before the checks that follow.
    const auto settle = [&watch] { ASSERT_TRUE(WaitForWatchTurns(watch)); };

    ClickGridCell(grid, 2, 3);
    EXPECT_TRUE(window.cmdModify->isEnabled());
    // Ctrl+click on the highlighted row takes the highlight off, yet the row stays the active one.
    // Buttons and keys must therefore go by selectedRows(), which is empty, and not by
    // activeRow(), which is still 2.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, Qt::ControlModifier, GridCellCenter(grid, 2, 3));
    EXPECT_EQ(grid.activeRow(), 2);
    EXPECT_EQ(grid.selectedRows(), QList<int>());
    EXPECT_FALSE(window.cmdModify->isEnabled());
    EXPECT_FALSE(window.cmdDel->isEnabled());
    QTest::keyClick(grid.view(), Qt::Key_Return);
    QTest::keyClick(grid.view(), Qt::Key_D, Qt::AltModifier);
    QTest::keyClick(grid.view(), Qt::Key_M, Qt::AltModifier);
    settle();
    // A double-click event on the row whose highlight the Ctrl+click just took off.
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, Qt::ControlModifier, GridCellCenter(grid, 2, 3));
    settle();
    EXPECT_EQ(grid.selectedRows(), QList<int>());
    EXPECT_EQ(opened, QStringList());
    EXPECT_EQ(messages.count(), 0);
    // All six seeded rows are still there, so Alt+D deleted nothing.
    EXPECT_EQ(maxima().size(), 6);

    // The counterpart: after a plain click the same Enter key opens a dialog, which shows that the
    // empty list above was not due to a watch that sees nothing.
    ClickGridCell(grid, 1, 3);
    EXPECT_TRUE(window.cmdDel->isEnabled());
    QTest::keyClick(grid.view(), Qt::Key_Return);
    settle();
    EXPECT_EQ(opened, QStringList { grid.text(1, 3) });
}
