// The data repair jobs through their window on both backends: each job's rows, its failures, and
// the Start button that waits for a job to be chosen again.
#include "MaintenanceTestSupport.h"
#include "core/LibDb.h"
#include "core/SysParams.h"
#include "maintenance/frmSomeTool.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/text/Gbk.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class RepairJobsTest : public ProgramOnBackendTest
{
protected:
    QStringList column(const QString& sql)
    {
        ResultShape rows;
        EXPECT_EQ(LIB_DB_Select(sql, rows), 0) << sql.toStdString() << gErrDesc.toStdString();
        QStringList out;
        for (int i = 0; i < rows.recordCount(); ++i)
            out << rows.text(0, i);
        return out;
    }

    // Chooses the job in the list by keyboard, as the operator does, and starts it.
    void runJob(int job)
    {
        tool.show();
        tool.cboSelect->setFocus();
        QTest::keyClick(tool.cboSelect, Qt::Key_Home);
        for (int i = 0; i < job; ++i)
            QTest::keyClick(tool.cboSelect, Qt::Key_Down);
        ASSERT_EQ(tool.cboSelect->currentIndex(), job);
        ASSERT_TRUE(tool.cmdStart->isEnabled());
        QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    }

    static QString tmpFile(const QString& name)
    {
        QFile file(QDir(GetSysInfo(13).toString()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return gbk::decode(file.readAll());
    }

    frmSomeTool tool;
};

} // namespace

TEST_P(RepairJobsTest, ReaderIdsGoUpperCaseWithTheirFines)
{
    execute("INSERT INTO reader (cert_id) VALUES ('ab12'), ('CD34'), ('xy'), ('XY')");
    execute("INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES ('ab12', 2, '0'), ('CD34', 1, '0')");
    ScriptedMessages messages;
    runJob(0);
    EXPECT_EQ(column("SELECT cert_id FROM reader ORDER BY cert_id"), (QStringList { "AB12", "CD34", "XY", "xy" }));
    EXPECT_EQ(column("SELECT cert_id FROM exceed_fine_lst ORDER BY cert_id"), (QStringList { "AB12", "CD34" }));
    // "xy" would take the key of the reader "XY": refused, reported, and the job went on.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, PromptIcon::Error);
    EXPECT_EQ(tool.lblNum->text(), "0");
    EXPECT_FALSE(tool.cmdStart->isEnabled());
    EXPECT_TRUE(tool.cmdExit->isEnabled());
    EXPECT_TRUE(tool.cboSelect->isEnabled());

    // The same job must be chosen again before Start.
    QTest::keyClick(tool.cboSelect, Qt::Key_Down);
    QTest::keyClick(tool.cboSelect, Qt::Key_Up);
    EXPECT_TRUE(tool.cmdStart->isEnabled());
}

TEST_P(RepairJobsTest, TheKeyChangeRefusesAReaderThatIsNotThere)
{
    ASSERT_EQ(LIB_DB_BeginTrans(), 0);
    EXPECT_NE(LIB_DB_CallProc(" LT_UPD_reader_key_only 'nobody','NOBODY'"), 0);
    LIB_DB_Rollback();
    EXPECT_TRUE(gErrDesc.contains("nobody")) << gErrDesc.toStdString();
}

TEST_P(RepairJobsTest, CopiesOnLoanAreMarkedAndDebtsSummed)
{
    execute("INSERT INTO item (prop_no, book_lend_flag) VALUES ('P1', '0'), ('P2', '0'), ('P3', '0')");
    execute("INSERT INTO lend_lst (prop_no, rule_no_f) VALUES ('P1', '0000000001'), ('P3', '0000000001')");
    runJob(2);
    EXPECT_EQ(column("SELECT book_lend_flag FROM item ORDER BY prop_no"), (QStringList { "1", "0", "1" }));

    execute("INSERT INTO reader (cert_id, debt_flag) VALUES ('R1', 0), ('R2', 9)");
    execute("INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES "
            "('R1', 2.5, '0'), ('R1', 3, '0'), ('R1', 4, '1'), ('R2', 1, '1')");
    runJob(3);
    EXPECT_EQ(column("SELECT CASE WHEN debt_flag = 5.5 THEN 'ok' ELSE 'no' END FROM reader WHERE cert_id = 'R1'"),
        QStringList { "ok" });
    EXPECT_EQ(column("SELECT CASE WHEN debt_flag = 9 THEN 'kept' ELSE 'no' END FROM reader WHERE cert_id = 'R2'"),
        QStringList { "kept" });
}

TEST_P(RepairJobsTest, PropertyNumbersGoUpperCaseOrAreLoggedAsFailed)
{
    {
        ScriptedMessages messages;
        runJob(4);
        EXPECT_EQ(messages.texts(), QStringList { "转换成功0条,转换失败0条。" });
        EXPECT_EQ(tmpFile("success.txt"), "");
        EXPECT_EQ(tmpFile("fail.txt"), "");
    }
    execute("INSERT INTO indi_acct (prop_no, bar_code, location, price) VALUES ('ab1', 'B1', '01', 12.5), "
            "('ab2', 'B2', '02', 3)");
    // The items already hold "AB2": moving the items of "ab2" fails at the second statement.
    execute("INSERT INTO item (prop_no, bar_code) VALUES ('ab1', 'B1'), ('ab2', 'B2'), ('AB2', 'X')");
    ScriptedMessages messages;
    tool.hide();
    runJob(4);
    EXPECT_EQ(messages.texts(), QStringList { "转换成功1条,转换失败1条。" });
    EXPECT_EQ(column("SELECT prop_no || ' ' || bar_code || ' ' || location FROM indi_acct ORDER BY prop_no"),
        (QStringList { "AB1 B1 01", "ab2 B2 02" }));
    EXPECT_EQ(column("SELECT prop_no FROM item ORDER BY prop_no"), (QStringList { "AB1", "AB2", "ab2" }));
    EXPECT_EQ(tmpFile("success.txt"), "AB1\r\n");
    const QString failed = tmpFile("fail.txt");
    EXPECT_TRUE(failed.startsWith("ab2: LIB_DB_Execute")) << failed.toStdString();
    EXPECT_EQ(failed.count("\r\n"), 1);
    for (const char* name : { "success.txt", "fail.txt" })
        EXPECT_FALSE(ReadableByOthers(QDir(GetSysInfo(13).toString()).filePath(QString::fromLatin1(name)))) << name;
}

OSTREL_BOTH_BACKENDS(RepairJobsTest);
