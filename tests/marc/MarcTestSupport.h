#pragma once

#include "marc/MarcRecord.h"
#include "support/QtPrinters.h"
#include "support/SharedData.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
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
// Every file of the shared data's marc/<folder> whatever its name ends with (".dat", ".iso", ".bin" ...),
// but its README: the folders of other libraries' files (outside, real2 and their conversions).
QStringList EverySharedMarcFile(const QString& folder);
// Whether Qt's converter of a code page (an outside reader, not the engine's decoding) reads bytes
// without an error; its text into text, when given.
template <typename Codec> bool ReadsAs(Codec codec, QByteArrayView bytes, QString* text = nullptr)
{
    QStringDecoder decoder(codec, QStringDecoder::Flag::Stateless); // bytes cut short are an error too
    const QString read = decoder(bytes);
    if (text)
        *text = read;
    return decoder.isValid() && !decoder.hasError();
}

// The records of every shared folder whose leader says UTF-8 (position 10 "a") and whose data part is
// no UTF-8, as the file reader hands them out, one a line; what an outside reader makes of them.
struct Utf8LeaderRecords
{
    QByteArray lines;
    int records = 0;
    int damaged = 0; // no GB18030 either: damaged UTF-8
    int lackGbk = 0; // GB18030 with characters GBK lacks (four-byte ones): plain storage refuses them
};
Utf8LeaderRecords SharedRecordsBehindAUtf8Leader();

// The folders of the shared data a rule that decides how a record is read or refused is tried on.
inline const QStringList kEverySharedMarcFolder { "real", "gbk", "outside", "outside/gbk", "real2", "real2/gbk",
    "real2/gb18030" };

// The record parsed from text; the test fails when it is refused.
MarcRecord Parsed(const QString& iso);
// Every field text of a record, in directory order, tag first ("200|1 \x1Fa...").
QStringList FieldList(const MarcRecord& record);
