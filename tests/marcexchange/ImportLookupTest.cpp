// The wizard's look-up of a file's record under another number than its own: when the record's number
// belongs to another record, the file's record is looked for by its whole content, so that a run that reads
// the file again finds it under the number a run before gave it, and no other record is taken for it. Run
// on both backends and storage forms, in the test program, with a cataloguer's records saved before.
#include "MarcTestSupport.h"
#include "WizardImportFixture.h"

#include "marc/Iso2709.h"
#include "marc/RecordSaving.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/MarcExchangeParam.h"
#include "platform/text/Gbk.h"
#include "support/TestProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

TestField titleField(const QString& title)
{
    return { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', title) };
}

class ImportLookup : public WizardImportTest
{
protected:
    // A cataloguer's record saved by hand with the fields given, numbered as the catalogue window's save numbers it.
    static QString save(const QList<TestField>& fields)
    {
        MarcRecord record;
        QString why;
        EXPECT_EQ(IsoBytesToMarc(gbk::encode(BuildIso(fields)), record, &why), 0) << why.toStdString();
        record.kind = 0;
        record.marc_type = FixedText<1>(u"C");
        record.doc_type = FixedText<2>(u"01");
        record.use_flag = FixedText<1>(u"4");
        record.cata_oper = FixedText<4>(u"ADM");
        return store(record);
    }
    // The wizard's import of one record with the fields given, in a file of its own, and its log (in log);
    // the log is set aside, so that a run after it on the same file reads the file whole.
    ImportProgress importRecord(const QList<TestField>& fields, QString* log)
    {
        QFile f(dir.filePath(QStringLiteral("in.iso")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbk::encode(BuildIso(fields)) + "\r\n");
        f.close();
        const ImportProgress p = RunWizardImport(f.fileName());
        QFile written(p.logPath);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        *log = gbk::decode(written.readAll());
        written.close();
        EXPECT_TRUE(QFile::remove(p.logPath));
        return p;
    }
    static QStringList holdingsOn(const QString& recno)
    {
        return rows(QStringLiteral("SELECT call_no FROM call_no_lst WHERE marc_rec_no = '%1'").arg(recno))
            + rows(QStringLiteral("SELECT prop_no FROM indi_acct WHERE marc_rec_no = '%1'").arg(recno));
    }
};

const QString kDate = QStringLiteral("20240315101010.0");

} // namespace

// The file's record carries the number of a cataloguer's record. Other cataloguer's records share the
// file record's title, and so its index terms, but not its content (one field more, one value other): none
// of them is taken for the file's record, none gets its holdings, and the file's record is stored under a
// number of its own with them.
TEST_P(ImportLookup, ARecordThatSharesTheFileRecordsTermsButNotItsContentIsNeverTakenForIt)
{
    const QString title = QStringLiteral("共同的题名");
    const QString holder = save({ { QStringLiteral("005"), kDate }, titleField(QStringLiteral("另一题名")) });
    const QStringList alike {
        save({ { QStringLiteral("005"), kDate }, titleField(title),
            { QStringLiteral("300"), QStringLiteral("  ") + Sub(u'a', QStringLiteral("另一条记录的附注")) } }),
        save({ { QStringLiteral("005"), QStringLiteral("20230101000000.0") }, titleField(title) }),
    };
    QString log;
    const ImportProgress p = importRecord(
        QList<TestField> { { QStringLiteral("001"), holder }, { QStringLiteral("005"), kDate }, titleField(title) }
            + WizardHoldingsFields(QStringLiteral("F1")),
        &log);
    EXPECT_EQ(p.errNum, 0);
    EXPECT_EQ(p.presentRecords + p.storedMeanwhile, 0) << log.toStdString();
    EXPECT_EQ(p.renumberedRecords, 1);
    for (const QString& other : alike + QStringList { holder })
        EXPECT_TRUE(holdingsOn(other).isEmpty()) << other.toStdString();
    const QStringList own
        = rows(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no NOT IN ('%1', '%2', '%3')")
                   .arg(holder, alike[0], alike[1]));
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(holdingsOn(own[0]), (QStringList { "KF1", "PF1" }));
    EXPECT_TRUE(log.contains(QStringLiteral("文件中的这条记录存为新记录") + own[0])) << log.toStdString();
}

// A file's record the index makes no term of, whose number a cataloguer's record holds: stored under a
// number of its own, it is found there by its content when the file is read again, beside another record
// without terms, and is neither stored twice nor given its holdings twice.
TEST_P(ImportLookup, ARecordWithoutIndexTermsIsFoundUnderItsNewNumberWhenTheFileIsReadAgain)
{
    const QString holder = save({ { QStringLiteral("005"), kDate }, titleField(QStringLiteral("编目员的记录")) });
    const QString untermed = save({ { QStringLiteral("005"), kDate },
        { QStringLiteral("801"),
            QStringLiteral(" 0") + Sub(u'a', QStringLiteral("CN")) + Sub(u'b', QStringLiteral("乙馆")) } });
    const QList<TestField> fields
        = QList<TestField> { { QStringLiteral("001"), holder }, { QStringLiteral("005"), kDate },
              { QStringLiteral("801"),
                  QStringLiteral(" 0") + Sub(u'a', QStringLiteral("CN")) + Sub(u'b', QStringLiteral("甲馆")) } }
        + WizardHoldingsFields(QStringLiteral("N1"));
    QString log;
    const ImportProgress first = importRecord(fields, &log);
    ASSERT_EQ(first.renumberedRecords, 1) << log.toStdString();
    const QStringList stored = rows(
        QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no NOT IN ('%1', '%2')").arg(holder, untermed));
    ASSERT_EQ(stored.size(), 1);
    ASSERT_EQ(
        count(
            QStringLiteral("SELECT count(*) FROM marc_idx WHERE marc_rec_no IN ('%1', '%2')").arg(stored[0], untermed)),
        0)
        << "the index makes no term of either";

    const ImportProgress again = importRecord(fields, &log);
    EXPECT_EQ(again.errNum, 0);
    EXPECT_EQ(again.newRecords, 0) << log.toStdString();
    EXPECT_EQ(again.presentRecords, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), 3);
    EXPECT_EQ(holdingsOn(stored[0]), (QStringList { "KN1", "PN1" }));
    EXPECT_TRUE(holdingsOn(untermed).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("文件中的这条记录此前已存为记录") + stored[0])) << log.toStdString();
}

OSTREL_STORE_PARAMS(ImportLookup);
