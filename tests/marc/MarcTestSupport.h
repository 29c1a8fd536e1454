#pragma once

#include "marc/MarcRecord.h"
#include "support/QtPrinters.h"
#include "support/SharedData.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include <gtest/gtest.h>

#include <ostream>

// Runs a test in one storage mode and restores the flag afterwards.
class StorageMode
{
public:
    explicit StorageMode(bool wide);
    ~StorageMode();

private:
    bool m_saved;
};

// Tests that run once in plain and once in wide-character mode.
class BothModes : public ::testing::TestWithParam<bool>
{
protected:
    BothModes()
        : m_mode(GetParam())
    {
    }

private:
    StorageMode m_mode;
};
std::string ModeName(const ::testing::TestParamInfo<bool>& info);
#define OSTREL_BOTH_MODES(Suite) INSTANTIATE_TEST_SUITE_P(Modes, Suite, ::testing::Bool(), ModeName)

// One group of the index parameters as a test sets them.
struct TestGroup
{
    int type; // MARC type index
    QString grp;
    QString fields;
    short stopword = 0;
};
// Replaces the in-memory index and list-display groups, each type's rows in the order given; the
// tables grow as the loader grows them (rows 0 to gIdxParamRows, the last one empty).
void SetIndexParams(const QList<TestGroup>& index, const QList<TestGroup>& list = {});
// Empties every in-memory index parameter and sets the term length back to 30.
void ClearIndexParams();

// "\x1F" + code + value.
QString Sub(QChar code, const QString& value);

struct TestField
{
    QString tag;
    QString body; // indicators and subfields, or a control field's value
};

// ISO 2709 text of the fields, laid out here (not by the engine): directory, record length and base
// address computed from the GBK bytes of the fields.
QString BuildIso(const QList<TestField>& fields, const QString& leader = QStringLiteral("00000nam0 2200000   450 "));

// ISO 2709 bytes of fields given as bytes (tag, indicators and subfields), laid out here: directory,
// record length and base address count those bytes, whatever encoding they are in.
QByteArray BuildIsoBytes(const QList<std::pair<QByteArray, QByteArray>>& fields, QByteArray leader);

// A record's text or bytes as the engine writes them back: leader position 10 blank where it was "a"
// (the data the engine holds is never UTF-8).
QString WrittenBack(QString iso);
QByteArray WrittenBack(QByteArray iso);

// A file of tests/data/marc, or of the shared folder of real records.
QByteArray TestDataFile(const QString& name);
QByteArray SharedMarcFile(const QString& relativePath);
QStringList SharedMarcFiles(const QString& folder);

// The record parsed from text; the test fails when it is refused.
MarcRecord Parsed(const QString& iso);
// Every field text of a record, in directory order, tag first ("200|1 \x1Fa...").
QStringList FieldList(const MarcRecord& record);
