/*
 * Builds, parses and finds MARC records for the tests, and sets the engine's global parameters
 * without a database. BuildIso and BuildIsoBytes compute the lengths and offsets of an ISO 2709
 * record, so a test states only tags and bodies; Parsed and FieldList turn such a record into
 * comparable text. SetIndexParams fills global tables that stay until ClearIndexParams is called.
 * The remaining helpers read sample files, or collect from them the records whose leader claims
 * UTF-8 while their data is not.
 */
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "marc/FieldCursor.h"
#include "marc/IndexParams.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "platform/text/Gbk.h"
#include "support/TestDataFolder.h"

#include <QDir>
#include <QFile>

// Saves the current mode so that the destructor can restore it; nested objects therefore unwind
// correctly.
StorageMode::StorageMode(bool wide)
    : m_saved(gUnicodeMarc)
{
    gUnicodeMarc = wide;
}

StorageMode::~StorageMode()
{
    gUnicodeMarc = m_saved;
}

std::string ModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Wide" : "Plain";
}

namespace {

// Places each group in the next free row of its own type column. Types 0, 2, 0 land in row 0
// column 0, row 0 column 2 and row 1 column 0. The counters start at zero, so the table has to be
// empty on entry, and each type must be below kMarcTypeCount.
void fillGroups(MarcGroupTable& table, const QList<TestGroup>& groups)
{
    std::array<int, kMarcTypeCount> rows {};
    for (const TestGroup& g : groups) {
        const int row = rows[g.type]++;
        if (table.size() <= row)
            table.resize(row + 1);
        table[row][g.type] = MarcIndexGroup { g.grp, g.fields, g.grp, g.stopword };
    }
}

} // namespace

void SetIndexParams(const QList<TestGroup>& index, const QList<TestGroup>& list)
{
    gIdxParams.clear();
    gListParams.clear();
    fillGroups(gIdxParams, index);
    fillGroups(gListParams, list);
    // Both tables get the size of the longer one plus one row of default groups. An empty index
    // list and 11 list rows give a count of 11 and two tables of 12 rows.
    gIdxParamRows = short(qMax(gIdxParams.size(), gListParams.size()));
    gIdxParams.resize(gIdxParamRows + 1);
    gListParams.resize(gIdxParamRows + 1);
}

void ClearIndexParams()
{
    gIdxParams.clear();
    gListParams.clear();
    gIdxParamRows = 0;
    gTitleFieldsCn.clear();
    gTitleFieldsUs.clear();
    // The mode and stopword containers are filled with empty strings, not cleared, so they keep
    // their size and can still be indexed by type.
    gShortIdxModes.fill(QString());
    gShortIdxGroups.clear();
    gStopwords.fill(QString());
    gIdxContLen = 30;
}

QString Sub(QChar code, const QString& value)
{
    return QString(QChar(Iso::SubfieldMark)) + code + value;
}

QString BuildIso(const QList<TestField>& fields, const QString& leader)
{
    QString dir;
    QString data;
    qsizetype start = 0;
    for (const TestField& f : fields) {
        const QString body = f.body + QChar(Iso::FieldEnd);
        // Lengths and offsets count GBK bytes, not QString characters, so a Chinese character adds
        // two.
        const qsizetype length = gbk::encode(body).size();
        dir += f.tag + QStringLiteral("%1%2").arg(length, 4, 10, QLatin1Char('0')).arg(start, 5, 10, QLatin1Char('0'));
        data += body;
        start += length;
    }
    data += QChar(Iso::RecordEnd);
    // The base address is the 24-character leader, 12 characters per directory entry and the
    // directory's end mark. One field with a 10-character body has length 11, base 24 + 12 + 1 =
    // 37 and total 37 + 11 + 1 = 49, the last 1 being the record mark.
    const qsizetype base = 24 + dir.size() + 1;
    QString head = leader;
    head.replace(0, 5, QStringLiteral("%1").arg(base + start + 1, 5, 10, QLatin1Char('0')));
    head.replace(12, 5, QStringLiteral("%1").arg(base, 5, 10, QLatin1Char('0')));
    return head + dir + QChar(Iso::FieldEnd) + data;
}

// Does the same on raw bytes, for bodies in any encoding or with damaged data. No conversion takes
// place, so the sizes are simply those of the arrays.
QByteArray BuildIsoBytes(const QList<std::pair<QByteArray, QByteArray>>& fields, QByteArray leader)
{
    QByteArray dir;
    QByteArray data;
    for (const auto& [tag, bytes] : fields) {
        const QByteArray body = bytes + char(Iso::FieldEnd);
        dir += tag + QByteArray::number(body.size()).rightJustified(4, '0')
            + QByteArray::number(data.size()).rightJustified(5, '0');
        data += body;
    }
    data += char(Iso::RecordEnd);
    const qsizetype base = 24 + dir.size() + 1;
    // The record mark is already part of data here, so no extra 1 is added to the total.
    leader.replace(0, 5, QByteArray::number(base + data.size()).rightJustified(5, '0'));
    leader.replace(12, 5, QByteArray::number(base).rightJustified(5, '0'));
    return leader + dir + char(Iso::FieldEnd) + data;
}

// Gives the form to expect after writing: an "a" at leader offset 9 becomes a blank and all else
// stays. The argument is a copy, so the caller's text is unchanged.
QString WrittenBack(QString iso)
{
    if (iso.size() > 9 && iso[9] == u'a')
        iso[9] = u' ';
    return iso;
}

QByteArray WrittenBack(QByteArray iso)
{
    if (iso.size() > 9 && iso[9] == 'a')
        iso[9] = ' ';
    return iso;
}

QByteArray TestDataFile(const QString& name)
{
    QFile f(TestDataFolder() + QStringLiteral("/marc/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

QByteArray SharedMarcFile(const QString& relativePath)
{
    QFile f(SharedDataFolder() + QStringLiteral("/marc/") + relativePath);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relativePath.toStdString();
    return f.readAll();
}

QStringList SharedMarcFiles(const QString& folder)
{
    QStringList out;
    if (!HasSharedMarcFiles(folder))
        return out;
    const QDir dir(SharedDataFolder() + QStringLiteral("/marc/") + folder);
    // Names come back with their folder in front, ready to pass to SharedMarcFile, and sorted so
    // that runs are repeatable.
    for (const QString& name : dir.entryList({ QStringLiteral("*.mrc") }, QDir::Files, QDir::Name))
        out << folder + u'/' + name;
    return out;
}

QStringList EverySharedMarcFile(const QString& folder)
{
    QStringList out;
    if (!HasSharedMarcFiles(folder))
        return out;
    const QDir dir(SharedDataFolder() + QStringLiteral("/marc/") + folder);
    // Takes files of any extension except .md notes.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (!name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
            out << folder + u'/' + name;
    return out;
}

Utf8LeaderRecords SharedRecordsBehindAUtf8Leader()
{
    Utf8LeaderRecords out;
    for (const QString& folder : kEverySharedMarcFolder) {
        for (const QString& file : EverySharedMarcFile(folder)) {
            IsoFileReader reader(SharedDataFolder() + QStringLiteral("/marc/") + file);
            if (!reader.open(nullptr))
                continue;
            IsoFilePiece piece;
            while (reader.next(piece)) {
                const QByteArray& bytes = piece.bytes;
                // The size test comes first because the leader byte at offset 9 is read right
                // after it.
                if (!piece.isRecord || bytes.size() < kLeaderSize || bytes[9] != 'a' || bytes.startsWith('U'))
                    continue;
                bool digits = false;
                const int base = bytes.mid(12, 5).toInt(&digits);
                // The base must lie inside the record for the slice below. Records containing a
                // newline are left out because the output puts one record on each line.
                if (!digits || base >= bytes.size() || bytes.contains('\n'))
                    continue;
                const QByteArrayView data = QByteArrayView(bytes).sliced(base);
                // Data that reads as UTF-8 agrees with its leader and is not wanted; pure ASCII
                // falls out here too.
                if (ReadsAs(QStringDecoder::Utf8, data))
                    continue;
                out.lines += bytes + "\r\n";
                ++out.records;
                // GB18030 covers all of GBK, so it is tried first. A record failing it counts as
                // damaged only; one that passes but fails GBK counts as lackGbk, and the rest are
                // in records alone.
                if (!ReadsAs("GB18030", data))
                    ++out.damaged;
                else if (!ReadsAs("GBK", data))
                    ++out.lackGbk;
            }
        }
    }
    return out;
}

MarcRecord Parsed(const QString& iso)
{
    MarcRecord r;
    QString why;
    // A parse failure is recorded with its reason, but the record is still returned because ASSERT
    // cannot be used here.
    EXPECT_EQ(IsoToMarc(iso, r, &why), 0) << why.toStdString();
    return r;
}

QStringList FieldList(const MarcRecord& record)
{
    QStringList out;
    for (int i = 0; i < record.count; ++i)
        out << record.dir[i].tag.text() + u'|' + MarcFieldText(record, i);
    return out;
}
