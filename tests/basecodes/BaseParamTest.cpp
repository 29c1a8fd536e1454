// The system parameters: how stored values show and are stored again, the checks before a save,
// and the window writing its set as a whole.
#include "basecodes/BaseCodeWindows.h"
#include "basecodes/BaseParamSet.h"
#include "basecodes/frmBaseParam.h"
#include "core/LibDb.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

namespace {

// A scheme is shown by its position in this list, so "02" becomes scheme 1 and "01" scheme 0. "09"
// is left out on purpose in the cases below, which use it as a stored scheme the list does not
// know and expect -1 for it.
const QStringList kSchemes = { QStringLiteral("01"), QStringLiteral("02") };

// Codes are plain ASCII, but values may hold Chinese text, which is why the two halves are decoded
// differently. A code given twice keeps its last value.
QMap<QString, QString> stored(std::initializer_list<std::pair<const char*, const char*>> values)
{
    QMap<QString, QString> map;
    for (const auto& [code, value] : values)
        map[QString::fromLatin1(code)] = QString::fromUtf8(value);
    return map;
}

// The value a save writes for the code.
QString storedValue(const BaseParamFields& fields, const char* code, const QMap<QString, QString>& loaded = {})
{
    // The whole set is built and searched for one row, so the value comes from the same path a
    // save takes. A code that is not in the set marks the test as failed and returns an empty
    // string, which lets the remaining expectations still run.
    for (const BaseParamRow& row : StoredBaseParams(fields, kSchemes, loaded))
        if (row.code == QLatin1String(code))
            return row.value;
    ADD_FAILURE() << code << " is not in the set";
    return QString();
}

} // namespace

TEST(BaseParamSet, StoredValuesShowInTheirFields)
{
    // Each case loads one parameter alone, with the others missing from the map. Box numbers are
    // not parameter codes: 14 fills boxes 24 and 25, 22 fills 26 and 27, 33 fills 33 and 35, and
    // 35 fills 37. Code 14 is split at its first comma, so "A,B,C" gives "A" and "B,C".
    const struct
    {
        const char* code;
        const char* value;
        std::function<void(const BaseParamFields&)> check;
    } cases[] = {
        { "08", "-3",
            [](const BaseParamFields& f) {
                // The sign of 08 is held apart from its number: "-3" shows as 3 with countPer 0,
                // and "3" shows as 3 with countPer 1.
                EXPECT_EQ(f.text(8), "3");
                EXPECT_EQ(f.countPer, 0);
            } },
        { "08", "3",
            [](const BaseParamFields& f) {
                EXPECT_EQ(f.text(8), "3");
                EXPECT_EQ(f.countPer, 1);
            } },
        { "08", "0",
            [](const BaseParamFields& f) {
                // Zero has no sign, so it falls on the side of the positive values, with countPer
                // 1.
                EXPECT_EQ(f.text(8), "0");
                EXPECT_EQ(f.countPer, 1);
            } },
        { "14", "ABC,123", [](const BaseParamFields& f) { EXPECT_EQ(f.text(24) + "|" + f.text(25), "ABC|123"); } },
        { "14", "ABC", [](const BaseParamFields& f) { EXPECT_EQ(f.text(24) + "|" + f.text(25), "ABC|"); } },
        { "14", "A,B,C", [](const BaseParamFields& f) { EXPECT_EQ(f.text(24) + "|" + f.text(25), "A|B,C"); } },
        { "22", "11;22", [](const BaseParamFields& f) { EXPECT_EQ(f.text(26) + "|" + f.text(27), "11|22"); } },
        { "33", "2;1;1.5",
            [](const BaseParamFields& f) {
                // The three parts are a count, a kind and an amount. From "2;1;1.5" the count 2
                // goes to box 33, the kind 1 to reserveKind and the amount 1.5 to box 35.
                EXPECT_TRUE(f.ticked(33));
                EXPECT_EQ(f.text(33) + "|" + f.text(35), "2|1.5");
                EXPECT_EQ(f.reserveKind, 1);
            } },
        { "33", "0;0;0",
            [](const BaseParamFields& f) {
                // A count of zero means the rule is off: the tick is cleared and the box is blank
                // rather than showing "0".
                EXPECT_FALSE(f.ticked(33));
                EXPECT_EQ(f.text(33), "");
            } },
        { "34", "3;0;7",
            [](const BaseParamFields& f) {
                EXPECT_TRUE(f.ticked(34));
                EXPECT_EQ(f.entrustKind, 0);
            } },
        { "23", "0", [](const BaseParamFields& f) { EXPECT_FALSE(f.ticked(23)); } },
        { "23", "5",
            [](const BaseParamFields& f) {
                // One stored number carries both the tick and the box: "0" is unticked, and any
                // other number here is ticked and shown.
                EXPECT_TRUE(f.ticked(23));
                EXPECT_EQ(f.text(23), "5");
            } },
        { "35", "30",
            [](const BaseParamFields& f) {
                EXPECT_TRUE(f.ticked(35));
                EXPECT_EQ(f.text(37), "30");
            } },
        { "09", "2", [](const BaseParamFields& f) { EXPECT_EQ(f.rounding, 1); } },
        { "09", "7", [](const BaseParamFields& f) { EXPECT_EQ(f.rounding, 0); } },
        { "13", "02", [](const BaseParamFields& f) { EXPECT_EQ(f.scheme, 1); } },
        { "03", "0", [](const BaseParamFields& f) { EXPECT_FALSE(f.ticked(3)); } },
        { "03", "1", [](const BaseParamFields& f) { EXPECT_TRUE(f.ticked(3)); } },
        { "10", "0.1", [](const BaseParamFields& f) { EXPECT_EQ(f.text(10), "0.1"); } },
        // values the fields cannot take as they are: shown as text, or kept as stored
        { "23", "abc",
            [](const BaseParamFields& f) {
                // Text that is not a number is not taken for "0", so the tick stays on and the
                // text remains visible for the operator to correct.
                EXPECT_TRUE(f.ticked(23));
                EXPECT_EQ(f.text(23), "abc");
            } },
        { "33", "2;7;1.5",
            [](const BaseParamFields& f) {
                // Kind 7 has no choice in the window. The code goes into keptAsStored so that a
                // save can write the original value back instead of one rebuilt from the fields.
                EXPECT_TRUE(f.ticked(33));
                EXPECT_EQ(f.keptAsStored, QSet<QString> { "33" });
            } },
        { "13", "09",
            [](const BaseParamFields& f) {
                // A scheme missing from the list gives -1, no selection, and is marked as kept so
                // that the stored "09" is not lost.
                EXPECT_EQ(f.scheme, -1);
                EXPECT_EQ(f.keptAsStored, QSet<QString> { "13" });
            } },
    };
    for (const auto& c : cases) {
        // The checks run inside lambdas shared by this loop, so the trace is what tells which code
        // and value failed.
        SCOPED_TRACE(std::string(c.code) + " = " + c.value);
        c.check(ShowBaseParams(stored({ { c.code, c.value } }), kSchemes));
    }
}

// Loads a full set, stores it again without a change and compares row by row. This covers showing
// and storing together, so a field that one side reads and the other forgets to write turns up as
// a difference.
TEST(BaseParamSet, AStoredSetComesBackNormalised)
{
    const QMap<QString, QString> values
        = stored({ { "01", "图书馆" }, { "02", "" }, { "03", "1" }, { "04", "0" }, { "05", "100" }, { "06", "50" },
            { "07", "1" }, { "08", "-3" }, { "09", "2" }, { "10", "0.10" }, { "11", "1" }, { "12", "0" },
            { "13", "02" }, { "14", "CAL,001" }, { "15", "1" }, { "18", "905d" }, { "19", "090a" }, { "20", "/" },
            { "21", "0" }, { "22", "A;B" }, { "23", "07" }, { "33", "2;1;1.50" }, { "34", "3;0;5" }, { "35", "30" } });
    // Two values change form on the way through: "07" is written as 7, and the amount 1.50 as 1.5.
    // The "0.10" of code 10 comes back with its last zero.
    QMap<QString, QString> expected = values;
    expected["23"] = "7";
    expected["33"] = "2;1;1.5";
    const QList<BaseParamRow> rows = StoredBaseParams(ShowBaseParams(values, kSchemes), kSchemes, values);
    // The size is asserted, not just expected, because first() and last() below need a list that
    // is not empty. The 24 codes are 01 to 15, 18 to 23 and 33 to 35.
    ASSERT_EQ(rows.size(), 24);
    for (const BaseParamRow& row : rows) {
        EXPECT_EQ(row.value, expected.value(row.code)) << row.code.toStdString();
        EXPECT_EQ(row.description, BaseParamDescription(row.code));
    }
    EXPECT_EQ(rows.first().description, QStringLiteral("图书馆名称"));
    EXPECT_EQ(rows.last().code, QStringLiteral("35"));
}

TEST(BaseParamSet, EmptyFieldsAreStoredInTheirEmptyForm)
{
    // An empty map stands for a database with none of the parameters stored.
    const BaseParamFields empty = ShowBaseParams({}, kSchemes);
    const QList<BaseParamRow> rows = StoredBaseParams(empty, kSchemes, {});
    QStringList values;
    for (const BaseParamRow& row : rows)
        values << row.code + "=" + row.value;
    // Joining the rows into one string checks their order as well as their values. Pairs keep
    // their separator even when both halves are blank ("14=," and "22=;"), unticked parameters are
    // written as 0, and the three-part ones as "0;0;0", so a later load can split them again.
    EXPECT_EQ(values.join(' '),
        "01= 02= 03=0 04=0 05= 06= 07=0 08= 09=0 10= 11=0 12=0 13= 14=, 15=0 18= 19= 20= 21=0 22=; 23=0 "
        "33=0;0;0 34=0;0;0 35=0");
}

TEST(BaseParamSet, FieldsAreStoredAsTheirParameterSays)
{
    BaseParamFields f;
    // With countPer 0 the number is written negated, 5 as "-5". A blank box counts as zero on this
    // side and gives "0", not a lone minus sign.
    f.countPer = 0;
    f.texts[8] = "5";
    EXPECT_EQ(storedValue(f, "08"), "-5");
    f.texts[8] = "";
    EXPECT_EQ(storedValue(f, "08"), "0");
    f.countPer = 1;
    f.texts[8] = "5";
    EXPECT_EQ(storedValue(f, "08"), "5");

    f.ticks[33] = true;
    f.texts[33] = "2";
    f.texts[35] = "2.7";
    // Kind 0 counts days, so RoundSuspensionDays cuts 2.7 to 2 in the fields themselves. Kind 1 is
    // a sum of money and keeps its places, as 1.25 does further down. The rounding has to run
    // before the value is read, since it changes the fields in place.
    f.reserveKind = 0;
    RoundSuspensionDays(f);
    EXPECT_EQ(f.text(35), "2");
    EXPECT_EQ(storedValue(f, "33"), "2;0;2");
    f.reserveKind = 1;
    f.texts[35] = "1.25";
    RoundSuspensionDays(f);
    EXPECT_EQ(storedValue(f, "33"), "2;1;1.25");

    // a parameter kept as stored goes back unchanged until the operator changes it
    f.keptAsStored = { "33" };
    // Boxes 33 and 35 still hold 2 and 1.25 here, yet the loaded "2;7;1.5" is written: the mark in
    // keptAsStored wins over the fields.
    EXPECT_EQ(storedValue(f, "33", stored({ { "33", "2;7;1.5" } })), "2;7;1.5");
    // Code 13 is not in keptAsStored at this point; a scheme of -1 is enough by itself to bring
    // back the loaded "09".
    f.scheme = -1;
    EXPECT_EQ(storedValue(f, "13", stored({ { "13", "09" } })), "09");
    // Box 10 has no text in these fields, and the loaded value is written in place of a blank.
    EXPECT_EQ(storedValue(f, "10", stored({ { "10", "0.1" } })), "0.1");
}

TEST(BaseParamSet, ChecksRefuseInTheirOrder)
{
    // The first list is keyed by box number and the second by parameter code. A rule can therefore
    // pair different numbers, such as box 37 with tick 35.
    const auto fields = [](std::initializer_list<std::pair<int, const char*>> texts, std::initializer_list<int> ticks) {
        BaseParamFields f;
        for (const auto& [box, text] : texts)
            f.texts[box] = QString::fromLatin1(text);
        for (int code : ticks)
            f.ticks[code] = true;
        return f;
    };
    // An empty refusal means that the fields pass. Several cases break two rules at once to fix
    // which message comes first: with 50001 in box 5 and a blank box 23 under its tick, the
    // lending delay is reported. The limit of 50000 itself is allowed.
    const struct
    {
        BaseParamFields fields;
        std::optional<QString> refusal;
    } cases[] = {
        { fields({ { 5, "50000" } }, {}), std::nullopt },
        { fields({ { 5, "50001" } }, {}), QStringLiteral("借阅延时时间过大，请将其改为50000以内！") },
        { fields({ { 5, "50001" }, { 23, "" } }, { 23 }), QStringLiteral("借阅延时时间过大，请将其改为50000以内！") },
        { fields({ { 23, "" } }, { 23 }), QStringLiteral("图书最小使用天数不能为零。") },
        { fields({ { 33, "" }, { 35, "" } }, { 33 }), QStringLiteral("预约到书过期置违章次数不能为零。") },
        { fields({ { 33, "2" }, { 35, "0" } }, { 33 }),
            QStringLiteral("预约到书过期置违章停借天数或者罚款金额不能为零。") },
        { fields({ { 34, "0" } }, { 34 }), QStringLiteral("委托到书过期置违章次数不能为零。") },
        { fields({ { 34, "1" }, { 36, "abc" } }, { 34 }),
            QStringLiteral("委托到书过期置违章停借天数或者罚款金额不能为零。") },
        { fields({ { 37, "0" } }, { 35 }), QStringLiteral("新书借阅期限动态调整天数不能为零。") },
        { fields({ { 23, "3" }, { 33, "1" }, { 35, "2" }, { 34, "1" }, { 36, "1" }, { 37, "9" } }, { 23, 33, 34, 35 }),
            std::nullopt },
        // A number with a point and no places is refused first, as in every number box and cell.
        { fields({ { 5, "50001" }, { 36, "12." } }, {}), QStringLiteral("“12.”不是完整的数字。") },
        { fields({ { 10, "1." } }, {}), QStringLiteral("“1.”不是完整的数字。") },
        { fields({ { 10, "0.5" }, { 35, "12.5" }, { 36, "12" } }, {}), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.value_or("passes").toStdString());
        EXPECT_EQ(CheckBaseParams(c.fields), c.refusal);
    }
    // The check alone would see 0.5, which is not zero. Rounding first turns it into 0 days, and
    // the check then refuses it, so the two calls have to come in this order.
    BaseParamFields halfDay = fields({ { 33, "1" }, { 35, "0.5" } }, { 33 });
    RoundSuspensionDays(halfDay);
    EXPECT_EQ(CheckBaseParams(halfDay), QStringLiteral("预约到书过期置违章停借天数或者罚款金额不能为零。"));
}

TEST(BaseParamSet, NumbersAreWrittenPlainly)
{
    EXPECT_EQ(NumberText(3), "3");
    EXPECT_EQ(NumberText(1.5), "1.5");
    EXPECT_EQ(NumberText(-3), "-3");
    // Negative zero would otherwise be able to print as "-0" and be stored that way.
    EXPECT_EQ(NumberText(-0.0), "0");
    // Leading digits are read and the rest is ignored, so "12abc" gives 12, while a blank box
    // counts as 0.
    EXPECT_EQ(BoxNumber("12abc"), 12);
    EXPECT_EQ(BoxNumber(""), 0);
    // The fraction is cut off, not rounded: 2.7 gives 2, not 3.
    EXPECT_EQ(WholeNumberText("2.7"), "2");
}

namespace {

// Opens the real window on a test database and works it through key presses and clicks. Test
// bodies that have to run on more than one database are member functions here, and the derived
// fixture changes nothing but the backend.
class BaseParamWindowTest : public ModuleWindowTest
{
protected:
    explicit BaseParamWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }
    void SetUp() override
    {
        // The base set-up runs first, and the windows are registered before a test asks for one by
        // its name.
        ModuleWindowTest::SetUp();
        RegisterBaseCodeWindows();
    }
    // Keeps the window in the fixture, where type() and tick() look for it, so this comes before
    // either of them. Stored values a test depends on have to be set before this call, because the
    // window loads them as it opens.
    frmBaseParam& open()
    {
        window = openModule<frmBaseParam>(QStringLiteral("BaseParam"));
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // Reads the database and not the window, so it shows what was really saved. A missing row and
    // an empty value both come back as an empty string.
    QString value(const QString& code)
    {
        return column(QStringLiteral("SELECT sys_para_value FROM sys_comm_para WHERE sys_para_code = '%1'").arg(code))
            .value(0);
    }
    // This is an UPDATE, so it changes a row that exists and adds none. Both arguments are filled
    // in by one arg() call, which keeps a percent sign and digit inside the value from being taken
    // for the second placeholder.
    void setValue(const QString& code, const QString& value)
    {
        execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = %1 WHERE sys_para_code = '%2'")
                    .arg(QuoteSqlText(value), code));
    }
    // Real key presses are sent so that the mask, the length limit and the change tracking take
    // part, which setting the text directly could bypass. Selecting all first makes the first key
    // replace the old text; an empty text sends no key and leaves the box as it was.
    void type(int box, const QString& text)
    {
        LibText* field = window->txtBaseParam[box];
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // The click lands near the left edge, on the box itself. A check box reacts on its indicator
    // and text, so the middle of a wide one may hit nothing. Each call toggles the state, so a
    // second call undoes the first.
    void tick(int code) { QTest::mouseClick(window->chkBaseParam[code], Qt::LeftButton, {}, QPoint(5, 5)); }
    // Both buttons have to be enabled, so a false result may also mean that just one of them is.
    bool unsaved() { return enabled(QStringLiteral("Save")) && enabled(QStringLiteral("Cancel")); }

    // Values as long as the column or longer, typed into a box of its own and into a pair.
    void typedValuesStopAtTheColumn()
    {
        ScriptedMessages messages;
        open();
        // Twenty characters more than the column holds are typed, and the box itself has to stop
        // them.
        type(1, QString(kParamValueLength + 20, QLatin1Char('a')));
        EXPECT_EQ(window->txtBaseParam[1]->text().size(), kParamValueLength);
        // The two boxes of a pair share one column along with their separator, so each has a
        // shorter limit of its own. The stored value has to begin with exactly kParamPairBoxLength
        // letters and then the comma, which shows that the first half was cut at that limit and
        // that the separator survived.
        type(24, QString(300, QLatin1Char('b')));
        type(25, QString(300, QLatin1Char('c')));
        click(QStringLiteral("Save"));
        EXPECT_TRUE(messages.arguments().isEmpty()) << "the database took every value";
        EXPECT_EQ(value("01"), QString(kParamValueLength, QLatin1Char('a')));
        EXPECT_LE(value("14").size(), kParamValueLength);
        EXPECT_TRUE(value("14").startsWith(QString(kParamPairBoxLength, QLatin1Char('b')) + QLatin1Char(',')));
        EXPECT_FALSE(unsaved());
    }

    // Escape in an open drop-down list closes the list and nothing else: the window's edits stay, no
    // question comes; Escape with no list open is still the window's Cancel.
    void escapeInAnOpenListLeavesTheEdits()
    {
        ScriptedMessages messages;
        open();
        // Focus and pop-up lists depend on an active window, so the test waits for it before
        // sending any keys.
        mainWindow().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow()));
        type(2, QStringLiteral("http://lib"));
        tick(33); // the kinds' lists are open to a choice while their box is ticked
        tick(34);
        ASSERT_TRUE(unsaved());
        int lists = 0;
        for (QComboBox* list : { window->cmbBaseParam, window->cmbSort, window->cmbPregType, window->cmbReleType }) {
            SCOPED_TRACE(list->objectName().toStdString());
            // A list that is closed or hidden cannot be opened by a key and is skipped. The count
            // after the loop keeps the test from passing when every list was skipped.
            if (!list->isEnabled() || !list->isVisible())
                continue;
            const int chosen = list->currentIndex();
            list->setFocus();
            QTest::keyClick(list, Qt::Key_F4);
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << "F4 opens the list";
            // An open list takes the keyboard in its own pop-up window, so Escape is sent to the
            // widget with the focus there. Sent to the combo box, it would test the other case,
            // the one at the end.
            QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Escape closes the list";
            EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u' ').toStdString();
            EXPECT_EQ(window->txtBaseParam[2]->text(), QStringLiteral("http://lib"));
            EXPECT_EQ(list->currentIndex(), chosen);
            EXPECT_TRUE(unsaved());
            ++lists;
        }
        EXPECT_GE(lists, 1);
        // The answer is queued before the key is pressed, because the question is raised while the
        // key is being handled.
        messages.answer(PromptAnswer::Cancel);
        QTest::keyClick(window->cmbBaseParam, Qt::Key_Escape);
        EXPECT_EQ(messages.arguments(), QStringList { "WCM001" }) << "with no list open Escape is the Cancel";
        EXPECT_EQ(window->txtBaseParam[2]->text(), QStringLiteral("http://lib"));
    }

    // Null until open() has run.
    frmBaseParam* window = nullptr;
};

class BaseParamOnPostgresTest : public BaseParamWindowTest
{
protected:
    BaseParamOnPostgresTest()
        : BaseParamWindowTest(TestBackend::Postgres)
    {
    }
};

} // namespace

TEST_F(BaseParamWindowTest, TypedValuesStopAtTheColumn)
{
    typedValuesStopAtTheColumn();
}

// SQLite does not enforce a declared text length and PostgreSQL does, so the run on PostgreSQL is
// where an overlong value would be refused by the database itself.
TEST_F(BaseParamOnPostgresTest, TypedValuesStopAtTheColumn)
{
    typedValuesStopAtTheColumn();
}

TEST_F(BaseParamWindowTest, EscapeInAnOpenListLeavesTheEditsAndAsksNothing)
{
    escapeInAnOpenListLeavesTheEdits();
}

TEST_F(BaseParamOnPostgresTest, EscapeInAnOpenListLeavesTheEditsAndAsksNothing)
{
    escapeInAnOpenListLeavesTheEdits();
}

// Another program may have stored a longer value where the column lets it: it shows whole, and a save
// that does not change it leaves it as stored; changed, it is refused until it fits the column.
TEST_F(BaseParamWindowTest, AStoredValueLongerThanTheColumnIsShownAndKeptUntilChanged)
{
    const QString longName(kParamValueLength + 100, QChar(0x9986));
    setValue("02", longName);
    ScriptedMessages messages;
    open();
    EXPECT_EQ(window->txtBaseParam[2]->text(), longName);
    // Another box is edited to give the save something to write. It also shows that the length
    // check leaves an unchanged value alone.
    type(1, QStringLiteral("Central"));
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u'\n').toStdString();
    EXPECT_EQ(value("01"), QStringLiteral("Central"));
    EXPECT_EQ(value("02"), longName) << "kept as stored";
    EXPECT_FALSE(unsaved());

    window->txtBaseParam[2]->setFocus();
    // The cursor goes to the end without a selection, so Backspace removes one character. The text
    // is still 99 over the limit, but it now counts as changed and is refused.
    window->txtBaseParam[2]->end(false);
    QTest::keyClick(window->txtBaseParam[2], Qt::Key_Backspace);
    click(QStringLiteral("Save"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.arguments()[0].contains(BaseParamDescription("02"))) << messages.arguments()[0].toStdString();
    EXPECT_TRUE(messages.arguments()[0].contains(QStringLiteral("500")));
    EXPECT_EQ(value("02"), longName) << "nothing is written";
    EXPECT_TRUE(unsaved());
    type(2, QStringLiteral("www"));
    click(QStringLiteral("Save"));
    // The count is still 1 from the earlier refusal, so this save raised no new message.
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(value("02"), QStringLiteral("www"));
}

// A value the mask would shape differently is shown and written back as stored.
TEST_F(BaseParamWindowTest, AnUntouchedAmountIsShownAndWrittenBackAsStored)
{
    setValue("33", "2;1;1000");
    setValue("34", "3;0;12");
    ScriptedMessages messages;
    open();
    // The mask would put a decimal point into these digits, as the typed 12345 at the end shows by
    // turning into 123.45. Loading must not do that, or 1000 would be saved as a different sum.
    EXPECT_EQ(window->txtBaseParam[35]->text(), QStringLiteral("1000"));
    EXPECT_EQ(window->txtBaseParam[36]->text(), QStringLiteral("12"));
    type(1, QStringLiteral("Central"));
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(value("33"), QStringLiteral("2;1;1000"));
    EXPECT_EQ(value("34"), QStringLiteral("3;0;12"));
    // What the operator types is shaped by the mask.
    type(35, QStringLiteral("12345"));
    EXPECT_EQ(window->txtBaseParam[35]->text(), QStringLiteral("123.45"));
}

// The window's controls share its width and height: everything in view at the usual size and at a
// small one, and the text boxes growing with a large one.
TEST_F(BaseParamWindowTest, TheControlsFollowTheWindowsSize)
{
    ScriptedMessages messages;
    open();
    const auto allInView = [&] {
        // A resize reaches the layout through events, so they have to be handled before positions
        // are read.
        QCoreApplication::processEvents();
        // What the operator sees: the part of the window inside the main window's work area.
        QWidget* workArea = mainWindow().mdiClient->viewport();
        // The work area is brought into the window's coordinates by way of the screen and then cut
        // to the window's own rectangle. A control scrolled out of sight counts as outside even if
        // it lies within the window.
        const QRect area = QRect(window->mapFromGlobal(workArea->mapToGlobal(QPoint(0, 0))), workArea->size())
                               .intersected(window->rect());
        QStringList outside;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->isWindow() || !qobject_cast<QWidget*>(control->parent()))
                continue;
            // Frames and other containers are passed over; captions, text boxes, check boxes,
            // lists and option buttons are measured.
            if (!qobject_cast<QLabel*>(control) && !qobject_cast<LibText*>(control)
                && !qobject_cast<QCheckBox*>(control) && !qobject_cast<QComboBox*>(control)
                && !qobject_cast<QRadioButton*>(control))
                continue;
            const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
            // Inside the window and inside its frame, not under a neighbour.
            if (!area.contains(at))
                outside << control->objectName() + QLatin1Char(' ') + control->property("text").toString();
        }
        return outside;
    };
    const auto showsHelp = [&] {
        QWidget* workArea = mainWindow().mdiClient->viewport();
        const QRect help(window->picHelp->mapTo(workArea, QPoint(0, 0)), window->picHelp->size());
        return window->picHelp->isVisible() && workArea->rect().contains(help) && help.height() >= 40;
    };
    EXPECT_TRUE(allInView().isEmpty()) << allInView().join(u',').toStdString();
    EXPECT_TRUE(showsHelp()) << "the help panel is in view at the usual size";
    // Taken before any resize, as the base for the growth measured at the large size.
    const int usual = window->txtBaseParam[1]->width();

    // The main window sized so the work area, and with it the window, is 800 by 560.
    QWidget* workArea = mainWindow().mdiClient->viewport();
    // The main window has edges and bars around the work area, so the difference is added to its
    // present size. With a main window of 1000 by 700 and a work area of 990 by 600, it becomes
    // 810 by 660.
    mainWindow().resize(mainWindow().size() + QSize(800, 560) - workArea->size());
    QCoreApplication::processEvents();
    ASSERT_EQ(workArea->size(), QSize(800, 560));
    EXPECT_TRUE(allInView().isEmpty()) << allInView().join(u',').toStdString();
    EXPECT_TRUE(showsHelp());

    mainWindow().resize(1800, 1100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(allInView().isEmpty()) << allInView().join(u',').toStdString();
    EXPECT_GT(window->txtBaseParam[1]->width(), usual + 200) << "the boxes grow with the window";
    EXPECT_GT(window->picHelp->height(), 100);
    // Units and captions keep apart: no two controls of a frame overlap.
    for (QGroupBox* frame : window->fraBaseParam) {
        // Holds the rectangles already seen in this frame, so each pair is compared once.
        // Rectangles that merely touch do not intersect.
        QList<QRect> taken;
        for (QWidget* control : frame->findChildren<QWidget*>()) {
            if (!control->isVisible()
                || !(qobject_cast<QLabel*>(control) || qobject_cast<LibText*>(control)
                    || qobject_cast<QCheckBox*>(control) || qobject_cast<QComboBox*>(control)))
                continue;
            const QRect at(control->mapTo(frame, QPoint(0, 0)), control->size());
            for (const QRect& other : taken)
                EXPECT_FALSE(at.intersects(other)) << control->objectName().toStdString() << " overlaps";
            taken << at;
        }
    }
}

// At the size the window has in a main window maximised on a 1024 x 768 screen, and at 800 x 560,
// every caption, unit, box and list shows whole, inside its frame and the work area, beside its
// neighbours, and nothing scrolls: in the font a librarian's desktop takes under the Chinese locale for
// every character (the CJK one, whose lines are taller than the Latin font's), whatever this run's locale.
TEST_F(BaseParamWindowTest, NothingIsCutAtTheDefaultSizeOrAt800By560)
{
    const QFont usual = QApplication::font();
    QFont cjk = usual;
    cjk.setFamilies({ QStringLiteral("Noto Sans CJK SC") });
    // Qt silently puts another font in place of a missing one, so the family really found is
    // checked. Without the CJK font the measurements would say nothing about it, and the test is
    // skipped.
    if (!QFontInfo(cjk).family().startsWith(QLatin1String("Noto Sans CJK")))
        GTEST_SKIP() << "no CJK font here (fonts-noto-cjk)";
    // Set before open(), so the window lays itself out with this font from the start.
    mainWindow().setFont(cjk); // what its windows inherit
    ScriptedMessages messages;
    open();
    ASSERT_TRUE(window->fontInfo().family().startsWith(QLatin1String("Noto Sans CJK")))
        << window->fontInfo().family().toStdString();
    QWidget* workArea = mainWindow().mdiClient->viewport();
    const auto cutControls = [&] {
        QCoreApplication::processEvents();
        QStringList cut;
        const QRect area = QRect(window->mapFromGlobal(workArea->mapToGlobal(QPoint(0, 0))), workArea->size())
                               .intersected(window->rect());
        for (QGroupBox* frame : window->fraBaseParam) {
            const QRect inside = frame->contentsRect();
            QList<QRect> taken;
            for (QWidget* control : frame->findChildren<QWidget*>()) {
                if (!control->isVisible())
                    continue;
                auto* caption = qobject_cast<QLabel*>(control);
                auto* box = qobject_cast<LibText*>(control);
                auto* list = qobject_cast<QComboBox*>(control);
                auto* button = qobject_cast<QAbstractButton*>(control);
                if (!caption && !box && !list && !button)
                    continue;
                const QString name = control->objectName() + QLatin1Char(' ') + control->property("text").toString();
                const QRect inFrame(control->mapTo(frame, QPoint(0, 0)), control->size());
                const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
                if (!inside.contains(inFrame) || !area.contains(inWindow))
                    cut << name + QStringLiteral(" (outside)");
                // Each shows whole on one line: what its text or mask needs.
                int needs = 0;
                // The width needed depends on the control: the text for a caption, Qt's minimum
                // hint for buttons and lists, one digit per mask character for a masked box, and
                // eight digits for any other box. A mask of six characters thus asks for the width
                // of six zeros.
                if (caption)
                    needs = caption->fontMetrics().horizontalAdvance(caption->text());
                else if (button || list)
                    needs = control->minimumSizeHint().width();
                else if (!box->textMask().isEmpty())
                    needs = box->fontMetrics().horizontalAdvance(QString(box->textMask().size(), QLatin1Char('0')));
                else
                    needs = box->fontMetrics().horizontalAdvance(QString(8, QLatin1Char('0')));
                if (control->width() < needs || control->height() < control->fontMetrics().height())
                    cut << name + QStringLiteral(" (%1 of %2 px)").arg(control->width()).arg(needs);
                for (const QRect& other : std::as_const(taken))
                    if (inFrame.intersects(other))
                        cut << name + QStringLiteral(" (overlaps)");
                taken << inFrame;
            }
        }
        // A visible scroll bar, or a window that reaches past the work area, counts as a failure
        // even when each control fits its frame.
        if (mainWindow().mdiClient->horizontalScrollBar()->isVisible()
            || mainWindow().mdiClient->verticalScrollBar()->isVisible()
            || !area.contains(QRect(QPoint(), window->size())))
            cut << QStringLiteral("the work area scrolls");
        return cut;
    };
    for (const QSize size : { QSize(765, 590), QSize(800, 560) }) {
        mainWindow().resize(mainWindow().size() + size - workArea->size());
        QCoreApplication::processEvents();
        ASSERT_EQ(workArea->size(), size);
        EXPECT_TRUE(cutControls().isEmpty())
            << size.width() << "x" << size.height() << ": " << cutControls().join(u',').toStdString();
    }
}

TEST_F(BaseParamWindowTest, LoadsTheSetAndSavesItAsAWhole)
{
    setValue("14", "CAL,001");
    setValue("33", "2;1;1.5");
    // Code 40 is not part of the window's set, and the save has to leave its row alone.
    execute("INSERT INTO sys_comm_para VALUES ('40', 'other', 'x')");
    execute("UPDATE sys_comm_para SET sys_para_descr = 'old' WHERE sys_para_code = '06'");
    ScriptedMessages messages;
    open();
    EXPECT_FALSE(unsaved());
    EXPECT_EQ(window->txtBaseParam[1]->text(), QStringLiteral("图书馆"));
    EXPECT_EQ(window->txtBaseParam[24]->text(), QStringLiteral("CAL"));
    EXPECT_EQ(window->txtBaseParam[25]->text(), QStringLiteral("001"));
    EXPECT_TRUE(window->chkBaseParam[33]->isChecked());
    EXPECT_EQ(window->cmbPregType->currentText(), QStringLiteral("罚款"));
    // The unit beside the amount follows the kind: a fine is counted in yuan.
    EXPECT_EQ(window->lblTitle[1]->text(), QStringLiteral("元"));
    EXPECT_FALSE(window->txtBaseParam[23]->isEnabled());
    EXPECT_EQ(window->optBook[1]->isChecked(), true);
    EXPECT_EQ(window->cmbSort->currentText(), QStringLiteral("中国图书馆分类法"));

    type(1, QStringLiteral("Central"));
    EXPECT_TRUE(unsaved());
    // The parameter is stored as on, so one click turns it off and the save writes "0".
    tick(3);
    click(QStringLiteral("Save"));
    EXPECT_FALSE(unsaved());
    EXPECT_EQ(value("01"), QStringLiteral("Central"));
    EXPECT_EQ(value("03"), QStringLiteral("0"));
    EXPECT_EQ(value("33"), QStringLiteral("2;1;1.5"));
    // A parameter the save did not change keeps its row as stored, description included.
    EXPECT_EQ(column("SELECT sys_para_descr FROM sys_comm_para WHERE sys_para_code = '06'"), QStringList { "old" });
    EXPECT_EQ(
        column("SELECT sys_para_descr FROM sys_comm_para WHERE sys_para_code = '01'"), QStringList { "图书馆名称" });
    EXPECT_EQ(value("40"), QStringLiteral("x"));
    EXPECT_EQ(value("26"), QString()); // the card parameters are not touched
    EXPECT_EQ(column("SELECT COUNT(*) FROM sys_comm_para WHERE sys_para_code IN ('25','26','27','28','29')"),
        QStringList { "5" });
    // 24 parameters of this window, 5 card parameters and the one row added above.
    EXPECT_EQ(column("SELECT COUNT(*) FROM sys_comm_para").value(0).toInt(), 24 + 5 + 1);
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(BaseParamWindowTest, ARefusedCheckWritesNothingAndKeepsTheEdits)
{
    ScriptedMessages messages;
    open();
    tick(33);
    EXPECT_TRUE(window->txtBaseParam[33]->isEnabled());
    EXPECT_TRUE(window->cmbPregType->isEnabled());
    type(33, QStringLiteral("2"));
    // The kind still stands at days, so the save cuts 0.5 to 0 and then refuses it. The box shows
    // the cut value afterwards, while the database keeps "0;0;0".
    type(35, QStringLiteral("0.5"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.arguments(), QStringList { "预约到书过期置违章停借天数或者罚款金额不能为零。" });
    EXPECT_EQ(messages.last().icon, PromptIcon::Error);
    EXPECT_EQ(window->txtBaseParam[35]->text(), QStringLiteral("0"));
    EXPECT_EQ(value("33"), QStringLiteral("0;0;0"));
    EXPECT_TRUE(unsaved());

    tick(33); // off again: its fields are blanked and closed
    EXPECT_FALSE(window->txtBaseParam[33]->isEnabled());
    EXPECT_EQ(window->txtBaseParam[33]->text(), QString());
    // Ticking again does not bring back the earlier 2. The count is blank, and its message comes
    // before the one about the amount.
    tick(33);
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.texts().last(), QStringLiteral("预约到书过期置违章次数不能为零。"));
}

TEST_F(BaseParamWindowTest, ALendingDelayAbove50000IsWarnedAboutAndRefused)
{
    setValue("05", "50001");
    // Created before the window opens, because this warning is raised during loading.
    ScriptedMessages messages;
    open();
    EXPECT_EQ(messages.arguments(), QStringList { "借阅延时时间过大，请将其改为50000以内！" });
    EXPECT_EQ(window->txtBaseParam[5]->text(), QStringLiteral("50001"));
    type(5, QStringLiteral("50000"));
    click(QStringLiteral("Save"));
    // 50000 is the highest value allowed, so the save passes and the warning from opening remains
    // the single message.
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(value("05"), QStringLiteral("50000"));
}

TEST_F(BaseParamWindowTest, AFailingWriteLeavesEveryRowAsItWas)
{
    // The trigger makes the write of 03 fail inside the database. An empty string from the set-up
    // call means that the trigger was created.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral(
                  "CREATE TRIGGER refuse_03 BEFORE UPDATE ON sys_comm_para WHEN NEW.sys_para_code = '03' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
        QString());
    ScriptedMessages messages;
    open();
    // Two parameters are changed, and 03 is the one refused. If rows were saved one by one, the
    // new 01 could stay behind; the old name in the database shows that the save is undone as a
    // whole.
    type(1, QStringLiteral("Central"));
    tick(3);
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.argumentCodes(), QStringList { "ECM012" });
    EXPECT_EQ(value("01"), QStringLiteral("图书馆"));
    EXPECT_EQ(column("SELECT COUNT(*) FROM sys_comm_para").value(0).toInt(), 29);
    EXPECT_TRUE(unsaved());
    EXPECT_EQ(window->txtBaseParam[1]->text(), QStringLiteral("Central"));
}

TEST_F(BaseParamWindowTest, CancelAndCloseAskBeforeEditsAreDropped)
{
    ScriptedMessages messages;
    open();
    type(2, QStringLiteral("http://lib"));
    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(window->txtBaseParam[2]->text(), QStringLiteral("http://lib"));
    EXPECT_TRUE(unsaved());

    messages.answer(PromptAnswer::Cancel);
    // Opening another module has to leave this window first. Refusing the question stops the
    // opening, and the edits stay.
    EXPECT_FALSE(mainWindow().OpenModule(QStringLiteral("BaseCode")));
    EXPECT_FALSE(mainWindow().bolUnload);

    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Cancel"));
    // Going back restores the stored value, which is empty for this parameter, and not the text
    // typed before.
    EXPECT_EQ(window->txtBaseParam[2]->text(), QString());
    EXPECT_FALSE(unsaved());
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM001", "WCM003", "WCM001" }));
}

TEST_F(BaseParamWindowTest, ValuesItCannotShowAreKeptAndCanBeCorrected)
{
    setValue("33", "2;7;1.5");
    setValue("23", "abc");
    ScriptedMessages messages;
    open();
    EXPECT_TRUE(window->chkBaseParam[33]->isChecked());
    EXPECT_EQ(window->txtBaseParam[23]->text(), QStringLiteral("abc"));
    type(1, QStringLiteral("Central"));
    click(QStringLiteral("Save"));
    // The checks cover the whole set and not just the edited box: "abc" counts as zero under a
    // ticked box, so it blocks a save that changed nothing but the name.
    EXPECT_EQ(messages.arguments(), QStringList { "图书最小使用天数不能为零。" });
    type(23, QStringLiteral("3"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(value("23"), QStringLiteral("3"));
    // Correcting 23 does not touch 33, whose unknown kind 7 is still written back as loaded.
    EXPECT_EQ(value("33"), QStringLiteral("2;7;1.5"));

    type(35, QStringLiteral("4")); // changed by the operator: stored from the fields
    click(QStringLiteral("Save"));
    // One edit in any of its fields ends the keeping. The value is rebuilt as count 2, the kind
    // the window shows, 0, and the new amount 4, so the 7 is gone.
    EXPECT_EQ(value("33"), QStringLiteral("2;0;4"));
}
