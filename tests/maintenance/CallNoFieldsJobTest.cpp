// The repair job that writes the call-number field of stored records again from call_no_lst, run
// through the repair window on both backends and storage modes.
#include "MarcToolsFixture.h"

#include "core/LibDb.h"
#include "core/Messages.h"
#include "maintenance/frmSomeTool.h"
#include "support/OtherWorkstation.h"
#include "support/TestProgramFolder.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {

// Stands before each subfield code in a field's text, so SF + "dI247/1" is subfield d holding
// I247/1.
const QString SF(1, QChar(0x1F));

class CallNoFieldsJob : public MarcToolsTest
{
protected:
    // Builds the base of an expected record. The list comes by value, so the caller's copy keeps
    // its fields. Fields already under the tag are dropped, and the caller appends the ones the
    // job should write.
    static QStringList without(QStringList fields, const QString& tag)
    {
        // The bar belongs to the prefix: a field's text is its tag, a bar, then indicators and
        // subfields, as in "905|  ".
        fields.removeIf([&](const QString& f) { return f.startsWith(tag + u'|'); });
        return fields;
    }
    // Changes only the stored row; both tests call InitBaseData() afterwards, before they open the
    // window.
    static void setParameter(const QString& code, const QString& value)
    {
        execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '%2'")
                    .arg(value, code));
    }
};

TEST_P(CallNoFieldsJob, RecordsWithCallNumbersGetOneFieldForEachAndOthersAreNotSaved)
{
    const QStringList recnos = storeFixtures(); // CNMARC 0 and 1, USMARC 2 and 3
    // The first three characters name the field and the last its subfield: 905d puts the number in
    // subfield d of 905 for the CNMARC record, 090a in subfield a of 090 for the USMARC one. Of
    // "ABC,xyz" only ABC is expected, in subfield a of 905.
    setParameter("18", "905d");
    setParameter("19", "090a");
    setParameter("14", "ABC,xyz");
    ASSERT_EQ(InitBaseData(), 0);
    // Record 0 gets two call numbers, record 1 none, records 2 and 3 one each. The repeated %1 is
    // filled by the same argument.
    execute(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ('I247/1', '01', '%1'), "
                           "('I247/2', '01', '%1'), ('PS1/1', '01', '%2'), ('X1/1', '01', '%3')")
                .arg(recnos[0], recnos[2], recnos[3]));
    // A marker: a record the job saves shows ADM afterwards, one it leaves alone still shows OLD.
    execute("UPDATE marc SET cata_oper = 'OLD'");
    const QStringList cn = storedFields(recnos[0]);
    const QStringList us = storedFields(recnos[2]);
    // Record 3 has a call number, so only its unreadable text can keep it from being saved.
    breakStoredText(recnos[3]);

    frmSomeTool tool;
    tool.show();
    tool.cboSelect->setFocus();
    QTest::keyClick(tool.cboSelect, Qt::Key_Down);
    ASSERT_EQ(tool.cboSelect->currentIndex(), 1);
    QTest::mouseClick(tool.cmdStart, Qt::LeftButton);

    // The whole field list is compared, in order, so this also proves that the other fields are
    // unchanged.
    EXPECT_EQ(storedFields(recnos[0]),
        without(cn, "905") << "905|  " + SF + "aABC" + SF + "dI247/1"
                           << "905|  " + SF + "aABC" + SF + "dI247/2");
    EXPECT_EQ(storedFields(recnos[2]), without(us, "090") << "090|  " + SF + "aPS1/1");
    EXPECT_EQ(rows("SELECT marc_rec_no || ' ' || cata_oper FROM marc ORDER BY marc_rec_no").mid(0, 4),
        (QStringList { recnos[0] + " ADM", recnos[1] + " OLD", recnos[2] + " ADM", recnos[3] + " OLD" }))
        << "no call numbers, or unreadable: not saved";
    EXPECT_EQ(rows(QStringLiteral("SELECT marc01 FROM marc_data WHERE marc_rec_no = '%1'").arg(recnos[3])),
        QStringList { "broken" });

    // Only record 3 counts as not done; record 1, without call numbers, is passed over without a
    // message.
    ASSERT_EQ(messages->count(), 1) << messages->arguments().join('\n').toStdString();
    EXPECT_EQ(messages->arguments()[0], "EBM010" + QStringLiteral("1条记录（%1）").arg(recnos[3]));
    const QString log = logText();
    EXPECT_TRUE(log.contains(recnos[3] + "没有处理")) << log.toStdString();
    EXPECT_TRUE(log.contains("记录无法读取")) << log.toStdString();
    EXPECT_FALSE(tool.cmdStart->isEnabled());
}

// Another workstation deletes a record the job selected (its header, data, index rows and call
// numbers) or saves it with another title while the job runs: a deleted record has left the selection,
// is never written back, and the whole run's end and log say so; a changed one gets its field written on
// the record as stored then.
TEST_P(CallNoFieldsJob, ARecordDeletedOrChangedMeanwhileIsSkippedOrWorkedOnAsStored)
{
    const QString title = QStringLiteral("中国图书馆学会年鉴");
    const QString changedTitle = QStringLiteral("中华图书馆学会年鉴");
    for (const bool deleted : { true, false }) {
        SCOPED_TRACE(deleted ? "deleted" : "changed");
        openFreshDatabase();
        ASSERT_EQ(InitBaseData(), 0);
        const QStringList recnos = storeFixtures();
        setParameter("18", "905d");
        setParameter("14", "");
        ASSERT_EQ(InitBaseData(), 0);
        execute(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ('I247/1', '01', '%1'), "
                               "('I247/3', '01', '%2')")
                    .arg(recnos[0], recnos[1]));
        // Without the title in the record, the REPLACE below would change nothing and the
        // "changed" case would prove nothing.
        ASSERT_FALSE(storedFields(recnos[0]).filter(title).isEmpty());
        QStringList meanwhile;
        if (deleted) {
            for (const char* table : { "call_no_lst", "marc_idx", "marc_data", "marc" })
                meanwhile << QStringLiteral("DELETE FROM %1 WHERE marc_rec_no = '%2'")
                                 .arg(QString::fromLatin1(table), recnos[0]);
        } else {
            // The title may lie in any of the three columns, and REPLACE leaves a column without
            // it as it was. Both titles have nine characters, so the text keeps its length.
            for (const char* chunk : { "marc01", "marc02", "marc03" })
                meanwhile << QStringLiteral(
                    "UPDATE marc_data SET %1 = REPLACE(%1, '%2', '%3') WHERE marc_rec_no = '%4'")
                                 .arg(QString::fromLatin1(chunk), title, changedTitle, recnos[0]);
        }
        messages->clearShown();
        frmSomeTool tool;
        tool.show();
        tool.cboSelect->setFocus();
        // Home first, so that Down lands on entry 1 wherever the selection started.
        QTest::keyClick(tool.cboSelect, Qt::Key_Home);
        QTest::keyClick(tool.cboSelect, Qt::Key_Down);
        ASSERT_EQ(tool.cboSelect->currentIndex(), 1);
        OtherWorkstation other(*database);
        // The statements are held before the click and committed only during it, so the job meets
        // the change in the middle of its run.
        ASSERT_TRUE(other.hold(meanwhile)) << other.lastError().toStdString();
        ASSERT_TRUE(other.commitWhileProgramWaits([&] { QTest::mouseClick(tool.cmdStart, Qt::LeftButton); }));

        if (deleted) {
            // A row found here would mean the job had written the deleted record back.
            for (const char* table : { "marc", "marc_data", "marc_idx" })
                EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no = '%2'")
                                    .arg(QString::fromLatin1(table), recnos[0])),
                    0)
                    << table;
            ASSERT_EQ(messages->count(), 1) << messages->arguments().join('\n').toStdString();
            EXPECT_TRUE(messages->texts()[0].contains(QStringLiteral("其中1条在运行中已不在所选范围")))
                << messages->texts()[0].toStdString();
            EXPECT_TRUE(logText().contains(recnos[0] + QStringLiteral("在运行中已不在所选范围")))
                << logText().toStdString();
        } else {
            EXPECT_EQ(messages->count(), 0) << messages->arguments().join('\n').toStdString();
            const QStringList fields = storedFields(recnos[0]);
            // The new title together with a 905 field shows that the job did not save a copy read
            // before the change.
            EXPECT_FALSE(fields.filter(changedTitle).isEmpty()) << "the other workstation's change is kept";
            EXPECT_TRUE(fields.filter(title).isEmpty());
            // The bar is escaped because a bare one would mean "or nothing" and match every field.
            // One field is expected, as the record has one call number here.
            EXPECT_EQ(fields.filter(QRegularExpression(QStringLiteral("^905\\|"))).size(), 1);
        }
        EXPECT_EQ(storedFields(recnos[1]).filter(QStringLiteral("I247/3")).size(), 1) << "the next record is done";
    }
}

OSTREL_STORE_PARAMS(CallNoFieldsJob);

} // namespace
