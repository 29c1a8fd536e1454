/*
 * Turns the system parameters between the rows of sys_comm_para and the numbered boxes of a form,
 * and saves them without overwriting changes made elsewhere. On the way in, LoadParamSet reads the
 * rows, StoredParamValues picks out the values and ShowBaseParams spreads them over the fields. On
 * the way out, CheckBaseParams tests the fields, StoredBaseParams builds one row per code and
 * SaveParamSet writes those that differ. A ParamSetAsLoaded carries the state between the two: the
 * rows as read, and the values the form gives when nobody has changed it.
 */
#include "basecodes/BaseParamSet.h"

#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/ResultShape.h"
#include "core/StorableText.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"

#include <cmath>

const QString kLendDelayTooLarge = QStringLiteral("借阅延时时间过大，请将其改为50000以内！");

namespace {

// Exactly 50000 is accepted; LendDelayTooLarge refuses what is above it.
constexpr double kLendDelayLimit = 50000;

struct ParamInfo
{
    const char* code;
    QString description;
};

// The order here is the order of the rows that StoredBaseParams builds. The codes have gaps, 16,
// 17 and 24 to 32 among them. Some of those free numbers serve as box numbers, so a box number is
// not always a parameter code.
const QList<ParamInfo>& paramSet()
{
    static const QList<ParamInfo> set = {
        { "01", QStringLiteral("图书馆名称") },
        { "02", QStringLiteral("图书馆WWW地址") },
        { "03", QStringLiteral("提供预约服务") },
        { "04", QStringLiteral("允许借阅同种书") },
        { "05", QStringLiteral("借阅延时时间(毫秒)") },
        { "06", QStringLiteral("借阅提示价格(元)") },
        { "07", QStringLiteral("提供委托借阅服务") },
        { "08", QStringLiteral("书刊预约(委托)最大人数") },
        { "09", QStringLiteral("罚款尾数处理") },
        { "10", QStringLiteral("罚款尾数处理精度(元)") },
        { "11", QStringLiteral("使用拼音/题名压缩键") },
        { "12", QStringLiteral("对所有复本自动生成条码号") },
        { "13", QStringLiteral("系统使用的图书分类法") },
        { "14", QStringLiteral("CALIS馆标识及馆代码") },
        { "15", QStringLiteral("生成905字段时删除原有905字段") },
        { "18", QStringLiteral("CNMARC索书号字段") },
        { "19", QStringLiteral("USMARC索书号字段") },
        { "20", QStringLiteral("索书号分隔符") },
        { "21", QStringLiteral("启用最大种次号生成索书号") },
        { "22", QStringLiteral("扫条码时的特别条码") },
        { "23", QStringLiteral("图书最小使用天数") },
        { "33", QStringLiteral("预约到书过期置违章") },
        { "34", QStringLiteral("委托到书过期置违章") },
        { "35", QStringLiteral("新书借阅期限动态调整") },
    };
    return set;
}

// Parameters whose value is the box's text as typed.
const QList<int> kPlainTexts = { 1, 2, 5, 6, 18, 19, 20 };
// Parameters that are one tick: saved as "1" or "0", and shown as ticked for a value that
// meansZero() does not take as off.
const QList<int> kPlainTicks = { 3, 4, 7, 11, 12, 15, 21 };

// A value that means "off" or "not ticked": blank, or a number equal to 0.
bool meansZero(const QString& value)
{
    // "0", "0.0" and blanks count as off. Text that is no number, such as "abc", does not, so it
    // shows as ticked.
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return true;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    return ok && number == 0;
}

// A "启用" parameter that stores a number of days: on with the value in its box, or off.
void showDays(BaseParamFields& f, int code, int box, const QString& value)
{
    // Off leaves the tick and the box at their defaults, so a stored "0" does not appear as a
    // number of days.
    if (meansZero(value))
        return;
    f.ticks[code] = true;
    f.texts[box] = value;
}

// Codes 33 and 34: "count;kind;amount", count 0 meaning off.
void showViolation(BaseParamFields& f, int code, int amountBox, int& kind, const QString& value)
{
    // Takes the value apart from the left. For code 33, "3;1;5.5" ticks 33, puts "3" in box 33,
    // sets the kind to 1 and puts "5.5" in box 35.
    QString rest = value;
    const QString count = PopToken(rest, QStringLiteral(";"));
    const QString kindText = PopToken(rest, QStringLiteral(";"));
    const QString amount = PopToken(rest, QStringLiteral(";"));
    if (meansZero(count))
        return;
    f.ticks[code] = true;
    f.texts[code] = count;
    f.texts[amountBox] = amount;
    // The form knows the kinds 0 and 1 only. For another one the code is marked, and
    // StoredBaseParams then gives back the loaded value instead of one built from the wrong kind.
    if (kindText == QLatin1String("0") || kindText == QLatin1String("1"))
        kind = kindText.toInt();
    else
        f.keptAsStored.insert(BaseParamCode(code));
}

void showSplit(BaseParamFields& f, int firstBox, int secondBox, const QString& separator, const QString& value)
{
    // The second box takes everything after the first separator, further separators included:
    // "A,B,C" gives "A" and "B,C", which joins to the same text again on saving.
    QString rest = value;
    f.texts[firstBox] = PopToken(rest, separator);
    f.texts[secondBox] = rest;
}

void showValue(BaseParamFields& f, int code, const QString& value, const QStringList& schemeIds)
{
    // The reading half of a pair: storedValue() builds the text back from the same boxes, so a
    // change to one parameter's format has to be made in both.
    if (kPlainTexts.contains(code) || code == 10) {
        f.texts[code] = value;
    } else if (kPlainTicks.contains(code)) {
        f.ticks[code] = !meansZero(value);
    } else if (code == 8) {
        // The sign carries a choice: "-5" shows as 5 with countPer 0, while "5" shows as 5 with
        // countPer 1. Saving puts the minus back for countPer 0.
        const double number = BoxNumber(value);
        f.countPer = number < 0 ? 0 : 1;
        f.texts[8] = number < 0 ? NumberText(-number) : value;
    } else if (code == 9) {
        // A stored 2 becomes choice 1 and another value choice 0; saving writes the choice plus
        // one.
        f.rounding = value.trimmed().toDouble() == 2 ? 1 : 0;
    } else if (code == 13) {
        // The form holds the scheme as a place in schemeIds, so saving must be given the same list
        // in the same order. An id that is not in the list gives -1 and is kept as stored.
        f.scheme = int(schemeIds.indexOf(value));
        if (f.scheme < 0)
            f.keptAsStored.insert(BaseParamCode(code));
    } else if (code == 14) {
        showSplit(f, 24, 25, QStringLiteral(","), value);
    } else if (code == 22) {
        showSplit(f, 26, 27, QStringLiteral(";"), value);
    } else if (code == 23) {
        showDays(f, 23, 23, value);
    } else if (code == 35) {
        // Parameter 35 has its days in box 37, because box 35 already holds the amount of
        // parameter 33.
        showDays(f, 35, 37, value);
    } else if (code == 33) {
        showViolation(f, 33, 35, f.reserveKind, value);
    } else if (code == 34) {
        showViolation(f, 34, 36, f.entrustKind, value);
    }
}

QString daysValue(const BaseParamFields& f, int code, int box)
{
    // Goes through a number, so what follows the leading number in the box is not stored. Unticked
    // gives "0", which showDays() reads as off.
    return f.ticked(code) ? NumberText(BoxNumber(f.text(box))) : QStringLiteral("0");
}

QString violationValue(const BaseParamFields& f, int code, int amountBox, int kind)
{
    // Unticked drops the count, kind and amount that may still stand in the boxes; the zero count
    // is what showViolation() reads as off.
    if (!f.ticked(code))
        return QStringLiteral("0;0;0");
    return NumberText(BoxNumber(f.text(code))) + QLatin1Char(';') + QString::number(kind) + QLatin1Char(';')
        + NumberText(BoxNumber(f.text(amountBox)));
}

QString storedValue(
    const BaseParamFields& f, int code, const QStringList& schemeIds, const QMap<QString, QString>& loaded)
{
    if (kPlainTexts.contains(code))
        return f.text(code);
    if (kPlainTicks.contains(code))
        return f.ticked(code) ? QStringLiteral("1") : QStringLiteral("0");
    switch (code) {
    case 8:
        return f.countPer == 0 ? NumberText(-BoxNumber(f.text(8))) : f.text(8);
    case 9:
        return QString::number(f.rounding + 1);
    case 10:
        // The box of code 10 is shown but not read back: the loaded value is returned whatever the
        // box holds.
        return loaded.value(BaseParamCode(10));
    case 13:
        // Without a valid choice the loaded value stays, so an unknown scheme is not replaced by a
        // blank.
        return f.scheme >= 0 && f.scheme < schemeIds.size() ? schemeIds[f.scheme] : loaded.value(BaseParamCode(13));
    case 14:
        return f.text(24) + QLatin1Char(',') + f.text(25);
    case 22:
        return f.text(26) + QLatin1Char(';') + f.text(27);
    case 23:
        return daysValue(f, 23, 23);
    case 35:
        return daysValue(f, 35, 37);
    case 33:
        return violationValue(f, 33, 35, f.reserveKind);
    case 34:
        return violationValue(f, 34, 36, f.entrustKind);
    }
    // The two lists and the cases above cover each code of paramSet(), so this is reached only for
    // a code outside it. A new parameter without a branch would be given an empty value.
    return QString();
}

} // namespace

QString BaseParamCode(int code)
{
    // Pads to two digits, as the codes are stored: 3 gives "03" and 14 gives "14".
    return QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
}

const QStringList& BaseParamCodes()
{
    static const QStringList codes = [] {
        QStringList list;
        for (const ParamInfo& p : paramSet())
            list.append(QString::fromLatin1(p.code));
        return list;
    }();
    return codes;
}

QString BaseParamDescription(const QString& code)
{
    // A code outside the set has no description and gives an empty text.
    for (const ParamInfo& p : paramSet())
        if (code == QLatin1String(p.code))
            return p.description;
    return QString();
}

QString BaseParamCondition()
{
    return SysParamCondition(BaseParamCodes());
}

QString SysParamCondition(const QStringList& codes)
{
    QStringList quoted;
    for (const QString& code : codes)
        quoted.append(QuoteSqlText(code));
    // The leading blank lets the condition be joined straight onto the table name. The codes "01"
    // and "02" give a list of two quoted texts. At least one code is needed, as an empty list
    // would leave the brackets empty.
    return QStringLiteral(" WHERE sys_para_code IN (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

short ReadStoredParams(const QString& condition, StoredParamRows& rows)
{
    ResultShape answer;
    const QString sql
        = QStringLiteral("SELECT sys_para_code,sys_para_descr,sys_para_value FROM sys_comm_para") + condition;
    if (LIB_DB_SelectAsStored(sql, answer) < 0)
        return -1;
    // Cleared only after the select has worked, so the caller's rows survive a failure. Each entry
    // then maps the code to its description, at 0, and its value, at 1.
    rows.clear();
    for (int i = 0; i < answer.recordCount(); ++i)
        rows.insert(answer.value(0, i).toString(), { answer.value(1, i), answer.value(2, i) });
    return 0;
}

QMap<QString, QString> StoredParamValues(const StoredParamRows& rows)
{
    QMap<QString, QString> values;
    // Index 1 is the value in the pair that ReadStoredParams stores; the description at 0 is left
    // out.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        values.insert(it.key(), it.value().value(1).toString());
    return values;
}

namespace {

// One parameter a save writes: into its row as read under the lock (for the operator's change, the
// row as loaded), or, when it has none, as a new row.
struct StoredParamWrite
{
    BaseParamRow row;
    bool stored = false;
    QVector<QVariant> asStored; // its description and value as stored
};

short writeStoredParam(const StoredParamWrite& write)
{
    const BaseParamRow& row = write.row;
    // A row that exists is changed through WriteChangedColumns, given the description and value as
    // stored beside the new ones. A parameter without a row is inserted instead.
    if (write.stored) {
        const LoadedRow stored { QStringLiteral("sys_comm_para"), QStringLiteral("sys_para_descr,sys_para_value"),
            QStringLiteral("sys_para_code=") + QuoteSqlText(row.code), true, write.asStored };
        return WriteChangedColumns(stored, { QStringLiteral("sys_para_descr"), QStringLiteral("sys_para_value") },
            { row.description, row.value });
    }
    const QString insert
        = QStringLiteral("INSERT INTO sys_comm_para (sys_para_code,sys_para_descr,sys_para_value) VALUES(")
        + QuoteSqlText(row.code) + QLatin1Char(',') + QuoteSqlText(row.description) + QLatin1Char(',')
        + QuoteSqlText(row.value) + QLatin1Char(')');
    return LIB_DB_Execute(insert, 0);
}

} // namespace

ParamSave ReplaceSysParams(const QString& condition, const QList<BaseParamRow>& rows,
    const QList<BaseParamRow>& untouched, StoredParamRows& loaded)
{
    // Sorts the rows before the database is touched, then compares and writes inside one guarded
    // write. "untouched" tells what the form gives without a change by the operator, which can
    // differ in spelling from the stored text, so comparing with the stored values directly would
    // take mere reformatting for a change.
    QMap<QString, QString> unchangedValues;
    for (const BaseParamRow& row : untouched)
        unchangedValues.insert(row.code, row.value);
    QList<BaseParamRow> changed; // the operator's: refused when changed elsewhere
    QList<BaseParamRow> missing; // absent at the load and left alone: written only while still absent
    for (const BaseParamRow& row : rows) {
        // A code with no entry in "untouched" is compared with itself and so counts as unchanged.
        // The caller must therefore fill that list after a load, or the operator's changes would
        // not be written.
        if (row.value != unchangedValues.value(row.code, row.value))
            changed.append(row);
        else if (!loaded.contains(row.code))
            missing.append(row);
    }
    QList<StoredParamWrite> toWrite;
    QStringList written;
    // Gives -1 when the database fails, and 0 both for going ahead and for refusing; a refusal is
    // told by what is put into "refusal".
    const auto check = [&](WriteRefusal& refusal) -> short {
        // The lock comes before the reading: otherwise another station could change a row between
        // the comparison and the write.
        if (LockTableForCheck(QStringLiteral("sys_comm_para")) < 0)
            return -1;
        StoredParamRows now;
        if (ReadStoredParams(condition, now) < 0)
            return -1;
        for (const BaseParamRow& row : changed) {
            // Compares description and value together, and a missing row as an empty one. A row
            // that was added, changed or deleted since the load therefore refuses the save; the
            // deletion gets its own message.
            if (now.value(row.code) != loaded.value(row.code)) {
                const QString what = QStringLiteral("系统参数“%1”").arg(row.description);
                const bool deleted = loaded.contains(row.code) && !now.contains(row.code);
                refusal = RefuseWith(deleted ? DeletedElsewhereMessage(what) : ChangedElsewhereMessage(what));
                return 0;
            }
            toWrite.append({ row, now.contains(row.code), now.value(row.code) });
            written.append(row.code);
        }
        for (const BaseParamRow& row : missing) {
            // Someone else has added the row since the load. As the operator did not change this
            // parameter, the other's row stays and nothing is refused.
            if (now.contains(row.code))
                continue;
            toWrite.append({ row, false, {} });
            written.append(row.code);
        }
        return 0;
    };
    StoredParamRows after;
    const auto writes = [&]() -> short {
        for (const StoredParamWrite& write : toWrite) {
            if (writeStoredParam(write) < 0)
                return -1;
        }
        // Reads the rows back after the writes, so that "loaded" can take over what the table
        // really holds. A failure to read counts as a failure of the whole write.
        return ReadStoredParams(condition, after);
    };
    SetWaitCursor();
    const GuardedWrite result = WriteChecked(check, writes);
    RestoreDefaultCursor();
    switch (result) {
    case GuardedWrite::Written:
        // Refreshes just the codes written here. The others stay as loaded even if the new reading
        // shows a change, so that a later edit of one of them is still refused as changed
        // elsewhere.
        for (const QString& code : written)
            loaded.insert(code, after.value(code));
        return ParamSave::Saved;
    case GuardedWrite::Refused:
        return ParamSave::Refused;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break;
    }
    return ParamSave::Failed;
}

const QList<int>& BaseParamTextBoxes()
{
    // Box numbers, not parameter codes: 24 and 25 belong to parameter 14, 26 and 27 to 22, 35 to
    // 33, 36 to 34 and 37 to 35.
    static const QList<int> boxes = { 1, 2, 5, 6, 8, 10, 18, 19, 20, 23, 24, 25, 26, 27, 33, 34, 35, 36, 37 };
    return boxes;
}

const QList<int>& BaseParamTickBoxes()
{
    // These numbers, unlike those of the text boxes, are the parameter codes themselves: tick 35
    // is parameter 35, while box 35 is part of parameter 33.
    static const QList<int> boxes = { 3, 4, 7, 11, 12, 15, 21, 23, 33, 34, 35 };
    return boxes;
}

QList<int> EnabledBoxFields(int code)
{
    // Maps a tick to the boxes it governs, the same pairing that showValue() and storedValue()
    // use. Other codes give an empty list.
    switch (code) {
    case 23:
        return { 23 };
    case 33:
        return { 33, 35 };
    case 34:
        return { 34, 36 };
    case 35:
        return { 37 };
    }
    return {};
}

BaseParamFields ShowBaseParams(const QMap<QString, QString>& stored, const QStringList& schemeIds)
{
    BaseParamFields fields;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Empty values and codes outside the set are skipped, so their fields keep the defaults of
        // BaseParamFields.
        if (it.value().isEmpty() || !BaseParamCodes().contains(it.key()))
            continue;
        showValue(fields, it.key().toInt(), it.value(), schemeIds);
    }
    return fields;
}

double BoxNumber(const QString& text)
{
    return LeadingNumber(text);
}

QString NumberText(double number)
{
    // Also catches the negative zero that storedValue() makes when it negates an empty or zero
    // box, which would otherwise print with a minus.
    if (number == 0)
        return QStringLiteral("0");
    // Fixed notation avoids an exponent in the stored text. 12.5 becomes "12.5000000000" and is
    // cut to "12.5"; 100 is cut to "100." and then to "100". The point stops the loop, so the
    // zeros before it stay.
    QString text = QString::number(number, 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString WholeNumberText(const QString& text)
{
    // Cuts towards zero and does not round: "7.9" gives "7".
    return NumberText(std::trunc(BoxNumber(text)));
}

void RoundSuspensionDays(BaseParamFields& fields)
{
    // Kind 0 counts days, which have to be whole; the other kind is an amount of money and keeps
    // its decimals. Run before CheckBaseParams, this turns "0.5" days into "0", which is then
    // refused if the parameter is ticked.
    if (fields.reserveKind == 0)
        fields.texts[35] = WholeNumberText(fields.text(35));
    if (fields.entrustKind == 0)
        fields.texts[36] = WholeNumberText(fields.text(36));
}

bool LendDelayTooLarge(const BaseParamFields& fields)
{
    return BoxNumber(fields.text(5)) > kLendDelayLimit;
}

std::optional<QString> CheckBaseParams(const BaseParamFields& f)
{
    // A number left with a point and no places after it ("12.") is on its way, refused as every number
    // box and cell refuses it, never stored as the whole number before the point.
    for (int box : { 10, 35, 36 })
        if (f.text(box).trimmed().endsWith(u'.'))
            return QStringLiteral("“%1”不是完整的数字。").arg(f.text(box).trimmed());
    // The conditions are worked out together and then gone through in this order, so with several
    // faults the operator sees the first one listed. The zero tests apply only to ticked
    // parameters, since the boxes of an unticked one are not stored.
    const struct
    {
        bool fails;
        QString message;
    } checks[] = {
        { LendDelayTooLarge(f), kLendDelayTooLarge },
        { f.ticked(23) && BoxNumber(f.text(23)) == 0, QStringLiteral("图书最小使用天数不能为零。") },
        { f.ticked(33) && BoxNumber(f.text(33)) == 0, QStringLiteral("预约到书过期置违章次数不能为零。") },
        { f.ticked(33) && BoxNumber(f.text(35)) == 0,
            QStringLiteral("预约到书过期置违章停借天数或者罚款金额不能为零。") },
        { f.ticked(34) && BoxNumber(f.text(34)) == 0, QStringLiteral("委托到书过期置违章次数不能为零。") },
        { f.ticked(34) && BoxNumber(f.text(36)) == 0,
            QStringLiteral("委托到书过期置违章停借天数或者罚款金额不能为零。") },
        { f.ticked(35) && BoxNumber(f.text(37)) == 0, QStringLiteral("新书借阅期限动态调整天数不能为零。") },
    };
    for (const auto& check : checks)
        if (check.fails)
            return check.message;
    return std::nullopt;
}

QList<BaseParamRow> StoredBaseParams(
    const BaseParamFields& fields, const QStringList& schemeIds, const QMap<QString, QString>& stored)
{
    QList<BaseParamRow> rows;
    for (const QString& code : BaseParamCodes()) {
        // Values marked at loading as not showable go back as they were loaded, whatever the
        // fields hold.
        const QString value = fields.keptAsStored.contains(code) ? stored.value(code)
                                                                 : storedValue(fields, code.toInt(), schemeIds, stored);
        rows.append({ code, BaseParamDescription(code), value });
    }
    return rows;
}

std::optional<QString> UnstorableParam(const QList<BaseParamRow>& rows, const QList<BaseParamRow>& untouched)
{
    for (const BaseParamRow& row : rows) {
        // A row the operator left alone is not tested, so an old value that breaks the rule does
        // not block the saving of other parameters.
        if (untouched.contains(row))
            continue;
        StorableTextRule rule { kParamValueLength };
        // The same number limits the bytes as well, so a value in Chinese, with several bytes to a
        // character, reaches the limit with fewer characters than one of digits.
        rule.maxBytes = kParamValueLength;
        const QString reason = UnstorableTextReason(QStringLiteral("“%1”的值").arg(row.description), row.value, rule);
        if (!reason.isEmpty())
            return reason;
    }
    return std::nullopt;
}

short LoadParamSet(const QString& condition, ParamSetAsLoaded& set)
{
    StoredParamRows rows;
    // On failure the set is left as it was, still matching its earlier load.
    if (ReadStoredParams(condition, rows) < 0)
        return -1;
    set.condition = condition;
    set.rows = rows;
    // The old comparison values do not fit the new rows. The caller fills this again from the
    // freshly shown form before saving; until then each row counts as unchanged.
    set.untouched.clear();
    return 0;
}

ParamSave SaveParamSet(ParamSetAsLoaded& set, const QList<BaseParamRow>& rows)
{
    // Tested before anything is locked or written, so an unstorable value leaves both the table
    // and the set as they were.
    if (const std::optional<QString> refusal = UnstorableParam(rows, set.untouched)) {
        MsgBox(*refusal, PromptButtons::Ok, PromptIcon::Error);
        return ParamSave::Unstorable;
    }
    const ParamSave saved = ReplaceSysParams(set.condition, rows, set.untouched, set.rows);
    // The saved rows become the new basis, so saving again without an edit finds no change. After
    // a refusal or a failure the old basis stays, and the same edits still count as changes at the
    // next try.
    if (saved == ParamSave::Saved)
        set.untouched = rows;
    return saved;
}
