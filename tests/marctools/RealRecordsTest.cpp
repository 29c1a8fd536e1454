// The tools over records written by libraries (the shared GBK records), stored through SaveMarc.
#include "MarcToolsFixture.h"

#include "marc/Iso2709.h"
#include "marctools/frmRebuiltMarc.h"
#include "marctools/frmRebuiltMarcIDX.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

class RealRecords : public MarcToolsTest
{
protected:
    // Every record of the shared GBK files that parses, stored; the numbers in order.
    QStringList storeSharedRecords()
    {
        QStringList numbers;
        for (const QString& file : SharedMarcFiles(QStringLiteral("gbk"))) {
            const QByteArray bytes = SharedMarcFile(file);
            for (QByteArrayView iso : SplitIsoRecords(bytes)) {
                MarcRecord r;
                if (IsoBytesToMarc(iso, r) < 0)
                    continue;
                r.kind = 0;
                r.marc_type = QStringLiteral("U");
                r.doc_type = QStringLiteral("03");
                r.lang = QStringLiteral("eng");
                numbers << store(r);
            }
        }
        reports.clear();
        return numbers;
    }
};

TEST_P(RealRecords, TheToolsRunOverEveryRecordAndLeaveItsFieldsAsTheyWere)
{
    if (SharedMarcFiles(QStringLiteral("gbk")).isEmpty())
        GTEST_SKIP() << "no shared MARC records";
    const QStringList numbers = storeSharedRecords();
    ASSERT_GT(numbers.size(), 100);
    QList<QStringList> before, indexBefore;
    for (const QString& recno : numbers) {
        before << storedFields(recno);
        indexBefore << indexRows(0, recno);
    }

    {
        frmRebuiltMarc w;
        messages->answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdStart, Qt::LeftButton);
        EXPECT_EQ(w.lblNum->text(), QStringLiteral("0"));
    }
    {
        frmRebuiltMarcIDX w;
        messages->answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdStart, Qt::LeftButton);
        EXPECT_EQ(w.lblCurMarcNum->text(), numbers.last());
    }
    EXPECT_EQ(messages->codes(), (QStringList { QStringLiteral("QBM009"), QStringLiteral("QBM005") }))
        << messages->texts().join(u'\n').toStdString();
    for (int i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(storedFields(numbers[i]), before[i]) << numbers[i].toStdString();
        EXPECT_EQ(indexRows(0, numbers[i]), indexBefore[i]) << numbers[i].toStdString();
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

OSTREL_STORE_PARAMS(RealRecords);

} // namespace
