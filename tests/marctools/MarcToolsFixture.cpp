/*
 * Gives the MARC tool tests their stored records, scripted message boxes and collected error
 * reports. SetUp extends the base store fixture with the reporter, base data and code tables. The
 * storing helpers save through SaveMarc and return record numbers, which the breaking and reading
 * helpers take as keys. Free functions at the end drive modal dialogs and connect child processes.
 */
#include "MarcToolsFixture.h"

#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "marc/FieldCursor.h"
#include "marc/IndexParams.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"

#include "support/ChildWorkstation.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void MarcToolsTest::SetUp()
{
    MarcStoreTest::SetUp();
    // A skip or fatal failure in the base SetUp ends only that function, so it has to be checked
    // here before the database is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    // Reports are collected as the program's reporter takes them: the error record and the run-time
    // error both cleared.
    ClearRuntimeError();
    SetMarcErrorReporter([this] {
        reports << gErrDesc;
        ClearRuntimeError();
        ClearErrorRecord();
    });
    ASSERT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
    messages = std::make_unique<ScriptedMessages>();
}

void MarcToolsTest::TearDown()
{
    messages.reset();
    MarcStoreTest::TearDown();
}

QString MarcToolsTest::store(MarcRecord record)
{
    // SaveMarc fills in recno on this by-value copy. The caller's record stays as it was and can
    // be stored repeatedly, each time as a new one.
    EXPECT_EQ(SaveMarc(record, 0), 0) << gErrDesc.toStdString();
    return record.recno;
}

QStringList MarcToolsTest::storeFixtures()
{
    QStringList numbers;
    // The first letter of the file name picks the type, so the four numbers come back in the order
    // C, C, U, U.
    for (const char* file : { "cnmarc.iso", "usmarc.iso" })
        for (int i = 0; i < 2; ++i)
            numbers << store(fixtureRecord(file, i, 0, file[0] == 'c' ? QStringLiteral("C") : QStringLiteral("U")));
    store(fixtureRecord("authority.iso", 0, 2, QStringLiteral("c")));
    store(fixtureRecord("authority.iso", 1, 2, QStringLiteral("u")));
    return numbers;
}

QStringList MarcToolsTest::storeSharedRecords(const QStringList& folders)
{
    QStringList numbers;
    for (const QString& folder : folders) {
        for (const QString& file : SharedMarcFiles(folder)) {
            // Held in a named variable because the views in the loop below own no bytes.
            const QByteArray bytes = SharedMarcFile(file);
            for (QByteArrayView iso : SplitIsoRecords(bytes)) {
                MarcRecord r;
                if (IsoBytesToMarc(iso, r) < 0)
                    continue;
                r.kind = 0;
                r.marc_type = QStringLiteral("U");
                r.doc_type = QStringLiteral("03");
                r.lang = QStringLiteral("eng");
                // A MARC-8 record whose bytes are no GBK text is refused by the storage.
                if (SaveMarc(r, 0) == 0)
                    numbers << r.recno;
            }
        }
    }
    // Refused saves may have left reports; dropping them lets a later check for empty reports
    // judge the tool's run alone.
    reports.clear();
    return numbers;
}

void MarcToolsTest::execute(const QString& sql)
{
    EXPECT_TRUE(gOraDatabase->connection().exec(sql)) << gOraDatabase->LastServerErrText().toStdString();
}

void MarcToolsTest::breakStoredText(const QString& recno)
{
    // The text is spread over rows by data_serial; a continuation row left behind would still hold
    // old text.
    execute(QStringLiteral("DELETE FROM marc_data WHERE marc_rec_no = '%1' AND data_serial > 0").arg(recno));
    execute(QStringLiteral("UPDATE marc_data SET marc01 = 'broken', marc02 = NULL, marc03 = NULL "
                           "WHERE marc_rec_no = '%1'")
                .arg(recno));
}

QStringList MarcToolsTest::storedFields(const QString& recno)
{
    return FieldList(LoadMarc(recno));
}

QStringList MarcToolsTest::storedTitles(const QStringList& recnos)
{
    QString sql = QStringLiteral("SELECT marc_rec_no FROM marc");
    if (!recnos.isEmpty())
        sql += QStringLiteral(" WHERE marc_rec_no IN ('%1')").arg(recnos.join(QStringLiteral("','")));
    QStringList found;
    for (const QString& recno : rows(sql)) {
        // The cursor keeps its place between calls, so each record's search has to start afresh.
        ResetMarcCursor();
        found << NextSubfieldValue(load(0, recno), u"200a");
    }
    // The query sets no order, so sorting makes the result comparable.
    found.sort();
    return found;
}

QString MarcToolsTest::logText()
{
    return TodaysLogLines().join(u'\n');
}

QString RecNo(int n)
{
    // Pads with zeros to ten digits: 12 becomes 0000000012.
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

void typeIntoNextDialog(QList<QString> texts)
{
    // Call this before opening the dialog: the timer fires from the dialog's own event loop. The
    // texts are captured by value because this function has returned by then.
    QTimer::singleShot(0, [texts] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        const QList<QLineEdit*> boxes = dialog->findChildren<QLineEdit*>();
        for (int i = 0; i < texts.size() && i < boxes.size(); ++i)
            QTest::keyClicks(boxes[i], texts[i]);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
}

bool connectChild(const QStringList& arguments)
{
    return ConnectChildWorkstation(arguments, LoadMarcIndexParams);
}

std::unique_ptr<CommitAnswerRelay> MarcToolsTest::connectThroughRelay()
{
    if (std::get<0>(GetParam()) != TestBackend::Postgres) {
        // GTEST_SKIP returns without a value, which this return type does not allow; the lambda
        // takes that return, and the caller must check for null.
        [] { GTEST_SKIP() << "a connection to a server"; }();
        return nullptr;
    }
    return ConnectProgramThroughRelay(*database);
}
