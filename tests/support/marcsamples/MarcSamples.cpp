/*
 * Generates bibliographic records in ISO 2709 form from a seeded random generator. GenerateRecord
 * makes a Builder for one record, draws the size and field count to aim at, and passes it to
 * cnmarc or usmarc. These append fields one by one to a single data buffer, while the Builder
 * notes each tag, start and length; finish() then puts the leader and the directory in front, so
 * it has to come last. Values depend on the order of the draws: one more draw changes everything
 * after it in that record.
 */
#include "MarcSamples.h"

#include "platform/text/Gbk.h"

#include <QString>
#include <QVector>

#include <random>

namespace marcsamples {
namespace {

// Picked by index, so each character must be a single QChar, and two bytes long in GBK, because
// filler() counts on that.
const QString kHanzi
    = QStringLiteral("中国图书馆学会年鉴研究信息检索理论方法出版社北京上海科学技术文献历史文化经济社会发展教育"
                     "计算机网络数据管理系统设计实现应用基础程序语言现代汉语词典古籍整理文学艺术哲学思想政治法律"
                     "地理环境资源农业工业医学生物化学物理数学天文论文集报告丛书第一二三四五六七八九十卷期年月日");
const char* const kPinyin[] = { "zhong", "guo", "tu", "shu", "guan", "xue", "hui", "nian", "jian", "yan", "jiu", "xin",
    "xi", "jian", "suo", "li", "lun", "fang", "fa", "chu", "ban", "she" };
const char* const kWords[] = { "library", "history", "of", "the", "science", "China", "information", "retrieval",
    "systems", "modern", "studies", "and", "culture", "economic", "development", "annual", "report", "collected",
    "papers", "national", "education", "network", "data" };

// The separators of ISO 2709: before a subfield code, after a field or the directory, and after
// the record.
constexpr char kMark = 0x1F;
constexpr char kFieldEnd = 0x1E;
constexpr char kRecordEnd = 0x1D;

class Builder
{
public:
    // Seed and number are mixed modulo 2^32. A plain sum would make record 1 of seed 1 equal to
    // record 0 of seed 2; with the factor, the seeds 1 and 2 start at 2654435761 and 1013904226.
    // Each record has its own generator and so does not depend on those before it.
    Builder(quint32 seed, int n)
        : m_rng(seed * 2654435761u + quint32(n))
    {
    }

    // Both ends are included, which is why the callers pass size - 1 as the upper one.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    QString hanzi(int count)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += kHanzi[between(0, int(kHanzi.size()) - 1)];
        return s;
    }
    QString pinyin(int count)
    {
        QStringList w;
        for (int i = 0; i < count; ++i)
            w << QString::fromLatin1(kPinyin[between(0, int(std::size(kPinyin)) - 1)]);
        return w.join(u' ');
    }
    QString words(int count)
    {
        QStringList w;
        for (int i = 0; i < count; ++i)
            w << QString::fromLatin1(kWords[between(0, int(std::size(kWords)) - 1)]);
        return w.join(u' ');
    }
    QString digits(int count)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + between(0, 9));
        return s;
    }

    void control(const char* tag, const QString& value) { add(tag, gbk::encode(value)); }
    void data(const char* tag, const char* ind, std::initializer_list<std::pair<char, QString>> subfields)
    {
        // Exactly two indicator bytes are read, so ind must hold two characters, blanks included.
        // "0 " with subfield a "chi" makes 2 + 2 + 3 = 7 bytes.
        QByteArray body(ind, 2);
        for (const auto& [code, value] : subfields) {
            body += kMark;
            body += code;
            body += gbk::encode(value);
        }
        add(tag, body);
    }

    int dataBytes() const { return int(m_data.size()); }
    int fieldCount() const { return int(m_tags.size()); }

    QByteArray finish(const char* leader)
    {
        QByteArray dir;
        // Twelve characters a field: tag, length in four digits, start in five. A first field 001
        // of 12 characters gives "001" "0013" "00000". rightJustified pads but does not cut, so a
        // field above 9999 bytes would shift all entries behind it.
        for (int i = 0; i < m_tags.size(); ++i)
            dir += m_tags[i] + QByteArray::number(m_lengths[i]).rightJustified(4, '0')
                + QByteArray::number(m_starts[i]).rightJustified(5, '0');
        // Leader, directory and the field end after the directory: 20 fields give 24 + 240 + 1 =
        // 265. Starts in the directory count from this position.
        const int base = 24 + int(dir.size()) + 1;
        const int total = base + int(m_data.size()) + 1;
        // The leader must have 24 characters; the zeros at 0 to 4 and 12 to 16 only hold the place
        // of the two numbers.
        QByteArray out(leader, 24);
        out.replace(0, 5, QByteArray::number(total).rightJustified(5, '0'));
        out.replace(12, 5, QByteArray::number(base).rightJustified(5, '0'));
        return out + dir + kFieldEnd + m_data + kRecordEnd;
    }

private:
    void add(const char* tag, const QByteArray& body)
    {
        m_tags << QByteArray(tag);
        // The start is noted before the body goes in, and the length counts the field end too.
        m_starts << int(m_data.size());
        m_lengths << int(body.size()) + 1;
        m_data += body;
        m_data += kFieldEnd;
    }

    std::mt19937 m_rng;
    QVector<QByteArray> m_tags;
    QVector<int> m_starts;
    QVector<int> m_lengths;
    QByteArray m_data;
};

// A long note that brings the record to the size chosen for it.
QString filler(Builder& b, int bytes)
{
    QString s;
    // An odd budget leaves one byte unused, 7 giving three characters; one below 2, negative
    // included, gives an empty text.
    for (int used = 0; used + 2 <= bytes; used += 2) // every character of it takes two bytes
        s += b.between(0, 5) == 0 ? QStringLiteral("，") : b.hanzi(1);
    return s;
}

QByteArray cnmarc(Builder& b, int n, int targetBytes, int targetFields)
{
    b.control("001", QStringLiteral("0120%1").arg(n, 8, 10, QLatin1Char('0')));
    b.control("005", QStringLiteral("2009%1103000.0").arg(b.digits(4)));
    b.data("010", "  ",
        { { 'a', QStringLiteral("978-7-%1-%2-%3").arg(b.digits(4), b.digits(4), b.digits(1)) },
            { 'd', QStringLiteral("CNY%1.00").arg(b.between(10, 200)) } });
    b.data("100", "  ", { { 'a', QStringLiteral("2009%1d%2    em y0chiy0110    ea").arg(b.digits(4), b.digits(4)) } });
    b.data("101", "0 ", { { 'a', QStringLiteral("chi") } });
    b.data("102", "  ", { { 'a', QStringLiteral("CN") }, { 'b', QStringLiteral("110000") } });
    b.data("105", "  ", { { 'a', QStringLiteral("a   z   000yy") } });
    b.data("106", "  ", { { 'a', QStringLiteral("r") } });
    // The subfields stand in a braced list, which C++ evaluates from left to right, so the draws
    // for a, A, e and f keep this order.
    b.data("200", "1 ",
        { { 'a', b.hanzi(b.between(4, 14)) }, { 'A', b.pinyin(b.between(4, 10)) }, { 'e', b.hanzi(b.between(2, 8)) },
            { 'f', b.hanzi(3) + QStringLiteral("主编") } });
    b.data("210", "  ",
        { { 'a', QStringLiteral("北京") }, { 'c', b.hanzi(4) + QStringLiteral("出版社") },
            { 'd', QString::number(b.between(1980, 2009)) } });
    b.data("215", "  ", { { 'a', QStringLiteral("%1页").arg(b.between(80, 900)) }, { 'd', QStringLiteral("26cm") } });
    b.data("225", "2 ", { { 'a', b.hanzi(6) + QStringLiteral("丛书") } });
    // A field embedded in another: "2001 " is tag 200 with its indicators, and the mark inside the
    // value starts a real subfield a. A parser therefore sees two subfields here, not one.
    b.data("461", " 0", { { '1', QStringLiteral("2001 ") + QChar(kMark) + u'a' + b.hanzi(6) } });
    b.data("690", "  ",
        { { 'a', QStringLiteral("G%1.%2").arg(b.between(20, 99)).arg(b.between(1, 9)) },
            { 'v', QStringLiteral("4") } });
    b.data("801", " 0", { { 'a', QStringLiteral("CN") }, { 'b', QStringLiteral("NLC") }, { 'c', b.digits(8) } });
    b.data("801", " 2", { { 'a', QStringLiteral("CN") }, { 'b', QStringLiteral("CALIS") }, { 'c', b.digits(8) } });
    // Sixteen fields exist by now and at least 20 are aimed at. Each pass adds exactly one,
    // stopping two short to leave room for 320 and 330, so the count is met exactly.
    while (b.fieldCount() < targetFields - 2) {
        switch (b.between(0, 3)) {
        case 0:
            b.data("606", "0 ",
                { { 'a', b.hanzi(b.between(2, 6)) }, { 'x', b.hanzi(2) }, { 'y', QStringLiteral("中国") } });
            break;
        case 1:
            b.data("701", " 0", { { 'a', b.hanzi(3) }, { 'A', b.pinyin(2) }, { '4', QStringLiteral("著") } });
            break;
        case 2:
            b.data("702", " 0", { { 'a', b.hanzi(3) }, { '4', QStringLiteral("译") } });
            break;
        default:
            b.data("905", "  ",
                { { 'a', QStringLiteral("G%1/%2").arg(b.between(20, 99)).arg(b.between(1, 300)) },
                    { 'b', QStringLiteral("01") }, { 'f', QString::number(b.between(1, 9)) } });
        }
    }
    // These two come after the 6xx to 9xx fields, so the tags of a record are not in ascending
    // order.
    b.data("320", "  ", { { 'a', QStringLiteral("有书目") + b.hanzi(4) } });
    // What is left after the data so far, 12 directory bytes a field and an allowance for the
    // rest. Aiming at 1500 with 700 bytes in 29 fields leaves 1500 - 700 - 372 - 60 = 368 bytes,
    // or 184 characters, and a record of 1459 bytes. If the fields alone pass the target, the note
    // is empty and the record longer than aimed at.
    b.data("330", "  ", { { 'a', filler(b, targetBytes - b.dataBytes() - 12 * (b.fieldCount() + 2) - 60) } });
    return b.finish("00000nam0 2200000   450 ");
}

QByteArray usmarc(Builder& b, int n, int targetBytes, int targetFields)
{
    b.control("001", QStringLiteral("ocm%1").arg(n, 8, 10, QLatin1Char('0')));
    b.control("003", QStringLiteral("OCoLC"));
    b.control("005", QStringLiteral("2009%1103000.0").arg(b.digits(4)));
    b.control("008", QStringLiteral("0909%1s%2    ch a          000 0 chi d").arg(b.digits(2), b.digits(4)));
    b.data("010", "  ", { { 'a', QStringLiteral("  %1").arg(b.digits(8)) } });
    b.data("020", "  ", { { 'a', QStringLiteral("97875%1").arg(b.digits(8)) }, { 'c', QStringLiteral("CNY45.00") } });
    b.data("040", "  ",
        { { 'a', QStringLiteral("DLC") }, { 'c', QStringLiteral("DLC") }, { 'd', QStringLiteral("OCoLC") } });
    b.data("050", "00",
        { { 'a', QStringLiteral("Z%1.C6").arg(b.between(100, 999)) }, { 'b', QStringLiteral("Z46 2008") } });
    b.data("100", "1 ",
        { { 'a', b.words(1) + QStringLiteral(", ") + b.words(1) + u'.' }, { '6', QStringLiteral("880-01") } });
    b.data("245", "10",
        { { 'a', b.words(b.between(3, 8)) + QStringLiteral(" /") }, { 'c', b.hanzi(3) + QStringLiteral("编.") },
            { '6', QStringLiteral("880-02") } });
    b.data("260", "  ",
        { { 'a', QStringLiteral("Beijing :") }, { 'b', b.words(2) + u',' },
            { 'c', QStringLiteral("c%1.").arg(b.between(1980, 2009)) } });
    b.data(
        "300", "  ", { { 'a', QStringLiteral("%1 p. ;").arg(b.between(80, 900)) }, { 'c', QStringLiteral("26 cm.") } });
    b.data("490", "0 ", { { 'a', b.words(3) } });
    b.data("546", "  ", { { 'a', QStringLiteral("In Chinese.") } });
    // Each 880 gives the Chinese form of an earlier field and the two name each other in subfield
    // 6: 100 says 880-01, this one 100-01. Tag, number and indicators have to be changed on both
    // sides together.
    b.data("880", "1 ", { { '6', QStringLiteral("100-01") }, { 'a', b.hanzi(3) } });
    b.data("880", "10", { { '6', QStringLiteral("245-02") }, { 'a', b.hanzi(b.between(4, 14)) } });
    while (b.fieldCount() < targetFields - 2) {
        switch (b.between(0, 3)) {
        case 0:
            b.data("650", " 0", { { 'a', b.words(2) }, { 'z', QStringLiteral("China") }, { 'x', b.hanzi(2) } });
            break;
        case 1:
            b.data("700", "1 ", { { 'a', b.words(2) + u',' }, { 'e', QStringLiteral("ed.") } });
            break;
        case 2:
            b.data("500", "  ", { { 'a', b.words(b.between(4, 12)) + u'.' } });
            break;
        default:
            b.data("905", "  ",
                { { 'a', QStringLiteral("Z%1/%2").arg(b.between(100, 999)).arg(b.between(1, 300)) },
                    { 'b', QStringLiteral("01") }, { 'f', QString::number(b.between(1, 9)) } });
        }
    }
    b.data("504", "  ", { { 'a', QStringLiteral("Includes bibliographical references.") } });
    // Works as in cnmarc with 20 bytes more held back, so these records end 61 or 62 bytes below
    // the target rather than 41 or 42.
    b.data("520", "  ", { { 'a', filler(b, targetBytes - b.dataBytes() - 12 * (b.fieldCount() + 2) - 80) } });
    return b.finish("00000cam  2200000 a 4500");
}

} // namespace

QByteArray GenerateRecord(quint32 seed, int n)
{
    Builder b(seed, n);
    // Both targets are drawn before any field, so they come from the generator's first values.
    const int targetBytes = b.between(1000, 2000);
    const int targetFields = b.between(20, 40);
    return n % 2 == 0 ? cnmarc(b, n, targetBytes, targetFields) : usmarc(b, n, targetBytes, targetFields);
}

QByteArray GenerateFile(quint32 seed, int count)
{
    QByteArray out;
    for (int n = 0; n < count; ++n) {
        // Record n is the same here as from GenerateRecord alone, so a longer file begins with the
        // bytes of a shorter one of the same seed.
        out += GenerateRecord(seed, n);
    }
    return out;
}

} // namespace marcsamples
