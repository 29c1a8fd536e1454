// The loan-rule pieces without a database: the key filters of the number fields (on the editor's
// real fields), the formats of a field left, the field help file, the call that stores a rule, and
// the rows of the rule combinations.
#include "loanrules/LoanRuleRecord.h"
#include "loanrules/frmRuleEditNew.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/LibText.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace loanrules;

namespace {

// One key press on one field: the text and caret before it, the key, and the text and caret
// expected after it. The modifiers come last with a default, so a row gives them only when it
// needs them, as the keypad point does.
struct KeyCase
{
    int field;
    const char* text;
    int caret;
    int key;
    const char* typed; // the key's text, "" for none
    const char* after;
    int caretAfter;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Setting the text first makes each case independent of the one before, although they share an
// editor. The caret is placed after that because setText() moves it to the end. sendEvent()
// delivers at once and does not take ownership, so the events can live on the stack.
void press(frmRuleEditNew& editor, const KeyCase& c)
{
    LibText* box = editor.txtField[c.field];
    box->setText(QString::fromUtf8(c.text));
    box->setCursorPosition(c.caret);
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.typed));
    QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, QString::fromUtf8(c.typed));
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}

} // namespace

TEST(LoanRuleFieldKeys, MoneyFieldsKeepTheirDigitsAndOnePoint)
{
    // The editor is built with null pointers and an empty code, since the key filters need no
    // stored rule.
    frmRuleEditNew editor(frmRuleEditNew::kNew, QString(), nullptr, nullptr);
    // The caret decides many of these cases. A point typed at 0 in 123 would give .123, with three
    // decimals, and is dropped; at 1 it gives 1.23. Backspace at 2 or Delete at 1 in 1.23 would
    // remove the point and join the digits to 123, so both do nothing, while Delete at 0 takes the
    // leading digit and leaves .23.
    const KeyCase cases[] = {
        { 22, "", 0, Qt::Key_1, "1", "1", 1 },
        { 22, "1234", 4, Qt::Key_5, "5", "12345", 5 },
        // every money field holds its column's ten integer digits (NUMERIC(12,2)), no more
        { 22, "12345", 5, Qt::Key_6, "6", "123456", 6 },
        { 22, "1234567890", 10, Qt::Key_1, "1", "1234567890", 10 },
        { 23, "123", 3, Qt::Key_4, "4", "1234", 4 },
        { 24, "1234567890", 10, Qt::Key_4, "4", "1234567890", 10 },
        { 22, "12345", 5, Qt::Key_Backspace, "\b", "1234", 4 },
        { 22, "12345", 5, Qt::Key_Period, ".", "12345.", 6 },
        { 22, "123", 1, Qt::Key_Period, ".", "1.23", 2 },
        { 22, "123", 0, Qt::Key_Period, ".", "123", 0 }, // three decimals would follow
        { 22, "1", 1, Qt::Key_Period, ".", "1.", 2, Qt::KeypadModifier },
        { 22, "1.2", 3, Qt::Key_Period, ".", "1.2", 3 }, // one point only
        { 22, "1.2", 3, Qt::Key_4, "4", "1.24", 4 },
        { 22, "1.24", 4, Qt::Key_5, "5", "1.24", 4 }, // two decimals
        { 22, "1234567890.6", 2, Qt::Key_7, "7", "1234567890.6", 2 }, // integer part full
        { 23, "12.5", 1, Qt::Key_9, "9", "192.5", 2 },
        { 22, "1.23", 2, Qt::Key_Backspace, "\b", "1.23", 2 }, // the point between digits stays
        { 22, "1.", 2, Qt::Key_Backspace, "\b", "1", 1 }, // a last point goes
        { 22, "1.23", 1, Qt::Key_Delete, "", "1.23", 1 },
        { 22, "1.23", 0, Qt::Key_Delete, "", ".23", 0 },
        { 22, "12", 2, Qt::Key_A, "a", "12", 2 },
        { 22, "12", 2, Qt::Key_Minus, "-", "12", 2 },
        { 24, "", 0, Qt::Key_Comma, ",", "", 0 },
        // whole numbers: digits and Backspace only
        { 3, "1", 1, Qt::Key_2, "2", "12", 2 },
        { 3, "12", 2, Qt::Key_Period, ".", "12", 2 },
        { 3, "12", 2, Qt::Key_Minus, "-", "12", 2 },
        { 30, "12", 2, Qt::Key_X, "x", "12", 2 },
        { 30, "12", 2, Qt::Key_Backspace, "\b", "1", 1 },
        // texts take anything
        { 1, "A", 1, Qt::Key_Period, ".", "A.", 2 },
    };
    for (const KeyCase& c : cases) {
        // The cases share one loop, so the trace names the field, text, caret and key of the one
        // that failed.
        SCOPED_TRACE(QStringLiteral("field %1 \"%2\" caret %3 key %4")
                         .arg(c.field)
                         .arg(QString::fromUtf8(c.text))
                         .arg(c.caret)
                         .arg(c.key)
                         .toStdString());
        press(editor, c);
        EXPECT_EQ(editor.txtField[c.field]->text(), QString::fromUtf8(c.after));
        EXPECT_EQ(editor.txtField[c.field]->cursorPosition(), c.caretAfter);
    }
}

// In a dialog, Return normally presses the default button, which would save here. The test follows
// the focus instead: code, name, the enabled box, then field 3, with field 2 passed over, and the
// editor stays open.
TEST(LoanRuleFieldKeys, EnterMovesOnAndNeverSaves)
{
    frmRuleEditNew editor(frmRuleEditNew::kNew, QString(), nullptr, nullptr);
    editor.show();
    editor.activateWindow();
    // The walk needs a known start, and the window is shown and activated first so that the focus
    // can move between its fields.
    editor.txtField[0]->setFocus();
    QTest::keyClick(editor.txtField[0], Qt::Key_Return);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.focusWidget(), static_cast<QWidget*>(editor.txtField[1]));
    QTest::keyClick(editor.txtField[1], Qt::Key_Enter);
    EXPECT_EQ(editor.focusWidget(), static_cast<QWidget*>(editor.chkEnabled));
    QTest::keyClick(editor.chkEnabled, Qt::Key_Return);
    EXPECT_EQ(editor.focusWidget(), static_cast<QWidget*>(editor.txtField[3]));
    EXPECT_TRUE(editor.isVisible());
    editor.reject();
}

TEST(LoanRuleFieldFormats, ALeftFieldTakesItsFormatWhenItHoldsANumber)
{
    // Field 0 is filled with zeros to ten digits when it holds digits, so 12 becomes 0000000012
    // and A7 stays. The amounts in fields 22 and 23 get two decimals, while a lone point or an
    // empty text is left as it is. Fields 3 and 1 keep what was typed.
    const struct
    {
        int field;
        const char* text;
        const char* shown;
    } cases[] = {
        { 0, "7", "0000000007" },
        { 0, "12", "0000000012" },
        { 0, "A7", "A7" },
        { 0, "", "" },
        { 0, "0000000007", "0000000007" },
        { 22, "12", "12.00" },
        { 22, "12345.5", "12345.50" },
        { 23, "3.5", "3.50" },
        { 25, ".", "." },
        { 24, "", "" },
        { 3, "12", "12" },
        { 1, "7", "7" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLeftField(c.field, QString::fromUtf8(c.text)), QString::fromUtf8(c.shown))
            << c.field << " " << c.text;
}

TEST(LoanRuleHelpFile, EntriesAreReadUpToTheFirstLineWithoutAnIndex)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ruleedit.txt"));
    const struct
    {
        const char* name;
        const char* content;
        QMap<int, QString> entries;
    } cases[] = {
        { "title and text", "03：正常借期：一次借阅的期限\r\n04：限借册数：册数\r\n",
            { { 3, QStringLiteral("正常借期：一次借阅的期限") }, { 4, QStringLiteral("限借册数：册数") } } },
        { "no colon", "05只有说明\n", { { 5, QStringLiteral("05只有说明") } } },
        { "a later line wins", "03：甲：一\n03：乙：二\n", { { 3, QStringLiteral("乙：二") } } },
        { "both ends of the range", "00：代码：a\n50：b\n",
            { { 0, QStringLiteral("代码：a") }, { 50, QStringLiteral("b") } } },
        { "beyond the range ends it", "01：a\n51：b\n02：c\n", { { 1, QStringLiteral("a") } } },
        { "an empty line ends it", "01：a\n\n02：c\n", { { 1, QStringLiteral("a") } } },
        { "a line without a number ends it", "01：a\n说明\n02：c\n", { { 1, QStringLiteral("a") } } },
        { "one digit", "7：a\n", { { 7, QStringLiteral("a") } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path);
        // The same path is written for each case, so the file is truncated; otherwise the end of a
        // longer text would remain behind a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // ReadRuleHelp() expects the file in GBK, while the literals here are UTF-8.
        file.write(gbk::encode(QString::fromUtf8(c.content)));
        file.close();
        const QStringList entries = ReadRuleHelp(path);
        // The size is the same however few lines were read, so a caller can index by field number.
        ASSERT_EQ(entries.size(), 51);
        // value() gives an empty string for an index the case does not list, so the loop also
        // proves that no other entry was filled.
        for (int i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i], c.entries.value(i)) << "entry " << i;
    }
    const QStringList none = ReadRuleHelp(dir.filePath(QStringLiteral("missing.txt")));
    // A missing file gives 51 empty entries and not an empty list.
    EXPECT_EQ(none, QStringList(51));

    // The split is at the first colon, which stays with the title; the second colon belongs to the
    // text. An entry without a colon is all text and has an empty title.
    EXPECT_EQ(SplitHelpEntry(QStringLiteral("正常借期：期限：天")).title, QStringLiteral("正常借期："));
    EXPECT_EQ(SplitHelpEntry(QStringLiteral("正常借期：期限：天")).text, QStringLiteral("期限：天"));
    EXPECT_EQ(SplitHelpEntry(QStringLiteral("只有说明")).title, QString());
    EXPECT_EQ(SplitHelpEntry(QStringLiteral("只有说明")).text, QStringLiteral("只有说明"));
}

// The help file the program folder receives has an entry for every field the editor shows.
TEST(LoanRuleHelpFile, TheProgramsOwnFileCoversEveryVisibleField)
{
    const QString path
        = QStringLiteral(OSTREL_SOURCE_DIR) + QStringLiteral("/tools/ostrel-initdb/program-files/CFG/sys/ruleedit.txt");
    const QStringList entries = ReadRuleHelp(path);
    frmRuleEditNew editor(frmRuleEditNew::kNew, QString(), nullptr, nullptr);
    for (int field = 0; field < kRuleFields; ++field) {
        // isHidden() tells whether a field was hidden explicitly. isVisible() would be false for
        // each of them, because the editor is not shown in this test, and the loop would check
        // nothing.
        if (editor.txtField[field]->isHidden())
            continue;
        const HelpTexts help = SplitHelpEntry(entries.value(field));
        // The title keeps its colon, so it has to equal the label's text to the character;
        // changing a label means changing the help file with it.
        EXPECT_EQ(help.title, editor.lblField[field]->text()) << "field " << field;
        EXPECT_FALSE(help.text.isEmpty()) << "field " << field;
    }
}

namespace {

// Stands in for the lookup of location names. An unknown code comes back unchanged, which is how
// GONE ends up among the names in the last test.
QString nameOf(const QString& code)
{
    static const QMap<QString, QString> names { { "01", "中文书库" }, { "02", "外文书库" } };
    return names.value(code, code);
}

RuleCompRow row(const char* no, const char* rule)
{
    RuleCompRow r;
    r.no = QString::fromUtf8(no);
    r.cells[0] = QString::fromUtf8(rule);
    return r;
}

// Joins number and rule, as in 002:B, so that one comparison covers both the order of the rows and
// their numbering.
QStringList describe(const QList<RuleCompRow>& rows)
{
    QStringList out;
    for (const RuleCompRow& r : rows)
        out << r.no + u':' + r.cells[0];
    return out;
}

} // namespace

TEST(RuleCompRows, InsertDeleteAndMoveRenumberTheRowsBelow)
{
    QList<RuleCompRow> rows { row("001", "A"), row("002", "B"), row("003", "C") };
    // The row goes in after the given position, and the new row's position is returned. After 1 it
    // becomes 002, empty, and B and C move down to 003 and 004.
    EXPECT_EQ(InsertRuleCompRow(rows, 1), 2);
    EXPECT_EQ(describe(rows), (QStringList { "001:A", "002:", "003:B", "004:C" }));
    // Deletion returns the position of the row that moved up into the gap, or 0 when there is
    // none, as for the last row below.
    EXPECT_EQ(DeleteRuleCompRow(rows, 2), 2);
    EXPECT_EQ(describe(rows), (QStringList { "001:A", "002:B", "003:C" }));
    EXPECT_EQ(DeleteRuleCompRow(rows, 3), 0) << "no row took the last one's place";
    // The contents change places while the numbers stay in order: B comes to 001 and A to 002. A
    // move past either end returns false.
    EXPECT_TRUE(MoveRuleCompRow(rows, 2, 1));
    EXPECT_EQ(describe(rows), (QStringList { "001:B", "002:A" })) << "each row keeps its number";
    EXPECT_FALSE(MoveRuleCompRow(rows, 1, 0));
    EXPECT_FALSE(MoveRuleCompRow(rows, 2, 3));
    EXPECT_EQ(DeleteRuleCompRow(rows, 1), 1);
    EXPECT_EQ(DeleteRuleCompRow(rows, 1), 0);
    EXPECT_TRUE(rows.isEmpty());
    // Position 0 means before the first row, which also serves an empty list.
    EXPECT_EQ(InsertRuleCompRow(rows, 0), 1);
    EXPECT_EQ(describe(rows), QStringList { "001:" });

    // Positions beyond 999 take four digits; a number read back without its zeros counts on.
    QList<RuleCompRow> long_;
    for (int k = 1; k <= 1000; ++k)
        long_ << row(FormatPosition(k).toUtf8().constData(), "");
    // The new row takes 999, so the old 999 and 1000 become 1000 and 1001. The part compared
    // starts at index 997, which is position 998.
    EXPECT_EQ(InsertRuleCompRow(long_, 998), 999);
    EXPECT_EQ(describe(long_.mid(997)), (QStringList { "998:", "999:", "1000:", "1001:" }));
    // Numbers as the database returns them have no zeros in front. Inserting at the top renumbers
    // both rows, which gives them three digits again.
    QList<RuleCompRow> read { row("1", "A"), row("2", "B") };
    InsertRuleCompRow(read, 0);
    EXPECT_EQ(describe(read), (QStringList { "001:", "002:A", "003:B" }));
}

TEST(RuleCompRows, CodeListsPrintAsNames)
{
    // Names keep the order of the codes. The * and the empty list pass through as they are, a code
    // without a name prints as itself, and the empty piece after a closing comma is dropped.
    const struct
    {
        const char* list;
        const char* names;
    } cases[] = {
        { "01,02", "中文书库,外文书库" },
        { "02,01", "外文书库,中文书库" },
        { "*", "*" },
        { "", "" },
        { "01,GONE", "中文书库,GONE" },
        { "01,", "中文书库" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeListNames(QString::fromUtf8(c.list), nameOf), QString::fromUtf8(c.names)) << c.list;
}
