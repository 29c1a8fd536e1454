// The MARC batch tools while another workstation deletes or changes a record they have selected, on
// both backends and storage modes: each record is read under its lock when the tool reaches it, so the
// tool works on the record as stored then; a record deleted meanwhile is skipped, named in the end
// message and the day's log, and never written back. And what a tool leaves alone of a record's header
// comes back as another client stored it.
#include "MarcToolsFixture.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "marctools/frmMarcFieldConversion.h"
#include "marctools/frmRebuiltMarc.h"
#include "marctools/frmRebuiltMarcIDX.h"
#include "support/OtherWorkstation.h"
#include "support/StoredRows.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

enum class Tool
{
    FieldAddDelete,
    FieldConversion,
    IndexRebuild
};

const char* toolName(Tool tool)
{
    switch (tool) {
    case Tool::FieldAddDelete:
        return "field add and delete";
    case Tool::FieldConversion:
        return "field conversion";
    case Tool::IndexRebuild:
        return "index rebuild";
    }
    return "";
}

const QString kTitle = QStringLiteral("中国图书馆学会年鉴");
const QString kTitleChanged = QStringLiteral("中华图书馆学会年鉴"); // as many GBK bytes

class RecordJobsWorkstations : public MarcToolsTest
{
protected:
    // A fresh database with the fixture records; the first (a CNMARC record with a 690) is the one
    // another workstation works on.
    QStringList freshRecords()
    {
        openFreshDatabase();
        EXPECT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
        EXPECT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
        reports.clear();
        return storeFixtures();
    }

    // Runs the tool over every record through its window, the question answered OK.
    void runTool(Tool tool)
    {
        messages->answer(PromptAnswer::Ok);
        switch (tool) {
        case Tool::FieldAddDelete: {
            frmRebuiltMarc w;
            w.show();
            w.lstMarcFieldAdd->addItem(QStringLiteral("999  $aBatch"));
            QTest::mouseClick(w.cmdStart, Qt::LeftButton);
            break;
        }
        case Tool::FieldConversion: {
            frmMarcFieldConversion w;
            w.show();
            QApplication::setActiveWindow(&w);
            w.txtBeginMarcNo->setFocus();
            QTest::keyClicks(w.txtBeginMarcNo, QStringLiteral("1"));
            w.txtEndMarcNo->setFocus();
            QTest::keyClicks(w.txtEndMarcNo, QStringLiteral("9999999999"));
            w.txtSrcField->setFocus();
            QTest::keyClicks(w.txtSrcField, QStringLiteral("690"));
            QTest::keyClicks(w.txtDestField, QStringLiteral("686"));
            w.cboDocType->setCurrentIndex(w.cboDocType->count() - 1);
            w.cboLangCode->setCurrentIndex(w.cboLangCode->count() - 1);
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
            break;
        }
        case Tool::IndexRebuild: {
            frmRebuiltMarcIDX w;
            w.show();
            QTest::mouseClick(w.cmdStart, Qt::LeftButton);
            break;
        }
        }
    }

    // Whether the stored record shows what the tool does to it.
    bool toolDone(Tool tool, const QString& recno)
    {
        const QStringList fields = storedFields(recno);
        switch (tool) {
        case Tool::FieldAddDelete:
            return fields.contains(QStringLiteral("999|  ") + QChar(0x1F) + QStringLiteral("aBatch"));
        case Tool::FieldConversion:
            return !fields.filter(QRegularExpression(QStringLiteral("^686\\|"))).isEmpty()
                && fields.filter(QRegularExpression(QStringLiteral("^690\\|"))).isEmpty();
        case Tool::IndexRebuild:
            return true; // shown by the index rows
        }
        return false;
    }

    static int rowsOf(const QString& table, const QString& recno)
    {
        return count(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no = '%2'").arg(table, recno));
    }
};

const Tool kTools[] = { Tool::FieldAddDelete, Tool::FieldConversion, Tool::IndexRebuild };

} // namespace

// Deleted while the tool runs: the record stays deleted (no header, data or index row comes back), it
// has left the selection, and the whole run's end says so and the day's log names it; the other records
// are worked on.
TEST_P(RecordJobsWorkstations, ARecordDeletedMeanwhileIsSkippedAndNamedNeverWrittenBack)
{
    for (const Tool tool : kTools) {
        SCOPED_TRACE(toolName(tool));
        const QStringList numbers = freshRecords();
        const QString target = numbers[0];
        messages->clearShown();
        OtherWorkstation other(*database);
        ASSERT_TRUE(other.hold({ QStringLiteral("DELETE FROM marc_idx WHERE marc_rec_no = '%1'").arg(target),
            QStringLiteral("DELETE FROM marc_data WHERE marc_rec_no = '%1'").arg(target),
            QStringLiteral("DELETE FROM marc WHERE marc_rec_no = '%1'").arg(target) }))
            << other.lastError().toStdString();
        ASSERT_TRUE(other.commitWhileProgramWaits([&] { runTool(tool); }));

        for (const QString table : { "marc", "marc_data", "marc_idx" })
            EXPECT_EQ(rowsOf(table, target), 0) << table.toStdString();
        ASSERT_EQ(messages->count(), 2) << messages->texts().join(u'\n').toStdString();
        EXPECT_TRUE(messages->last().text.contains(QStringLiteral("其中1条在运行中已不在所选范围")))
            << messages->last().text.toStdString();
        EXPECT_FALSE(messages->texts().join(u'\n').contains(QStringLiteral("出错")));
        EXPECT_TRUE(logText().contains(target + QStringLiteral("在运行中已不在所选范围"))) << logText().toStdString();
        EXPECT_TRUE(toolDone(tool, numbers[1])) << "the next record is worked on";
    }
}

// Changed while the tool runs (a cataloguer saved the record with another title): the tool works on
// the record as the other workstation stored it, and neither change is lost.
TEST_P(RecordJobsWorkstations, ARecordChangedMeanwhileIsWorkedOnAsStoredThenAndKeepsTheChange)
{
    for (const Tool tool : kTools) {
        SCOPED_TRACE(toolName(tool));
        const QStringList numbers = freshRecords();
        const QString target = numbers[0];
        ASSERT_FALSE(storedFields(target).filter(kTitle).isEmpty());
        messages->clearShown();
        OtherWorkstation other(*database);
        QStringList change { QStringLiteral("UPDATE marc SET cata_oper = 'OTH' WHERE marc_rec_no = '%1'").arg(target) };
        for (const char* chunk : { "marc01", "marc02", "marc03" })
            change << QStringLiteral("UPDATE marc_data SET %1 = REPLACE(%1, '%2', '%3') WHERE marc_rec_no = '%4'")
                          .arg(QString::fromLatin1(chunk), kTitle, kTitleChanged, target);
        ASSERT_TRUE(other.hold(change)) << other.lastError().toStdString();
        ASSERT_TRUE(other.commitWhileProgramWaits([&] { runTool(tool); }));

        EXPECT_EQ(messages->count(), 1) << messages->texts().join(u'\n').toStdString();
        const QStringList fields = storedFields(target);
        EXPECT_FALSE(fields.filter(kTitleChanged).isEmpty()) << "the other workstation's change is kept";
        EXPECT_TRUE(fields.filter(kTitle).isEmpty());
        EXPECT_TRUE(toolDone(tool, target));
        const QStringList index = indexRows(0, target);
        EXPECT_FALSE(index.filter(kTitleChanged).isEmpty()) << index.join(u'\n').toStdString();
        EXPECT_TRUE(index.filter(kTitle).isEmpty()) << index.join(u'\n').toStdString();
    }
}

// A record another client stored with a lower-case language and country, no document type and no use
// flag: the tools write its fields, index and summary, stamp the operator and date, and give back every
// other header value as it was stored, NULL kept NULL.
TEST_P(RecordJobsWorkstations, AToolGivesBackTheHeaderValuesItDidNotChange)
{
    const QString kept
        = QStringLiteral("marc_rec_no, marc_type, doc_type_code, lang_code, country_code, marc_use_flag");
    for (const Tool tool : kTools) {
        SCOPED_TRACE(toolName(tool));
        const QStringList numbers = freshRecords();
        const QString target = numbers[0];
        execute(QStringLiteral("UPDATE marc SET doc_type_code = NULL, lang_code = 'chi', country_code = 'cn', "
                               "marc_use_flag = NULL, cata_oper = 'OTH' WHERE marc_rec_no = '%1'")
                    .arg(target));
        const QString condition = QStringLiteral("marc_rec_no = '%1'").arg(target);
        const QStringList before = rows(QStringLiteral("SELECT %1 FROM marc WHERE %2").arg(kept, condition));
        messages->clearShown();
        runTool(tool);
        EXPECT_EQ(messages->count(), 1) << messages->texts().join(u'\n').toStdString();
        EXPECT_TRUE(toolDone(tool, target));
        EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM marc WHERE %2").arg(kept, condition)), before);
        if (tool != Tool::IndexRebuild) {
            EXPECT_EQ(rows(QStringLiteral("SELECT cata_oper FROM marc WHERE %1").arg(condition)),
                QStringList { QStringLiteral("ADM") })
                << "a save stamps its operator";
        }
    }
}

OSTREL_STORE_PARAMS(RecordJobsWorkstations);
