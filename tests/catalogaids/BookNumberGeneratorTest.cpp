// A run of the book-number maxima generator on both backends: the pair's maxima are replaced as a
// whole, other pairs stay, and a cancelled or failed run changes nothing.
#include "catalogaids/frmCallNoMaxNo.h"
#include "core/JobPages.h"
#include "core/LibDb.h"
#include "core/LockWaitWord.h"
#include "platform/db/SqliteConnection.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StatementCounts.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

class BookNumberGeneratorTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (!database)
            return;
        ASSERT_TRUE(database->startProgram()) << gErrDesc.toStdString();
        // Pages of three call numbers: every run reads the pair's call numbers across pages.
        SetJobPageRows(3);
        execute(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000001', '01'), "
                               "('0000000002', '01'), ('0000000003', '02'), ('000000004', '01')"));
        // Call numbers of no record of the type count for nothing: one of another type, one without a
        // record, one without a record number, one whose number differs from a record's by a blank.
        execute(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES "
                               "('I247/12', '01', '0000000001'), ('I247/9-2', '01', '0000000002'), "
                               "('I247/A07', '01', '0000000002'), ('TP3/5', '01', '0000000001'), "
                               "('/7', '01', '0000000001'), ('K81/44', '02', '0000000001'), "
                               "('TP3/99', '01', '0000000003'), ('I247/60', '01', '0000000009'), "
                               "('I247/70', '01', NULL), ('I247/80', '01', '000000004 ')"));
        execute(QStringLiteral("INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, max_serial) VALUES "
                               "('01', '01', 'OLD', '3'), ('01', '01', 'I247', '1'), ('02', '01', 'TP3', '50')"));
        execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '/' WHERE sys_para_code = '20'"));
        dialog = std::make_unique<frmCallNoMaxNo>();
        dialog->Form_Load();
        dialog->cmbDocType->setCurrentIndex(0); // 01
        dialog->cmbCls->setCurrentIndex(0); // 01
    }
    void TearDown() override
    {
        SetJobPageRows(0);
        BackendTest::TearDown();
    }
    void execute(const QString& sql)
    {
        ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << gErrDesc.toStdString();
    }
    QStringList maxima()
    {
        ResultShape result;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT doc_type_code || cls_id || '|' || cls_no || '|' || max_serial "
                                               "|| '|' || COALESCE(grp_code, '-') FROM max_class_serial "
                                               "ORDER BY doc_type_code, cls_id, cls_no"),
                      result),
            0);
        QStringList rows;
        for (int i = 0; i < result.recordCount(); ++i)
            rows << result.text(0, i);
        return rows;
    }

    std::unique_ptr<frmCallNoMaxNo> dialog;
};

} // namespace

TEST_P(BookNumberGeneratorTest, ARunReplacesThePairsMaximaAndLeavesOtherPairs)
{
    ScriptedMessages messages;
    const QStringList before = maxima();
    messages.answer(PromptAnswer::Cancel);
    dialog->cmdStart->click();
    EXPECT_EQ(maxima(), before);

    messages.answer(PromptAnswer::Ok);
    dialog->cmdStart->click();
    EXPECT_EQ(maxima(), (QStringList { "0101|I247|12|01", "0101|TP3|5|01", "0201|TP3|50|-" }));
    EXPECT_EQ(messages.arguments(), (QStringList { "QBM008", "QBM008" }));
    EXPECT_TRUE(dialog->cmdStart->isEnabled());

    dialog->txtPrefix->setText(QStringLiteral(" a "));
    messages.answer(PromptAnswer::Ok);
    dialog->cmdStart->click();
    EXPECT_EQ(maxima(), (QStringList { "0101|I247|A7|01", "0101|TP3|A0|01", "0201|TP3|50|-" }));
}

TEST_P(BookNumberGeneratorTest, AFailedInsertLeavesTheOldMaxima)
{
    const QString refuse = GetParam() == TestBackend::Sqlite
        ? QStringLiteral("CREATE TRIGGER refuse_tp3 BEFORE INSERT ON max_class_serial WHEN NEW.cls_no = 'TP3' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
        : QStringLiteral("ALTER TABLE max_class_serial ADD CONSTRAINT CK_REFUSE_TP3 CHECK (cls_no <> 'TP3') NOT VALID");
    ASSERT_EQ(database->setUpAsOwner(refuse), QString());
    ScriptedMessages messages;
    const QStringList before = maxima();
    messages.answer(PromptAnswer::Ok);
    dialog->cmdStart->click();
    EXPECT_EQ(maxima(), before);
    // The question, the failure with its cause, and the end that says no class was written.
    ASSERT_EQ(messages.count(), 3) << messages.arguments().join(u' ').toStdString();
    EXPECT_EQ(messages.argumentCodes().value(1), QStringLiteral("ECM012"));
    EXPECT_TRUE(messages.texts()[2].startsWith(QStringLiteral("种次号最大号自动生成已停止（")))
        << messages.texts()[2].toStdString();
    EXPECT_TRUE(messages.texts()[2].contains(QStringLiteral("个没有写入。原有的最大号没有改动。")));
}

// A class number longer than its column (20 bytes) among valid ones: that class is skipped and named
// at the end, the others are rebuilt.
TEST_P(BookNumberGeneratorTest, AClassTheTableCannotHoldIsSkippedAndNamed)
{
    execute(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES "
                           "('TP311.138-43.2004.XYZ/5', '01', '0000000001')"));
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    dialog->cmdStart->click();
    EXPECT_EQ(maxima(), (QStringList { "0101|I247|12|01", "0101|TP3|5|01", "0201|TP3|50|-" }));
    ASSERT_EQ(messages.count(), 2) << messages.arguments().join(u' ').toStdString();
    EXPECT_EQ(messages.last().text,
        QStringLiteral("有1个类号的类号或最大号超过20个字节（或含有不能保存的字符），未生成最大号："
                       "TP311.138-43.2004.XYZ。其余类号已生成。"));
    EXPECT_EQ(messages.last().icon, PromptIcon::Warning);
}

// A call number another workstation stores while the run waits for its lock is counted: the maximum
// written is the number it took, so the next number handed out is a new one. The call numbers are read
// under the lock the maxima are written under.
TEST_P(BookNumberGeneratorTest, ACallNumberStoredWhileTheRunWaitsIsCounted)
{
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.hold({ "INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES "
                             "('I247/13', '01', '0000000001')" }))
        << other.lastError().toStdString();
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog->cmdStart->click(); }));
    EXPECT_EQ(maxima(), (QStringList { "0101|I247|13|01", "0101|TP3|5|01", "0201|TP3|50|-" }));
    EXPECT_EQ(messages.arguments(), QStringList { "QBM008" });
}

// The window meets another workstation's call number held in its open transaction: while the run waits
// for it, the status bar says why nothing moves; once that workstation commits (on the word), the run
// counts its number and the word goes when the window takes events again.
TEST_P(BookNumberGeneratorTest, ARunThatWaitsForAnotherWorkstationSaysSoOnTheStatusBar)
{
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.hold({ "INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES "
                             "('I247/13', '01', '0000000001')" }))
        << other.lastError().toStdString();
    QStatusBar bar;
    bar.show();
    ShowLockWaitsOn(&bar);
    QStringList words;
    bool committed = false;
    QObject::connect(&bar, &QStatusBar::messageChanged, [&](const QString& text) {
        words << text;
        if (!text.isEmpty())
            committed = other.connection().commit();
    });
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    dialog->cmdStart->click();
    ShowLockWaitsOn(nullptr);
    EXPECT_EQ(words.value(0), LockWaitWord()) << "shown while it waited";
    EXPECT_TRUE(committed);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.currentMessage(), QString()) << "gone once the window takes events";
    EXPECT_EQ(maxima(), (QStringList { "0101|I247|13|01", "0101|TP3|5|01", "0201|TP3|50|-" }));
    EXPECT_EQ(messages.arguments(), QStringList { "QBM008" });
}

// Another workstation deletes or changes a call number of the pair while the run goes from class to class
// (the window taking its events between them): the run holds the call numbers it read, so that write
// waits and is refused, the run ends whole with the maxima of what it read and nothing said stopped, and
// the write goes through once the run is over.
TEST_P(BookNumberGeneratorTest, ACallNumberChangedDuringTheRunWaitsForItsEnd)
{
    const struct
    {
        const char* what;
        const char* write;
        QStringList after;
    } cases[] {
        { "deleted", "DELETE FROM call_no_lst WHERE call_no = 'I247/12'",
            { "0101|I247|9|01", "0101|TP3|5|01", "0201|TP3|50|-" } },
        { "changed", "UPDATE call_no_lst SET call_no = 'I247/99' WHERE call_no = 'I247/12'",
            { "0101|I247|99|01", "0101|TP3|5|01", "0201|TP3|50|-" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OtherWorkstation other(*database);
        bool refused = false;
        // The first class's turn: the window takes its events.
        QTimer::singleShot(0, [&] {
            refused = !other.run({ QString::fromLatin1(c.write) });
            if (other.connection().inTransaction())
                other.connection().rollback();
        });
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        dialog->cmdStart->click();
        EXPECT_TRUE(refused) << "the run holds the call numbers it read";
        EXPECT_EQ(messages.arguments(), QStringList { "QBM008" }) << "a whole run, nothing said stopped";
        EXPECT_EQ(maxima(), (QStringList { "0101|I247|12|01", "0101|TP3|5|01", "0201|TP3|50|-" }));
        ASSERT_TRUE(other.run({ QString::fromLatin1(c.write) })) << other.lastError().toStdString();
        messages.answer(PromptAnswer::Ok);
        dialog->cmdStart->click();
        EXPECT_EQ(maxima(), c.after);
        // Back as it was for the next case.
        execute(QStringLiteral("DELETE FROM call_no_lst WHERE call_no IN ('I247/12', 'I247/99')"));
        execute(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES "
                               "('I247/12', '01', '0000000001')"));
    }
}

// Another workstation's change or delete of one of the pair's maxima (its row locked as the change checks
// it, then written) or its add of one (the document type locked as the add checks it, then the maxima), begun as the
// run starts and going on once the run waits for it: the run waits for its commit and then replaces the
// pair's maxima. Neither is failed by the server breaking a deadlock; on the embedded database the write
// lock orders the two alike.
TEST_P(BookNumberGeneratorTest, AMaximumChangedOrAddedAsTheRunBeginsIsWaitedForAndNeitherFails)
{
    const bool server = GetParam() == TestBackend::Postgres;
    const QString pair = QStringLiteral("doc_type_code = '01' AND cls_id = '01'");
    const struct
    {
        const char* name;
        QStringList held;
        QStringList then;
    } cases[] = {
        { "a change",
            { server
                    ? QStringLiteral("SELECT 1 FROM max_class_serial WHERE %1 AND cls_no = 'I247' FOR UPDATE").arg(pair)
                    : QStringLiteral("UPDATE max_class_serial SET max_serial = max_serial WHERE %1").arg(pair) },
            { QStringLiteral("UPDATE max_class_serial SET max_serial = '40' WHERE %1 AND cls_no = 'I247'")
                    .arg(pair) } },
        { "a delete",
            { server
                    ? QStringLiteral("SELECT 1 FROM max_class_serial WHERE %1 AND cls_no = 'I247' FOR UPDATE").arg(pair)
                    : QStringLiteral("UPDATE max_class_serial SET max_serial = max_serial WHERE %1").arg(pair) },
            { QStringLiteral("DELETE FROM max_class_serial WHERE %1 AND cls_no = 'I247'").arg(pair) } },
        { "an add",
            { server ? QStringLiteral("SELECT 1 FROM doc_type_code WHERE doc_type_code = '01' FOR UPDATE")
                     : QStringLiteral(
                         "UPDATE doc_type_code SET doc_type_code = doc_type_code WHERE doc_type_code = '01'") },
            QStringList {
                server ? QStringLiteral("LOCK TABLE max_class_serial IN SHARE ROW EXCLUSIVE MODE") : QString() }
                + QStringList { QStringLiteral(
                    "INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, max_serial) "
                    "VALUES ('01', '01', 'Z9', '7')") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList then = c.then;
        then.removeAll(QString());
        OtherWorkstation other(*database);
        ASSERT_TRUE(other.hold(c.held)) << other.lastError().toStdString();
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog->cmdStart->click(); }, then))
            << other.lastError().toStdString();
        EXPECT_EQ(messages.arguments(), QStringList { "QBM008" });
        EXPECT_EQ(maxima(), (QStringList { "0101|I247|12|01", "0101|TP3|5|01", "0201|TP3|50|-" }));
    }
}

// A run for a document type another workstation deletes meanwhile is refused and changes nothing.
TEST_P(BookNumberGeneratorTest, ARunForADocumentTypeDeletedMeanwhileIsRefused)
{
    const QStringList before = maxima();
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.hold({ "DELETE FROM doc_type_code WHERE doc_type_code = '01'" }))
        << other.lastError().toStdString();
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog->cmdStart->click(); }));
    EXPECT_EQ(maxima(), before);
    EXPECT_EQ(messages.arguments(), (QStringList { "QBM008", "E文献类型“01”已被其他工作站删除" }));
    EXPECT_TRUE(dialog->cmdStart->isEnabled());
}

// "%" and "_" in a class or in the prefix act as wildcards of the class's pattern, as the backslash
// does not.
TEST_P(BookNumberGeneratorTest, WildcardsInTheCallNumbersPatternsWork)
{
    execute(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES "
                           "('I2_7/5', '01', '0000000001'), ('I247/B15', '01', '0000000001'), "
                           "('K8\\1/3', '01', '0000000001'), ('K891/30', '01', '0000000001')"));
    dialog->txtPrefix->setText(QStringLiteral("_"));
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    dialog->cmdStart->click();
    EXPECT_EQ(maxima(),
        (QStringList { "0101|I247|_15|01", "0101|I2_7|_15|01", "0101|K891|_0|01", "0101|K8\\1|_0|01", "0101|TP3|_0|01",
            "0201|TP3|50|-" }));
}

// Every way of closing the window once the run has begun stops it as the exit button does: the window
// stays up until the run has stopped, nothing is written, the end says the run stopped, and then the
// window closes.
TEST_P(BookNumberGeneratorTest, EveryWayOfClosingTheWindowDuringARunStopsIt)
{
    struct Way
    {
        const char* name;
        std::function<void(frmCallNoMaxNo&)> close;
    };
    const std::vector<Way> ways {
        { "the exit button", [](frmCallNoMaxNo& d) { QTest::mouseClick(d.cmdExit, Qt::LeftButton); } },
        { "Escape", [](frmCallNoMaxNo& d) { QTest::keyClick(d.cmbDocType, Qt::Key_Escape); } },
        { "the close box", [](frmCallNoMaxNo& d) { d.windowHandle()->close(); } },
    };
    const QStringList before = maxima();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->cmbDocType->setCurrentIndex(0);
        dialog->cmbCls->setCurrentIndex(0);
        dialog->cmbDocType->setFocus();
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        bool visibleWhileStopping = false;
        // Runs at the run's first look at the window's events.
        QTimer::singleShot(0, dialog.get(), [&] {
            way.close(*dialog);
            visibleWhileStopping = dialog->isVisible();
        });
        dialog->cmdStart->click();
        EXPECT_TRUE(visibleWhileStopping);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(maxima(), before);
        ASSERT_EQ(messages.count(), 2) << messages.arguments().join(u' ').toStdString();
        EXPECT_TRUE(messages.texts()[1].startsWith(QStringLiteral("种次号最大号自动生成已停止（窗口已关闭）")))
            << messages.texts()[1].toStdString();
        EXPECT_TRUE(messages.texts()[1].contains(QStringLiteral("原有的最大号没有改动。")));
    }
}

// Each page of call numbers looks up its own records only: a run over twice the call numbers of the
// type costs the database about twice the work, not four times (each page reading every record of the
// type, as a select by the type's index did on a database without statistics).
TEST_P(BookNumberGeneratorTest, ARunsWorkGrowsInStepWithTheCallNumbersOfTheType)
{
    auto* embedded = dynamic_cast<db::SqliteConnection*>(&gOraDatabase->connection());
    if (!embedded)
        GTEST_SKIP() << "the server plans by its statistics, and over tables this small a whole read is its "
                        "cheaper plan: the step count is the embedded database's";
    int stored = 0;
    const auto addCallNumbers = [&](int count) {
        QStringList records, callNumbers;
        for (int i = 0; i < count; ++i, ++stored) {
            const QString recno = QStringLiteral("'9%1'").arg(stored, 9, 10, QLatin1Char('0'));
            records << QStringLiteral("(%1, '01')").arg(recno);
            callNumbers << QStringLiteral("('Z9/%1', '01', %2)").arg(stored + 1).arg(recno);
        }
        execute(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ") + records.join(u','));
        execute(
            QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ") + callNumbers.join(u','));
    };
    const auto runSteps = [&] {
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        SqliteStatementCounts steps(embedded->handle(), SQLITE_STMTSTATUS_VM_STEP);
        dialog->cmdStart->click();
        EXPECT_EQ(messages.arguments(), QStringList { "QBM008" });
        return steps.total();
    };
    addCallNumbers(150);
    const qint64 once = runSteps();
    addCallNumbers(150);
    const qint64 twice = runSteps();
    EXPECT_TRUE(maxima().contains(QStringLiteral("0101|Z9|300|01")));
    EXPECT_LT(double(twice), 2.6 * double(once)) << once << " steps over 150 call numbers, " << twice << " over 300";
}

OSTREL_BOTH_BACKENDS(BookNumberGeneratorTest);
