#pragma once

#include "MarcStoreSupport.h"

#include "support/CommitAnswerRelay.h"
#include "support/ScriptedMessages.h"

#include <QStringList>

#include <memory>

// Stored records for the MARC tools on both backends and storage modes, with the message texts and
// code tables of a started program: the records of tests/data/marc saved through SaveMarc (the four
// bibliographic ones first, numbered 1 to 4, then the two authority records).
class MarcToolsTest : public MarcStoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Saves the fixture records; returns the bibliographic numbers.
    QStringList storeFixtures();
    // Every record of the shared files of the folders that parses and that the storage takes, stored as
    // USMARC; the numbers in order.
    QStringList storeSharedRecords(const QStringList& folders = { QStringLiteral("gbk") });
    // Saves a record (mode 0) and returns its number; the test fails when it does not save.
    static QString store(MarcRecord record);
    // Replaces a record's stored text with text that is no ISO 2709 record.
    static void breakStoredText(const QString& recno);
    static void execute(const QString& sql);
    // The fields of the stored bibliographic record, as FieldList gives them.
    static QStringList storedFields(const QString& recno);
    // The titles (200$a) of the stored bibliographic records, sorted: each record once by content shows
    // each title once. recnos: only those records (all when empty).
    static QStringList storedTitles(const QStringList& recnos = {});
    // The day's log as written so far.
    static QString logText();
    // The program connected again to the shared server through a relay that can keep a COMMIT's answer
    // from it; null when the test is skipped (the embedded database has no connection to cut) or has
    // failed.
    std::unique_ptr<CommitAnswerRelay> connectThroughRelay();

    std::unique_ptr<ScriptedMessages> messages;
};

// A fresh record number as the tools write it.
QString RecNo(int n);

// Answers the next modal dialog by typing into its boxes and clicking OK.
void typeIntoNextDialog(QList<QString> texts);

// The program in a process of its own (program folder, TMP folder), as a workstation runs it.
bool connectChild(const QStringList& arguments);
