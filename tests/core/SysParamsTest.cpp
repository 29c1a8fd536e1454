/*
 * Covers the lookup of system parameters and of session and server facts, and the check of an
 * operator's rights. The code under test reads program-wide globals, so the tests put rows in
 * gSysParas and gRights, or text in gOperator and its neighbours, and then call GetSysPara,
 * GetSysInfo or CheckRight. Those globals outlast a test, which is why each one sets what it
 * depends on before it calls. The questions about the date go to a real database, on both backends
 * in the parameterized suite, while message boxes are recorded by ScriptedMessages and counted.
 */
#include "core/SysParams.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "support/ProgramClockAt.h"
#include "support/ResultShapes.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Replaces the whole parameter table, so a case never sees the rows of the one before it.
void setParameters(const QVector<QVariantList>& rows)
{
    gSysParas = MakeResultShape({ QStringLiteral("sys_para_code"), QStringLiteral("sys_para_value") }, rows);
}

// Sets the operator and the rights together, because CheckRight depends on both; an empty list
// leaves a result with its column and no rows.
void setOperator(const QString& op, const QStringList& rights)
{
    gOperator = op;
    QVector<QVariantList> rows;
    for (const QString& r : rights)
        rows.push_back({ r });
    gRights = MakeResultShape({ QStringLiteral("modu_code") }, rows);
}

} // namespace

// The code decides the type of the answer, not the stored text alone: "1" under 3 is a bool,
// "1500ms" under 5 is the number 1500, and "Y" under 3 stays text while under 11 it is false. Rows
// without stored text pin down the default for each kind.
TEST(SysParams, GetSysParaConvertsByCode)
{
    struct Case
    {
        int code;
        // QString() is null, which a stored empty text would not be, so the loop can tell a
        // missing row from a blank value.
        QString stored; // a null text: no row for the code
        QVariant expected;
    } cases[] = {
        { 1, QStringLiteral("某大学图书馆"), QStringLiteral("某大学图书馆") },
        { 3, QStringLiteral("1"), true },
        { 4, QStringLiteral("0"), false },
        { 3, QStringLiteral("Y"), QStringLiteral("Y") },
        { 5, QStringLiteral("1500ms"), 1500.0 },
        { 6, QString(), 0.0 },
        { 8, QStringLiteral("-3"), -3.0 },
        { 11, QStringLiteral("Y"), false },
        { 11, QStringLiteral("1"), true },
        { 11, QString(), false },
        { 14, QStringLiteral("A,B,C"), QStringLiteral("A") },
        { 14, QStringLiteral("ABC"), QStringLiteral("ABC") },
        { 142, QStringLiteral("A,B,C"), QStringLiteral("B") },
        { 142, QStringLiteral("A"), QString() },
        { 142, QStringLiteral("A,B"), QStringLiteral("B") },
        { 20, QStringLiteral("_"), QStringLiteral(" ") },
        { 20, QStringLiteral("a-b_c"), QStringLiteral("a-b c") },
        { 20, QString(), QStringLiteral(" ") },
        { 22, QStringLiteral("  a;b "), QStringLiteral("a;b") },
        { 28, QStringLiteral("   "), -1 },
        { 28, QStringLiteral("5"), QStringLiteral("5") },
        { 28, QString(), -1 },
        { 29, QStringLiteral(" 1 "), true },
        { 29, QStringLiteral("0"), false },
        { 99, QString(), QString() },
    };
    for (const Case& c : cases) {
        // 142 is no stored code: it asks for the second item of the list kept under 14, so its row
        // is written as "14". Single digits are padded, 3 becoming "03".
        const QString code = QString::number(c.code == 142 ? 14 : c.code).rightJustified(2, u'0');
        if (c.stored.isNull())
            setParameters({ { QStringLiteral("01"), QStringLiteral("x") } });
        else
            setParameters({ { code, c.stored } });
        const QVariant value = GetSysPara(c.code);
        // The type is compared as well because QVariant's equality converts between numeric types:
        // false and 0.0 would pass as equal.
        EXPECT_EQ(value.typeId(), c.expected.typeId()) << c.code << " " << c.stored.toStdString();
        EXPECT_EQ(value, c.expected) << c.code << " " << c.stored.toStdString();
    }
}

TEST(SysParams, ParameterCodesCompareAsNumbers)
{
    // Both rows match 7 and hold opposite values, so the answer shows which one was taken.
    setParameters({ { QStringLiteral("007"), QStringLiteral("1") }, { QStringLiteral("7"), QStringLiteral("0") } });
    EXPECT_EQ(GetSysPara(7), QVariant(true)); // the first row whose code reads as 7
}

// Selectors 3 to 5 return the session globals and 10 to 20 the program paths, each ending in a
// slash; a selector without an answer gives an empty text, negative ones included.
TEST(SysParams, GetSysInfoAnswersBySelector)
{
    TestProgramFolder folder;
    gWorkLocation = QStringLiteral("L01");
    gOperator = QStringLiteral("0001");
    gOperatorPwd = QStringLiteral("hash");
    const QString root = folder.path() + u'/';
    struct Case
    {
        int selector;
        QVariant expected;
    } cases[] = {
        { 3, QStringLiteral("L01") },
        { 4, QStringLiteral("0001") },
        { 5, QStringLiteral("hash") },
        { 8, true },
        { 10, root },
        { 11, root + "BIN/" },
        { 12, root + "DOC/" },
        { 13, root + "TMP/" },
        { 14, root + "CFG/" },
        { 15, root + "LOG/" },
        { 16, root + "DAT/" },
        { 17, root + "CFG/BM/BaseParam/" },
        { 18, root + "CFG/BM/CardParam/" },
        { 19, root + "CFG/BM/Template/" },
        { 20, root + "CFG/BM/Z3950/" },
        { 6, QString() },
        { 9, QString() },
        { 21, QString() },
        { -1, QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSysInfo(c.selector), c.expected) << c.selector;
}

TEST(SysParams, TheServerDateIsAskedOfTheServer)
{
    TestDatabase database;
    ASSERT_TRUE(database.connectProgram());
    // Nineteen characters in fixed places, so the first 10 are the date and the first 4 the year.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    const QString now = GetSysInfo(0).toString();
    EXPECT_TRUE(form.match(now).hasMatch()) << now.toStdString();
    EXPECT_EQ(GetSysInfo(1).toString(), now.left(10));
    EXPECT_EQ(GetSysInfo(7).toString(), now.left(4));
    // Only the length of the time is checked, since the seconds may move on between two calls.
    EXPECT_EQ(GetSysInfo(2).toString().size(), 8);
    // The query must not leave its parameter behind on the shared connection.
    EXPECT_FALSE(gOraDatabase->Parameters().Contains(QStringLiteral("SVRDATE")));
}

class DatabaseClockTest : public ConnectedBackendTest
{
};

// The database's date and time at instants a library's clock will pass, under zones with summer time: on
// the embedded database the program's local time by the zone's own rules in every year (SQLite's
// 'localtime' gave 2100-02-29 in Shanghai and the day before in New York); on the shared server the
// server's clock, whatever the program's says.
TEST_P(DatabaseClockTest, TheDatabasesDateIsTheLocalTimeOfItsOneClockInEveryYear)
{
    // The server's day, read before and after: its midnight may pass while the test runs.
    const auto serverToday
        = [this] { return column(QStringLiteral("SELECT to_char(localtimestamp, 'YYYY-MM-DD')")).value(0); };
    // Left empty on the embedded database, where the expected time is known exactly and no server
    // day is needed.
    const QString dayBefore = GetParam() == TestBackend::Postgres ? serverToday() : QString();
    QStringList serverDays;
    for (const ClockCase& c : kClockCases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        // Lives for one pass of the loop, so each case has its own zone and instant.
        const ProgramClockAt clock(c.zone, UtcInstant(c.utc));
        const QString now = GetSysInfo(0).toString();
        if (GetParam() == TestBackend::Sqlite)
            EXPECT_EQ(now, QLatin1String(c.local));
        else
            serverDays << now.left(10);
        EXPECT_EQ(GetSysInfo(1).toString(), now.left(10));
        // The daily log takes the program's clock: on the embedded database its day is the database's.
        ASSERT_EQ(LIB_WriteLogFile(QString(), QStringLiteral("a line"), 0), 0) << gErrDesc.toStdString();
        EXPECT_TRUE(LogFileName().endsWith(QString::fromLatin1(c.local).left(10) + QStringLiteral("_Log.log")));
        EXPECT_EQ(TodaysLogLines(), QStringList { QString::fromLatin1(c.local) + QStringLiteral(";a line") });
    }
    // If the test starts at 23:59:59 on the 5th, some answers may say the 5th and later ones the
    // 6th; both are accepted, and no other day is.
    if (GetParam() == TestBackend::Postgres) {
        const QString dayAfter = serverToday();
        for (const QString& day : serverDays)
            EXPECT_TRUE(day == dayBefore || day == dayAfter) << day.toStdString();
    }
}

OSTREL_BOTH_BACKENDS(DatabaseClockTest);

TEST(SysParams, AServerDateThatCannotBeAskedIsReportedAndEmpty)
{
    TestProgramFolder folder;
    // Without a connection the question fails before any SQL is sent. The error record is cleared
    // next, so the cause in the message belongs to this call.
    gOraDatabase.reset();
    ClearErrorRecord();
    ScriptedMessages messages;
    EXPECT_EQ(GetSysInfo(1).toString(), QString());
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("ECM206没有数据库连接") }); // with its cause
    EXPECT_EQ(TodaysLogLines().size(), 1);
}

// A refusal shows one box when asked to and none otherwise; a granted right shows none. ROOT gets
// 9999 although the rights set below hold only 6000 and 6001.
TEST(SysParams, CheckRight)
{
    struct Case
    {
        const char* op;
        const char* code;
        bool show;
        bool granted;
        int boxes;
    } cases[] = {
        { "ROOT", "9999", true, true, 0 }, { "0001", "6001", true, true, 0 }, { "0001", "6002", true, false, 1 },
        { "0001", "6002", false, false, 0 },
        { "root", "6002", true, false, 1 }, // only the upper-case id is the superuser
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        setOperator(QString::fromUtf8(c.op), { QStringLiteral("6000"), QStringLiteral("6001") });
        EXPECT_EQ(CheckRight(QString::fromUtf8(c.code), 0, c.show), c.granted) << c.op << " " << c.code;
        EXPECT_EQ(messages.count(), c.boxes) << c.op << " " << c.code;
        // Without a box there is no last message to look at.
        if (c.boxes) {
            EXPECT_EQ(messages.last().argument, QStringLiteral("ECM504"));
        }
    }
    // Leaves no operator and no rights behind for the tests that run afterwards.
    setOperator(QString(), {});
}
