#pragma once

#include "marc/MarcRecord.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// The two local fields that carry a record's holdings from one library to another: the internal-format
// export writes them and the import loader reads them back into call numbers and copies.
//
// 905, one per call number: $a call_no, $b cls_id, $c lend_grd, $d circ_type_code, $f the number of
// copies with that call number. Indicators two blanks.
// 906, one per copy: thirteen subfields $a to $m, one per indi_acct column in the order of
// kCopyColumns. The loader takes them by position, not by code, so this order is binding. Every
// subfield is written, also with an empty value. Indicators two blanks.
namespace HoldingsFields {

inline constexpr QLatin1StringView kCallNumberTag { "905" };
inline constexpr QLatin1StringView kCopyTag { "906" };
inline constexpr QLatin1StringView kIndicators { "  " };

// The call_no_lst columns of 905 $a to $d, in that order; $f (the copy count) follows them.
inline constexpr std::array<QLatin1StringView, 4> kCallNumberColumns { QLatin1StringView("call_no"),
    QLatin1StringView("cls_id"), QLatin1StringView("lend_grd"), QLatin1StringView("circ_type_code") };
inline constexpr std::array<char16_t, 5> kCallNumberCodes { u'a', u'b', u'c', u'd', u'f' };

// The indi_acct columns of 906 positions 1 to 13 (codes a to m).
inline constexpr std::array<QLatin1StringView, 13> kCopyColumns { QLatin1StringView("prop_no"),
    QLatin1StringView("location"), QLatin1StringView("call_no"), QLatin1StringView("bar_code"),
    QLatin1StringView("book_stat_code"), QLatin1StringView("carrier_code"), QLatin1StringView("price"),
    QLatin1StringView("year"), QLatin1StringView("vol_peri"), QLatin1StringView("in_date"),
    QLatin1StringView("get_mode_code"), QLatin1StringView("attachment"), QLatin1StringView("remark") };
inline constexpr int kCopyValueCount = int(kCopyColumns.size());
// The characters a 906 holds with a copy's usual values: its marks and codes and about a hundred more.
inline constexpr int kCopyFieldRoom = 2 * kCopyValueCount + 100;

// A copy's property number as a file's copy is matched with the stored ones: in upper case, for the repair
// job converts the stored numbers to upper case, and a copy it converted is still the file's copy of that
// number. Every match of a file's property number with a stored one goes through this.
inline QString PropertyNumberKey(const QString& propNo)
{
    return propNo.toUpper();
}

// The columns of a list joined by commas, as a select names them.
template <std::size_t N> QString ColumnList(const std::array<QLatin1StringView, N>& columns)
{
    QString list;
    for (QLatin1StringView c : columns) {
        if (!list.isEmpty())
            list += u',';
        list += c;
    }
    return list;
}

// kIndicators as a string made once: each field built shares it instead of converting it anew.
inline const QString& IndicatorsText()
{
    static const QString text(kIndicators);
    return text;
}

// A field's tag from one of the tags above, without a string made for it.
inline FixedText<3> TagOf(QLatin1StringView tag)
{
    FixedText<3> text;
    for (int i = 0; i < 3; ++i)
        text.setAt(i, QChar(tag[i]));
    return text;
}

// Appends one subfield: the subfield mark, the code and the value as it stands.
inline void AppendSubfield(QString& data, char16_t code, QStringView value)
{
    const QChar head[] = { QChar(Iso::SubfieldMark), QChar(code) };
    data.append(head, 2);
    data += value;
}

// 905 from the four call_no_lst values (kCallNumberColumns order) and the copy count.
inline MarcField CallNumberField(const QStringList& values, const QString& copyCount)
{
    MarcField field;
    field.tag = TagOf(kCallNumberTag);
    field.ind = IndicatorsText();
    for (int i = 0; i < 4; ++i)
        AppendSubfield(field.data, kCallNumberCodes[i], values.value(i));
    AppendSubfield(field.data, kCallNumberCodes[4], copyCount);
    return field;
}

// 906 from the thirteen indi_acct values in kCopyColumns order, valueAt(i) giving value i (a
// QString, or a QStringView that stays valid until the next value is asked for): an export builds it
// straight from its rows, with no list of values between.
template <typename ValueAt> MarcField CopyFieldOf(ValueAt valueAt)
{
    MarcField field;
    field.tag = TagOf(kCopyTag);
    field.ind = IndicatorsText();
    // Room for a copy's usual values at once, not grown subfield by subfield.
    field.data.reserve(kCopyFieldRoom);
    for (int i = 0; i < kCopyValueCount; ++i)
        AppendSubfield(field.data, char16_t(u'a' + i), valueAt(i));
    return field;
}

// 906 from a list of the values; a missing value is written empty.
inline MarcField CopyField(const QStringList& values)
{
    return CopyFieldOf([&](int i) { return values.value(i); });
}

// Why a field text (indicators, then subfields) is not shaped as the export writes its holdings fields:
// two blank indicators, then exactly the subfields of codes, in that order; empty when it is. what names
// the layout for the message. Only such a field is read as holdings: a record's own 905 or 906 (Library
// of Congress records carry a 906 for their own processing data, "$a 7 $b cbc ...", and CNMARC records
// of other systems a 905 "$a library $d class $e book number") is none, and read by position it would
// make a copy or call number of its values.
inline bool HasHoldingsShape(QStringView fieldText, QStringView codes)
{
    if (!fieldText.startsWith(kIndicators))
        return false;
    // After the indicators, each code's subfield mark and code in turn, and no mark past the last one.
    qsizetype at = kIndicators.size();
    for (QChar code : codes) {
        if (at + 1 >= fieldText.size() || fieldText[at] != QChar(Iso::SubfieldMark) || fieldText[at + 1] != code)
            return false;
        at = fieldText.indexOf(QChar(Iso::SubfieldMark), at + 2);
        if (at < 0)
            at = fieldText.size();
    }
    return at == fieldText.size();
}

inline QString HoldingsShapeFault(QStringView fieldText, QStringView codes, const QString& what)
{
    // Every field an export wrote has the shape: the message is made only for one that has not.
    if (HasHoldingsShape(fieldText, codes))
        return QString();
    if (!fieldText.startsWith(kIndicators))
        return QStringLiteral("指示符“%1”不是两个空格").arg(fieldText.left(2));
    const QList<QStringView> pieces = fieldText.split(QChar(Iso::SubfieldMark));
    QString found;
    for (qsizetype i = 1; i < pieces.size(); ++i)
        found += pieces[i].isEmpty() ? QStringLiteral("$（空）") : QStringLiteral("$") + pieces[i].front();
    QString expected;
    for (QChar code : codes)
        expected += u'$' + QString(code);
    if (pieces.front().size() != 2 || found != expected)
        return QStringLiteral("子字段是%1，不是%2").arg(found.isEmpty() ? QStringLiteral("（无）") : found, what);
    return QString();
}

// A 906 as the export writes a copy: $a to $m.
inline QString CopyShapeFault(QStringView fieldText)
{
    return HoldingsShapeFault(fieldText, u"abcdefghijklm", QStringLiteral("复本的$a到$m共13个子字段"));
}

// A 905 as the export writes a call number: $a, $b, $c, $d and $f.
inline QString CallNumberShapeFault(QStringView fieldText)
{
    return HoldingsShapeFault(fieldText, u"abcdf", QStringLiteral("索书号的$a、$b、$c、$d、$f"));
}

// The values of a 906 field text (indicators, then subfields) by position, whatever their codes:
// always kCopyValueCount entries, a missing position empty, positions beyond it ignored.
inline QStringList CopyValues(QStringView fieldText)
{
    QStringList values;
    const QList<QStringView> pieces = fieldText.split(QChar(Iso::SubfieldMark));
    for (qsizetype i = 1; i < pieces.size() && values.size() < kCopyValueCount; ++i)
        values << pieces[i].mid(1).toString();
    while (values.size() < kCopyValueCount)
        values << QString();
    return values;
}

} // namespace HoldingsFields
