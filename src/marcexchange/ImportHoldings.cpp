#include "marcexchange/ImportHoldings.h"

#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "core/StoredNumbers.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marcexchange/HoldingsFields.h"
#include "marcexchange/ImportNumbering.h"
#include "marctools/MarcImportLog.h"

#include <QHash>
#include <QSet>

namespace {

const QString kSource = QStringLiteral("ImportMarcFiles");
const QString kCallNumberTag(HoldingsFields::kCallNumberTag);
const QString kCopyTag(HoldingsFields::kCopyTag);
// Where a row that holds a key the import was refused came from: the program cannot tell.
const QString kStoredBeforeOrMeanwhile = QStringLiteral("（此前存入，或由另一工作站同时存入）");

// 906 positions (0-based) of the copy's values, in HoldingsFields::kCopyColumns order.
enum CopyPos
{
    PropNo,
    Location,
    CallNo,
    BarCode,
    BookStat,
    Carrier,
    Price,
    Year,
    VolPeri,
    InDate,
    GetMode,
    Attachment,
    Remark
};

// The subfields of a data field's text (indicators first), each its code and value.
QList<std::pair<QChar, QString>> subfieldsOf(const QString& fieldText)
{
    QList<std::pair<QChar, QString>> list;
    const QList<QStringView> pieces = QStringView(fieldText).split(QChar(Iso::SubfieldMark));
    for (qsizetype i = 1; i < pieces.size(); ++i)
        list.append({ pieces[i].isEmpty() ? QChar() : pieces[i].front(), pieces[i].mid(1).toString() });
    return list;
}

// The first value of a subfield code in a field's text; empty when it has none.
QString firstValue(const QList<std::pair<QChar, QString>>& subfields, char16_t code)
{
    for (const auto& [c, value] : subfields)
        if (c == QChar(code))
            return value;
    return QString();
}

// The values go to the procedures as the literals of a written call would: an empty text as NULL,
// the price as its number, the zeros as integers.
QVariantList callNumberArguments(const QString& recno, const QStringList& c)
{
    const QVariant zero(qint64(0));
    return { c[0], c[1], c[2], c[3], recno, zero, zero, zero, zero, zero, zero };
}

short insertCallNumber(const QString& recno, const QStringList& c)
{
    return LIB_DB_CallProcArgs(QStringLiteral("insert_call_no_lst"), callNumberArguments(recno, c));
}

// A copy's arguments, and those of its item when it has a bar code (else none).
struct CopyArguments
{
    QVariantList copy;
    QVariantList item;
};

CopyArguments copyArguments(const QString& recno, const QStringList& v, const QString& oper)
{
    const QVariant zero(qint64(0));
    const QString empty;
    QString priceText;
    ImportPriceArgument(v[Price], &priceText); // read as a number by ReadHoldings
    const QVariant price = priceText == QLatin1StringView("NULL") ? QVariant() : QVariant(priceText.toDouble());
    CopyArguments a;
    a.copy = { v[PropNo], empty, recno, empty, price, v[Location], empty, empty, v[CallNo], v[Year], v[VolPeri],
        v[BarCode], v[InDate], v[BookStat], empty, v[Attachment], empty, oper, v[Remark], v[Carrier], v[GetMode] };
    if (!v[BarCode].isEmpty())
        a.item = { v[PropNo], recno, v[Carrier], v[Location], v[CallNo], v[BarCode], v[BookStat], QStringLiteral("0"),
            v[Year], v[VolPeri], price, v[InDate], zero, zero, empty, empty, empty, empty, empty, v[Attachment], empty,
            oper };
    return a;
}

// The copies and the items of those with a bar code; -1 at the first call that failed.
short writeCopies(const QString& recno, const QList<QStringList>& copies)
{
    const QString oper = GetSysInfo(4).toString();
    for (const QStringList& v : copies) {
        const CopyArguments a = copyArguments(recno, v, oper);
        if (LIB_DB_CallProcArgs(QStringLiteral("insert_indi_acct"), a.copy) < 0)
            return -1;
        if (!a.item.isEmpty() && LIB_DB_CallProcArgs(QStringLiteral("insert_item"), a.item) < 0)
            return -1;
    }
    return 0;
}

} // namespace

short WriteHoldingsTogether(const QString& recno, const RecordHoldings& holdings)
{
    QVector<QVariantList> callNumbers;
    callNumbers.reserve(holdings.callNumbers.size());
    for (const QStringList& c : holdings.callNumbers)
        callNumbers << callNumberArguments(recno, c);
    QVector<QVariantList> copies;
    QVector<QVariantList> items;
    copies.reserve(holdings.copies.size());
    const QString oper = holdings.copies.isEmpty() ? QString() : GetSysInfo(4).toString();
    for (const QStringList& v : holdings.copies) {
        CopyArguments a = copyArguments(recno, v, oper);
        copies << std::move(a.copy);
        if (!a.item.isEmpty())
            items << std::move(a.item);
    }
    const auto write = [](const QString& procedure, const QVector<QVariantList>& rows) {
        return rows.isEmpty() ? short(0) : LIB_DB_CallProcRows(procedure, rows);
    };
    if (write(QStringLiteral("insert_call_no_lst"), callNumbers) < 0
        || write(QStringLiteral("insert_indi_acct"), copies) < 0)
        return -1;
    return write(QStringLiteral("insert_item"), items);
}

namespace {

// Whether a text is a plain decimal number: a sign or none, ASCII digits with one point among or
// before them, at least one digit. Every copy's price is read through it, twice.
bool isPlainDecimal(QStringView t)
{
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype whole = 0;
    for (; i < t.size() && digit(t[i]); ++i)
        ++whole;
    const bool point = i < t.size() && t[i] == u'.';
    if (point)
        ++i;
    qsizetype fraction = 0;
    for (; i < t.size() && digit(t[i]); ++i)
        ++fraction;
    return i == t.size() && (whole > 0 || (point && fraction > 0));
}

} // namespace

bool ImportPriceArgument(const QString& text, QString* argument)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *argument = QStringLiteral("NULL");
        return true;
    }
    if (!isPlainDecimal(t))
        return false;
    *argument = RoundPlainNumber(t, 2);
    return true;
}

RecordHoldings ReadHoldings(const MarcRecord& record, const HoldingWidths* widths)
{
    RecordHoldings holdings;
    for (int i = 0; i < UsedEntries(record); ++i) {
        const QStringView tag = record.dir[size_t(i)].tag.view();
        if (tag == kCallNumberTag) {
            const QString text = MarcFieldText(record, i);
            const auto subfields = subfieldsOf(text);
            const QString callNo = firstValue(subfields, u'a');
            if (callNo.isEmpty())
                continue;
            if (const QString shape = HoldingsFields::CallNumberShapeFault(text); !shape.isEmpty()) {
                holdings.refusedCallNumbers << QStringLiteral("不是内部格式写出的索书号：%1").arg(shape);
                continue;
            }
            const QStringList values { callNo, firstValue(subfields, u'b'), firstValue(subfields, u'c'),
                firstValue(subfields, u'd') };
            if (const QString why = widths ? UnstorableCallNumber(values, *widths) : QString(); !why.isEmpty()) {
                holdings.refusedCallNumbers << why;
                continue;
            }
            holdings.callNumbers << values;
            holdings.usedFields.push_back(i);
        } else if (tag == kCopyTag) {
            const QString text = MarcFieldText(record, i);
            const QStringList v = HoldingsFields::CopyValues(text);
            QString price;
            if (const QString shape = HoldingsFields::CopyShapeFault(text); !shape.isEmpty()) {
                holdings.refusedCopies << QStringLiteral("不是内部格式写出的复本：%1").arg(shape);
            } else if (v[PropNo].trimmed().isEmpty()) {
                holdings.refusedCopies << QStringLiteral("没有财产号");
            } else if (!ImportPriceArgument(v[Price], &price)) {
                holdings.refusedCopies << QStringLiteral("财产号%1的价格“%2”不是数字").arg(v[PropNo], v[Price]);
            } else if (const QString why = widths ? UnstorablePrice(v[PropNo], v[Price], price, *widths) : QString();
                       !why.isEmpty()) {
                holdings.refusedCopies << why;
            } else if (const QString why = widths ? UnstorableCopy(v, *widths) : QString(); !why.isEmpty()) {
                holdings.refusedCopies << why;
            } else {
                holdings.copies << v;
                holdings.usedFields.push_back(i);
            }
        }
    }
    return holdings;
}

namespace {

// The numbers of the records whose rows hold each value (one select for all, "?" the value), by value.
bool holdersOf(const QString& sql, const QStringList& values, QHash<QString, QString>* holders)
{
    if (values.isEmpty())
        return true;
    QVector<QVariantList> args;
    for (const QString& v : values)
        args << QVariantList { v };
    QVector<ResultShape> found;
    if (LIB_DB_SelectEach(sql, args, found) < 0)
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (found[i].recordCount() > 0)
            holders->insert(values[i], found[i].text(0, 0));
    return true;
}

QString holderWords(const QString& recno, const QString& holder)
{
    return holder == recno ? QStringLiteral("已属于本记录") : QStringLiteral("已属于记录%1").arg(holder);
}

// Why the server refused a call number as a key another row holds, in the program's words: the record that
// holds it (this one, or another), read after the refusal, when the other workstation's row is committed.
QString callNumberTakenWords(const QString& recno, const QStringList& c)
{
    QVector<ResultShape> found;
    QString holder;
    if (LIB_DB_SelectEach(QStringLiteral("SELECT marc_rec_no FROM call_no_lst WHERE call_no = ? AND cls_id = ?"),
            { { c[0], c[1] } }, found)
            == 0
        && found[0].recordCount() > 0)
        holder = found[0].text(0, 0);
    return QStringLiteral("记录%1的索书号“%2”没有导入：这个索书号%3")
        .arg(recno, c[0],
            holder.isEmpty() ? QStringLiteral("已被占用") : holderWords(recno, holder) + kStoredBeforeOrMeanwhile);
}

// Why the server refused the record's copies as keys other rows hold, in the program's words: a property
// number or bar code the record gives twice, or one a stored copy holds (of this record or another, stored
// before the run or by another workstation meanwhile), read after the refusal.
QString copiesTakenWords(const QString& recno, const QList<QStringList>& copies)
{
    QStringList propNos;
    QStringList barCodes;
    for (const QStringList& v : copies) {
        if (propNos.contains(v[PropNo]))
            return QStringLiteral("记录%1的复本没有导入：财产号“%2”在记录中出现了两次").arg(recno, v[PropNo]);
        if (!v[BarCode].isEmpty() && barCodes.contains(v[BarCode]))
            return QStringLiteral("记录%1的复本没有导入：条码号“%2”在记录中出现了两次").arg(recno, v[BarCode]);
        propNos << v[PropNo];
        if (!v[BarCode].isEmpty())
            barCodes << v[BarCode];
    }
    const QString gone = QStringLiteral("记录%1的复本没有导入：财产号或条码号已被占用").arg(recno);
    QHash<QString, QString> byPropNo;
    QHash<QString, QString> byBarCode;
    if (!holdersOf(QStringLiteral("SELECT marc_rec_no FROM indi_acct WHERE prop_no = ?"), propNos, &byPropNo)
        || !holdersOf(QStringLiteral("SELECT marc_rec_no FROM item WHERE prop_no = ?"), propNos, &byPropNo)
        || !holdersOf(QStringLiteral("SELECT marc_rec_no FROM indi_acct WHERE bar_code = ?"), barCodes, &byBarCode))
        return gone;
    for (const QString& p : propNos)
        if (byPropNo.contains(p))
            return QStringLiteral("记录%1的复本没有导入：财产号“%2”%3的复本%4")
                .arg(recno, p, holderWords(recno, byPropNo.value(p)), kStoredBeforeOrMeanwhile);
    for (const QString& b : barCodes)
        if (byBarCode.contains(b))
            return QStringLiteral("记录%1的复本没有导入：条码号“%2”%3的复本%4")
                .arg(recno, b, holderWords(recno, byBarCode.value(b)), kStoredBeforeOrMeanwhile);
    return gone;
}

// A refusal of a key another row holds (the server's unique-key error).
bool keyTaken()
{
    return gOraCode == 1;
}

} // namespace

short TakeOutStoredHoldings(const QString& recno, RecordHoldings& holdings, HoldingsCount* present)
{
    // A value as a select reads it back: the blanks it ends with cut off.
    const auto asRead = [](QStringList values) {
        for (QString& v : values)
            while (v.endsWith(u' '))
                v.chop(1);
        return values;
    };
    const auto storedRows = [&recno](const QString& sql, QList<QStringList>* stored) {
        QVector<ResultShape> found;
        if (LIB_DB_SelectEach(sql, { { recno } }, found) < 0)
            return false;
        const ResultShape& rows = found[0];
        for (int r = 0; r < rows.recordCount(); ++r) {
            QStringList values;
            for (int c = 0; c < rows.fieldCount(); ++c)
                values << rows.text(c, r);
            *stored << values;
        }
        return true;
    };
    if (!holdings.callNumbers.isEmpty()) {
        QList<QStringList> stored;
        if (!storedRows(QStringLiteral("SELECT call_no, cls_id, lend_grd, circ_type_code FROM call_no_lst "
                                       "WHERE marc_rec_no=?"),
                &stored))
            return -1;
        // The record's own call number by its key (call number and scheme): its circulation type and loan
        // grade are the circulation side's to change (the call-number rebuild), and it stays the record's.
        const auto key = [](const QStringList& values) { return values.mid(0, 2); };
        QList<QStringList> storedKeys;
        for (const QStringList& values : std::as_const(stored))
            storedKeys << key(values);
        present->presentCallNumbers += int(holdings.callNumbers.removeIf(
            [&](const QStringList& callNumber) { return storedKeys.contains(key(asRead(callNumber))); }));
    }
    if (!holdings.copies.isEmpty()) {
        // A copy of the record's own property number is its copy whatever circulation, a cataloguer or the
        // repair job changed in it since (its state, its place, its bar code, the letter case of its number):
        // kept as it is.
        QList<QStringList> stored;
        if (!storedRows(QStringLiteral("SELECT prop_no FROM indi_acct WHERE marc_rec_no=?"), &stored))
            return -1;
        QSet<QString> own;
        for (const QStringList& values : std::as_const(stored))
            own.insert(HoldingsFields::PropertyNumberKey(values[0]));
        present->presentCopies += int(holdings.copies.removeIf([&](const QStringList& copy) {
            return own.contains(HoldingsFields::PropertyNumberKey(asRead(copy)[PropNo]));
        }));
    }
    ReachClaimStage(ClaimStage::HoldingsRead, recno);
    return 0;
}

short ImportHoldings(const QString& recno, const RecordHoldings& holdings, MarcImportLog& log, HoldingsCount* count)
{
    for (const QStringList& c : holdings.callNumbers) {
        if (insertCallNumber(recno, c) < 0) {
            log.line(keyTaken() ? callNumberTakenWords(recno, c) : gErrDesc);
            ++count->refusedCallNumbers;
            ClearErrorRecord();
            continue;
        }
        ++count->callNumbers;
    }
    if (holdings.copies.isEmpty())
        return 0;

    // The copies and their items go to the server together: any one that fails fails the record.
    if (LIB_DB_Batch([&] { return writeCopies(recno, holdings.copies); }) < 0) {
        // A key another row holds is said in the program's words, reported in place of the server's.
        const bool taken = keyTaken();
        const QString why = taken ? copiesTakenWords(recno, holdings.copies) : gErrDesc;
        log.line(why);
        if (taken)
            RaiseMarcError(kSource, why);
        ReportMarcError();
        return -1;
    }
    count->copies += int(holdings.copies.size());
    return 0;
}
