// The import wizard run again on a file whose records a first run stored, after the library changed them:
// a cataloguer's edit, the field tool, repair job 1 writing the call numbers' field, the call-number rebuild
// giving another loan grade and circulation type, a copy's state changed by circulation, the repair job
// upper-casing the property numbers. Each record is the
// file's still: present, its holdings kept and none refused, nothing stored twice, no number taken. Run on
// both backends and storage forms, in the test program.
#include "MarcTestSupport.h"
#include "WizardImportFixture.h"

#include "core/ErrorRecord.h"
#include "core/Messages.h"
#include "core/SysParams.h"
#include "maintenance/CallNoRebuild.h"
#include "maintenance/JobRows.h"
#include "maintenance/RepairJobs.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/RecordJobAccount.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/PathChooser.h"
#include "support/DialogPlayer.h"
#include "support/ScriptedMessages.h"
#include "support/TestProgramFolder.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

constexpr int kRecords = 3;
constexpr int kFirst = 5201;

// What tells record n's holdings apart: its call number is "K" and its property number "P" followed by it.
// A lower-case letter in it gives the property-number job something to convert.
QString holdingsToken(int n)
{
    return QStringLiteral("v%1").arg(n);
}

class ImportAfterChanges : public WizardImportTest
{
protected:
    // The file: records numbered from kFirst, each with a call number and a copy of its own.
    QString writeFile()
    {
        const QString path = dir.filePath(QStringLiteral("library.iso"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n = kFirst; n < kFirst + kRecords; ++n) {
            const QList<TestField> fields = QList<TestField> { { QStringLiteral("001"), RecNo(n) },
                { QStringLiteral("005"), QStringLiteral("20240315101010.0") },
                { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名%1").arg(n)) } }
                + WizardHoldingsFields(holdingsToken(n));
            f.write(gbk::encode(BuildIso(fields, QStringLiteral("00000nam0 2200000   450 "))) + "\r\n");
        }
        return path;
    }
    // The wizard's run on the file, its log set aside so that the next run reads the file whole.
    static ImportProgress import(const QString& path, QString* log)
    {
        const ImportProgress p = RunWizardImport(path);
        QFile written(p.logPath);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        *log = gbk::decode(written.readAll());
        written.close();
        EXPECT_TRUE(QFile::remove(p.logPath));
        return p;
    }
    static QStringList holdings()
    {
        return rows(QStringLiteral("SELECT marc_rec_no || ' ' || call_no FROM call_no_lst ORDER BY marc_rec_no"))
            + rows(QStringLiteral("SELECT marc_rec_no || ' ' || prop_no FROM indi_acct ORDER BY marc_rec_no"));
    }
    // A record a cataloguer keyed in: the field given and a title of the cataloguer's.
    static void cataloguersRecord(const TestField& field, MarcRecord* record)
    {
        QString why;
        ASSERT_EQ(IsoBytesToMarc(gbk::encode(BuildIso({ field,
                                     { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("编目员的")) } })),
                      *record, &why),
            0)
            << why.toStdString();
        record->kind = 0;
        record->marc_type = FixedText<1>(u"C");
        record->doc_type = FixedText<2>(u"01");
        record->use_flag = FixedText<1>(u"4");
        record->cata_oper = FixedText<4>(u"ADM");
    }
    // A table's columns, as a select names them.
    static QStringList columnNames(const QString& table)
    {
        ResultShape shape;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table), shape), 0);
        QStringList names;
        for (int c = 0; c < shape.fieldCount(); ++c)
            if (!shape.fieldName(c).isEmpty())
                names << shape.fieldName(c).toLower();
        return names;
    }
    static void setParameter(const QString& code, const QString& value)
    {
        execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '%2'")
                    .arg(value, code));
    }

    // Deletes a catalogue record with its holdings as a program that knows nothing of the wizard's origins
    // does (the cataloguing client, an older release): the origin's row stays behind.
    static void deleteAsAnotherProgram(const QString& recno)
    {
        execute(
            QStringLiteral("DELETE FROM item WHERE prop_no IN (SELECT prop_no FROM indi_acct WHERE marc_rec_no = '%1')")
                .arg(recno));
        for (const char* table : { "indi_acct", "call_no_lst", "marc_idx", "marc_data", "marc" })
            execute(QStringLiteral("DELETE FROM %1 WHERE marc_rec_no = '%2'").arg(QString::fromLatin1(table), recno));
    }
};

QStringList fileNumbers()
{
    QStringList numbers;
    for (int n = kFirst; n < kFirst + kRecords; ++n)
        numbers << RecNo(n);
    return numbers;
}

} // namespace

TEST_P(ImportAfterChanges, TheFilesRecordsChangedSinceArePresentWithTheirHoldingsNoneRefusedAndNoNumberTaken)
{
    const struct
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        { "the field tool adds a 300",
            [] {
                for (const QString& recno : fileNumbers())
                    ASSERT_EQ(EditStoredRecord(recno, {}, { QStringLiteral("300  $a附注") }, RecordTurn {}), 0);
            } },
        { "a cataloguer changes the title",
            [] {
                for (const QString& recno : fileNumbers()) {
                    MarcRecord record = LoadMarc(recno);
                    ASSERT_FALSE(record.recno.isEmpty());
                    ASSERT_EQ(DeleteMarcField(record, QStringLiteral("200")), 0);
                    ASSERT_EQ(AddMarcField(record,
                                  MarcField { FixedText<3>(u"200"), QStringLiteral("1 "),
                                      Sub(u'a', QStringLiteral("编目员改过的题名")) }),
                        0);
                    ASSERT_EQ(SaveMarc(record, 0), 0) << gErrDesc.toStdString();
                }
            } },
        { "repair job 1 writes the call numbers' field",
            [] {
                setParameter(QStringLiteral("18"), QStringLiteral("905d"));
                setParameter(QStringLiteral("14"), QString());
                ASSERT_EQ(InitBaseData(), 0);
                ASSERT_EQ(RebuildCallNoFields(JobRows {}), 0);
                ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM marc WHERE cata_oper = 'ADM'")), kRecords)
                    << "the job saved every record";
            } },
        { "the call-number rebuild gives another grade and type",
            [] {
                execute(QStringLiteral("DELETE FROM lend_grd WHERE lend_grd = '07'"));
                execute(QStringLiteral(
                    "INSERT INTO lend_grd (lend_grd, remark, code_use_flag) VALUES ('07', '重建', '1')"));
                CallNoRebuild options;
                options.lendGrade = true;
                options.grade = QStringLiteral("07");
                ASSERT_EQ(RebuildCallNos(options, JobRows {}), 0);
                execute(QStringLiteral("UPDATE call_no_lst SET circ_type_code = '09'"));
                ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM call_no_lst WHERE lend_grd = '07'")), kRecords);
            } },
        { "circulation marks each copy lost and moves it",
            [] { execute(QStringLiteral("UPDATE indi_acct SET book_stat_code = '05', location = 'Z'")); } },
        { "the repair job upper-cases the property numbers",
            [] {
                EXPECT_EQ(UpperCasePropNos(JobRows {}, GetSysInfo(13).toString()).succeeded, kRecords);
                ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM indi_acct WHERE prop_no LIKE 'PV%'")), kRecords);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : { "marc_idx", "marc_data", "marc", "call_no_lst", "item", "indi_acct", "marc_origin" })
            execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        const QString path = writeFile();
        QString log;
        const ImportProgress first = import(path, &log);
        ASSERT_EQ(first.newRecords, kRecords) << log.toStdString();
        ASSERT_EQ(holdings().size(), 2 * kRecords);

        c.change();
        if (HasFatalFailure())
            return;
        const QStringList stored = holdings();
        const QString registerBefore = rows(QStringLiteral("SELECT marc_number FROM marc_number")).value(0);

        const ImportProgress again = import(path, &log);
        EXPECT_EQ(again.errNum, 0) << log.toStdString();
        EXPECT_EQ(again.newRecords, 0) << log.toStdString();
        EXPECT_EQ(again.renumberedRecords, 0) << log.toStdString();
        EXPECT_EQ(again.presentRecords, kRecords) << log.toStdString();
        EXPECT_EQ(again.refusedCallNumbers + again.refusedCopies, 0) << log.toStdString();
        EXPECT_EQ(again.presentCallNumbers, kRecords) << log.toStdString();
        EXPECT_EQ(again.presentCopies, kRecords) << log.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")), fileNumbers())
            << "every record once, under its own number";
        EXPECT_EQ(holdings(), stored) << "the holdings kept where and as the change left them, none twice";
        EXPECT_EQ(rows(QStringLiteral("SELECT marc_number FROM marc_number")).value(0), registerBefore)
            << "no number taken";
    }
}

// A record the wizard stored under a number of its own (its file's number held by a cataloguer's record),
// edited since: the run again finds it there by where it came from, and stores it no second time.
TEST_P(ImportAfterChanges, ARecordUnderANumberOfItsOwnEditedSinceIsFoundThereByItsOrigin)
{
    MarcRecord cataloguers;
    ASSERT_NO_FATAL_FAILURE(
        cataloguersRecord({ QStringLiteral("005"), QStringLiteral("20240101000000.0") }, &cataloguers));
    const QString holder = store(cataloguers);
    const QString path = dir.filePath(QStringLiteral("one.iso"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbk::encode(BuildIso(
                    QList<TestField> { { QStringLiteral("001"), holder },
                        { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("文件的记录")) } }
                        + WizardHoldingsFields(QStringLiteral("X1")),
                    QStringLiteral("00000nam0 2200000   450 ")))
            + "\r\n");
    }
    QString log;
    ASSERT_EQ(import(path, &log).renumberedRecords, 1) << log.toStdString();
    const QStringList own = rows(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no <> '%1'").arg(holder));
    ASSERT_EQ(own.size(), 1);
    ASSERT_EQ(EditStoredRecord(own[0], {}, { QStringLiteral("300  $a附注") }, RecordTurn {}), 0);
    const QString registerBefore = rows(QStringLiteral("SELECT marc_number FROM marc_number")).value(0);

    const ImportProgress again = import(path, &log);
    EXPECT_EQ(again.newRecords + again.renumberedRecords, 0) << log.toStdString();
    EXPECT_EQ(again.presentRecords, 1) << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM call_no_lst")), own) << "its holdings once, on it";
    EXPECT_EQ(rows(QStringLiteral("SELECT marc_number FROM marc_number")).value(0), registerBefore);
}

// The file's record deleted since by another program, its origin's row left behind: the run again stores
// it once more where it was, under its own number or under the number a run before took for it, with its
// holdings; no error, no number taken.
TEST_P(ImportAfterChanges, ARecordDeletedSinceIsStoredAgainOnceWhereItWasAndNoNumberIsTaken)
{
    for (const bool ownNumber : { true, false }) {
        SCOPED_TRACE(ownNumber ? "under its own number" : "under a number of its own");
        for (const char* table : { "marc_idx", "marc_data", "marc", "call_no_lst", "item", "indi_acct", "marc_origin" })
            execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        // Under a number of its own: a cataloguer's record holds the file's first number.
        QString holder;
        if (!ownNumber) {
            MarcRecord cataloguers;
            ASSERT_NO_FATAL_FAILURE(cataloguersRecord({ QStringLiteral("001"), RecNo(kFirst) }, &cataloguers));
            cataloguers.recno = RecNo(kFirst);
            ASSERT_EQ(SaveMarc(cataloguers, 1), 0) << gErrDesc.toStdString();
            holder = cataloguers.recno;
        }
        const QString path = writeFile();
        QString log;
        ASSERT_EQ(import(path, &log).errNum, 0) << log.toStdString();
        const QStringList numbers = rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"));
        const QStringList stored = holdings();
        // The file's first record where the first run stored it.
        const QString where = ownNumber
            ? RecNo(kFirst)
            : rows(QStringLiteral("SELECT marc_rec_no FROM call_no_lst WHERE call_no = 'K%1'").arg(holdingsToken(kFirst))).value(0);
        ASSERT_NE(where, holder);
        deleteAsAnotherProgram(where);
        const QString registerBefore = rows(QStringLiteral("SELECT marc_number FROM marc_number")).value(0);

        const ImportProgress again = import(path, &log);
        EXPECT_EQ(again.errNum, 0) << log.toStdString();
        EXPECT_EQ(again.newRecords, 1) << log.toStdString();
        EXPECT_EQ(again.presentRecords, kRecords - 1) << log.toStdString();
        EXPECT_EQ(again.refusedCallNumbers + again.refusedCopies, 0) << log.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")), numbers)
            << "stored again where it was, once";
        EXPECT_EQ(holdings(), stored) << "its holdings with it again, none twice";
        EXPECT_EQ(rows(QStringLiteral("SELECT marc_number FROM marc_number")).value(0), registerBefore)
            << "no number taken";
        if (!ownNumber) {
            EXPECT_EQ(rows(QStringLiteral("SELECT m.marc_rec_no FROM marc m WHERE m.marc_rec_no = '%1'").arg(holder)),
                QStringList { holder });
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM call_no_lst WHERE marc_rec_no = '%1'").arg(holder)), 0)
                << "nothing on the cataloguer's record";
        }
    }
}

// The file's record deleted by another program, and a record of another's then stored new under that number:
// by the three-family import (the register set back, so that it numbers its record there), or with plain SQL
// by another client of the library that knows nothing of the wizard's origins. The record there is not the
// file's, though the deleted record's origin named the number. The run again leaves it alone and stores the
// file's record under a new number with its holdings.
TEST_P(ImportAfterChanges, ARecordAnotherStoredUnderALeftOriginsNumberIsNotTheFiles)
{
    const QString last = RecNo(kFirst + kRecords - 1);
    const auto threeFamilyImport = [&] {
        execute(QStringLiteral("UPDATE marc_number SET marc_number = %1").arg(kFirst + kRecords - 2));
        const QString other = dir.filePath(QStringLiteral("other.iso"));
        {
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(gbk::encode(BuildIso(
                        { { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("另一条")) } },
                        QStringLiteral("00000nam0 2200000   450 ")))
                + "\r\n");
        }
        frmMarcData w;
        PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
            ASSERT_TRUE(box.chooser->setFolder(dir.path()));
            ASSERT_TRUE(box.chooser->selectFile(QStringLiteral("other.iso")));
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
        w.optMarcLib[0]->setChecked(true);
        w.optMarcType[0]->setChecked(true);
        messages->answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        ASSERT_EQ(w.lblErrNum->text(), QStringLiteral("0"));
    };
    // Another client stores its record's header, data and index rows with its own inserts: here a copy of
    // a record keyed in elsewhere, under the freed number.
    const auto plainInserts = [&] {
        MarcRecord record;
        ASSERT_NO_FATAL_FAILURE(cataloguersRecord(
            { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("另一条")) }, &record));
        const QString keyed = store(record);
        for (const char* table : { "marc", "marc_data", "marc_idx" }) {
            const QStringList columns = columnNames(QString::fromLatin1(table));
            QStringList values = columns;
            values.replaceInStrings(QRegularExpression(QStringLiteral("^marc_rec_no$")), QStringLiteral("'%1'").arg(last));
            execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE marc_rec_no = '%4'")
                        .arg(QString::fromLatin1(table), columns.join(u','), values.join(u','), keyed));
        }
        for (const char* table : { "marc_idx", "marc_data", "marc" })
            execute(QStringLiteral("DELETE FROM %1 WHERE marc_rec_no = '%2'").arg(QString::fromLatin1(table), keyed));
    };
    const struct
    {
        const char* who;
        std::function<void()> storeOthersRecord;
    } cases[] = { { "the three-family import", threeFamilyImport }, { "another client's plain inserts", plainInserts } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        for (const char* table : { "marc_idx", "marc_data", "marc", "call_no_lst", "item", "indi_acct", "marc_origin" })
            execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        const QString path = writeFile();
        QString log;
        ASSERT_EQ(import(path, &log).newRecords, kRecords) << log.toStdString();
        deleteAsAnotherProgram(last);
        c.storeOthersRecord();
        if (HasFatalFailure())
            return;
        const auto othersThere
            = [&] { return ReadStoredMarcText(0, last).value_or(QString()).contains(QStringLiteral("另一条")); };
        ASSERT_TRUE(othersThere()) << "the other record took the number";
        const QString registerBefore = rows(QStringLiteral("SELECT marc_number FROM marc_number")).value(0);

        const ImportProgress again = import(path, &log);
        EXPECT_EQ(again.errNum, 0) << log.toStdString();
        EXPECT_EQ(again.presentRecords, kRecords - 1) << log.toStdString();
        EXPECT_EQ(again.renumberedRecords, 1) << log.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM call_no_lst WHERE marc_rec_no = '%1'").arg(last)), 0)
            << "nothing on the other record";
        EXPECT_TRUE(othersThere()) << "the other record as it was";
        const QStringList renumbered = rows(QStringLiteral("SELECT marc_rec_no FROM call_no_lst WHERE call_no = 'K%1'")
                                                .arg(holdingsToken(kFirst + kRecords - 1)));
        ASSERT_EQ(renumbered.size(), 1);
        EXPECT_GT(renumbered[0], registerBefore.rightJustified(10, u'0')) << "a number of its own";
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), kRecords + 1);
    }
}

OSTREL_STORE_PARAMS(ImportAfterChanges);
