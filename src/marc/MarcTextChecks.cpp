/*
 * Finds the first character that a record cannot be stored with and names the field or part
 * holding it. The searches work on characters or on GBK bytes, depending on the storage, but
 * directory entries count GBK bytes. A character position is therefore turned into a byte offset
 * before placeOfByte looks up its field.
 */
#include "marc/MarcTextChecks.h"

#include "platform/text/Gbk.h"

namespace {

const QString kLeader = QStringLiteral("头标区");
const QString kDirectory = QStringLiteral("目次区");
const QString kData = QStringLiteral("数据区");

qsizetype findNul(QStringView text)
{
    return text.indexOf(QChar(0));
}

// The place of a byte of the data part: the first field that covers it, else the data part.
QString placeOfByte(const std::vector<MarcDirEntry>& dir, int used, qint64 byte)
{
    for (int i = 0; i < used; ++i) {
        const MarcDirEntry& e = dir[i];
        // The end is exclusive: start 10 and length 5 cover bytes 10 to 14. The sum is taken in 64
        // bits so that large directory numbers cannot overflow.
        if (byte >= e.start && byte < qint64(e.start) + e.length)
            return MarcFieldPlace(e.tag);
    }
    return kData;
}

} // namespace

QString MarcFieldPlace(const FixedText<3>& tag)
{
    return QStringLiteral("字段") + tag.text();
}

MarcCharFault FindNulChar(const MarcRecord& record)
{
    if (const qsizetype at = findNul(record.leader.view()); at >= 0)
        return { kLeader, gbk::describeChar(record.leader.view(), at) };
    const int used = UsedEntries(record);
    for (int i = 0; i < used; ++i) {
        if (const qsizetype at = findNul(record.dir[i].tag.view()); at >= 0)
            return { kDirectory, gbk::describeChar(record.dir[i].tag.view(), at) };
    }
    if (record.data.isWide()) {
        const QString& text = record.data.wideText();
        const qsizetype at = findNul(text);
        if (at < 0)
            return {};
        // The GBK length of the text before the character is its byte offset: after one Chinese
        // character and one letter, index 2 becomes byte 3.
        return { placeOfByte(record.dir, used, gbk::byteLength(QStringView(text).left(at))),
            gbk::describeChar(text, at) };
    }
    // A zero byte is never the second half of a GBK character, so a plain byte search is exact and
    // its index is already the offset.
    const qsizetype at = record.data.gbkBytes().indexOf('\0');
    if (at < 0)
        return {};
    return { placeOfByte(record.dir, used, at), gbk::describeChar(QString(QChar(0)), 0) };
}

MarcCharFault FindCharGbkLacks(QStringView dataText, const std::vector<MarcDirEntry>& dir)
{
    const qsizetype at = gbk::firstMissing(dataText);
    if (at < 0)
        return {};
    return { placeOfByte(dir, int(dir.size()), gbk::byteLength(dataText.left(at))), gbk::describeChar(dataText, at) };
}

MarcCharFault FindCharGbkLacks(const MarcRecord& record)
{
    if (!record.data.isWide())
        return {}; // GBK bytes hold only what GBK has
    // The other overload searches every entry it is given, so entries beyond the used count are
    // left out here.
    const std::vector<MarcDirEntry> used(record.dir.begin(), record.dir.begin() + UsedEntries(record));
    return FindCharGbkLacks(record.data.wideText(), used);
}

QString GbkLacksReason(const MarcCharFault& fault)
{
    return QStringLiteral("%1含有GBK没有的字符%2：MARC数据按GBK存放时存不下这个字符（宽字符存储方式能保存它）。")
        .arg(fault.place, fault.character);
}
