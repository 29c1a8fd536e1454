/*
 * Turns loan rules and their combinations between stored values, the texts of the edit fields and
 * the text of the procedure calls that store them. A field's number is its place in
 * RuleColumnList, and RuleFieldKind decides from that number how the field is shown, reformatted
 * when left and written as an argument. For the combinations it loads the lists to choose from and
 * keeps the position numbers in step as rows are inserted and removed. It also filters keys in
 * number fields and reads the field help.
 */
#include "loanrules/LoanRuleRecord.h"

#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/LocationNames.h"
#include "core/StoredNumbers.h"
#include "core/SysEnvironment.h"
#include "core/TextHelpers.h"
#include "platform/text/Gbk.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

std::array<ResultShape, 6> gRuleLists;
std::array<QString, 6> gRuleCompRow;

namespace loanrules {

namespace {

const QChar kColon(u'：');
const QChar kBackspace(u'\b');

// Only the ASCII digits count; QChar::isDigit would also let through the digits of other scripts.
bool isDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

} // namespace

FieldKind RuleFieldKind(int field)
{
    switch (field) {
    case kCodeField:
    case kNameField:
    case 26:
    case 27:
    case 28:
    case 29:
        return FieldKind::Text;
    case kTimeUnitField:
    case kPregField:
    case kRenewField:
    case kRenewCalcField:
    case kEnabledField:
        return FieldKind::Code;
    default:
        // Fields 22 to 25 are money; the rest that reach this line are whole numbers, such as 21
        // and 30, and so is a number outside the editor's fields.
        return field >= kFirstFineField && field <= kLastMoneyField ? FieldKind::Money : FieldKind::WholeNumber;
    }
}

QString RuleColumnName(int field)
{
    // Split once and kept. A field outside the list gives an empty name, as value() does not fail
    // on a bad index.
    static const QStringList columns = RuleColumnList().split(u',');
    return columns.value(field);
}

QString RuleColumnList()
{
    // The place in this list is the field number used by the constants and by RuleFieldKind:
    // time_unit is 2, rule_flag 32. A column added or moved shifts all that follow it. No blanks
    // after the commas, since RuleColumnName splits at the comma alone.
    return QStringLiteral("rule_no,rule_name,time_unit,norm_term,limt_lend_qty,"
                          "max_lend_qty,perg_ysno,renew_ysno,max_renew_times,"
                          "renew_bef_exp_days,fst_renew_days,add_renew_days,"
                          "preg_keep_days,min_use_days,use_bef_exp_days,"
                          "use_aft_asback_days,max_excd_times,fst_notice,"
                          "snd_notice,thd_notice,unfine_ext_days,fst_fine_days,"
                          "fst_fine_price,other_fine_price,tech_fee,serv_fee,"
                          "fst_notice_no,snd_notice_no,thd_notice_no,preg_notice_no,"
                          "keep_book_qty,renew_calc_flag,rule_flag,reg_day,"
                          "upt_day,resp_wkr");
}

short LoadRuleCompChoices()
{
    // The locations as the other lists read theirs: the names shown and the codes compared without
    // their trailing blanks.
    ResultShape locations;
    if (LoadCirculationOrderLocations(locations) < 0)
        return -1;
    gRuleLists[0] = AsSelected(locations);
    const QString lists[] = {
        QStringLiteral("SELECT circ_type_code,circ_type_name FROM circ_type_code WHERE code_use_flag='1' "
                       "ORDER BY circ_type_code "),
        QStringLiteral("SELECT redr_type_code,redr_type_name,redr_attr_1,redr_attr_2,redr_attr_3,"
                       "chk_validity_period,max_lend_qty,max_debt_amt,max_preg_qty,"
                       " max_preg_days "
                       " FROM reader_type where code_use_flag='1' ORDER BY redr_type_code "),
        QStringLiteral("SELECT dep_id,dep_name FROM department WHERE use_flag='1' ORDER BY dep_id "),
        RuleColumnsSelect(QStringLiteral("circ_rule WHERE rule_flag='1' ORDER BY rule_no ")),
    };
    // Slot 0 already holds the locations, so the statement at index 0 fills list 1 and the one at
    // index 3 fills list 4.
    for (size_t slot = 0; slot < std::size(lists); ++slot)
        if (LIB_DB_Select(lists[slot], gRuleLists[slot + 1]) != 0)
            return -1;
    return 0;
}

// The text in table goes in unquoted right after FROM, so it may bring its own WHERE and ORDER BY,
// as LoadRuleCompChoices does.
QString RuleColumnsSelect(const QString& table)
{
    return QStringLiteral("SELECT ") + RuleColumnList() + QStringLiteral(" FROM ") + table;
}

MoneyKey FilterDecimalKeyPress(const QString& text, int caret, QChar ch, int integerDigits)
{
    const bool digit = isDigit(ch);
    if (!digit && ch != kBackspace)
        return MoneyKey::Dropped;
    const int point = int(text.indexOf(u'.'));
    // Without a point the whole text is the integer part: with integerDigits 3, a fourth digit
    // after "123" is dropped, while Backspace passes.
    if (point < 0)
        return digit && text.size() >= integerDigits ? MoneyKey::Dropped : MoneyKey::Default;
    const bool pointBetween = point > 0 && point < text.size() - 1;
    // With "1.50" and the caret at 2, Backspace would join the digits to "150", a hundred times
    // the amount. In ".50" or "1." the point may go.
    if (!digit)
        return caret == point + 1 && pointBetween ? MoneyKey::Dropped : MoneyKey::Default;
    // The point's index is the number of characters before it, so each side of the point is held
    // to its own limit: "1.50" takes another digit before the point but none after it.
    if (caret <= point)
        return point >= integerDigits ? MoneyKey::Dropped : MoneyKey::Default;
    return text.size() - point - 1 >= 2 ? MoneyKey::Dropped : MoneyKey::Default;
}

MoneyKey FilterDecimalKeyDown(const QString& text, int caret, int key)
{
    const int point = int(text.indexOf(u'.'));
    if (key == Qt::Key_Period) {
        // What stands right of the caret becomes the decimals: in "1234" a point at caret 2 gives
        // "12.34", at caret 1 it would leave three decimals and is dropped.
        if (point >= 0 || text.size() - caret > 2)
            return MoneyKey::Dropped;
        return MoneyKey::InsertPoint;
    }
    if (key == Qt::Key_Delete && point >= 0 && caret == point && point > 0 && point < text.size() - 1)
        return MoneyKey::Dropped;
    return MoneyKey::Default;
}

bool AcceptWholeNumberChar(QChar ch)
{
    return isDigit(ch) || ch == kBackspace;
}

QString RuleFieldText(int field, const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    return StoredNumberText(stored, RuleFieldKind(field) == FieldKind::Money ? 2 : 0);
}

QString FormatLeftField(int field, const QString& text)
{
    const bool code = field == kCodeField;
    if (!code && RuleFieldKind(field) != FieldKind::Money)
        return text;
    if (!code) {
        const TypedNumber number = ReadTypedNumber(text, *NumberColumnOfType(QStringLiteral("NUMERIC")));
        return number.state == TypedNumber::Number ? StoredNumberText(number.digits, 2) : text;
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return text;
    // Ten digits are all the column holds; a longer number is padded to nothing and stays as typed.
    if (std::fabs(value) >= 1e15)
        return text;
    // A code typed with decimals is rounded: "7.6" becomes "0000000008". The sign is set apart so
    // that the padding counts digits only: "-7" becomes "-0000000007".
    const qint64 whole = std::llround(value);
    const QString digits = QString::number(whole < 0 ? -whole : whole).rightJustified(10, u'0');
    return whole < 0 ? u'-' + digits : digits;
}

QStringList ReadRuleHelp(const QString& path)
{
    // Filled with empty entries to its full size from the start, so a caller can index it
    // whichever return is taken.
    QStringList entries(kRuleHelpEntries);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return entries;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = gbk::decode(bytes).split(lineBreak);
    for (const QString& line : lines) {
        // The index is the number the first two characters begin with ("03", "7：").
        const QString head = line.left(2).trimmed();
        qsizetype digits = 0;
        while (digits < head.size() && isDigit(head[digits]))
            ++digits;
        // Also reached by a blank line, so one in the middle of the file cuts off the entries
        // below it.
        if (digits == 0)
            break;
        const int i = head.left(digits).toInt();
        if (i >= kRuleHelpEntries)
            break;
        const qsizetype colon = line.indexOf(kColon);
        // A line without the colon is kept whole, its number included; a second line with the same
        // index replaces the first.
        entries[i] = colon >= 0 ? line.mid(colon + 1) : line;
    }
    return entries;
}

QString RuleHelpFilePath()
{
    return gPaths.value(PathIndex::Cfg) + QStringLiteral("sys/ruleedit.txt");
}

// ReadRuleHelp has already dropped the text up to the line's first colon, so this splits at the
// second: "03：名称：说明" is kept as "名称：说明" and gives the title "名称：" and the text "说明".
HelpTexts SplitHelpEntry(const QString& entry)
{
    const qsizetype colon = entry.indexOf(kColon);
    if (colon < 0)
        return { QString(), entry };
    return { entry.left(colon + 1), entry.mid(colon + 1) };
}

QString RuleFieldArgument(int field, const QString& value)
{
    switch (RuleFieldKind(field)) {
    case FieldKind::Text:
    case FieldKind::Code:
        break;
    case FieldKind::WholeNumber:
    case FieldKind::Money: {
        const TypedNumber number = ReadTypedNumber(value, *NumberColumnOfType(QStringLiteral("NUMERIC")));
        // The argument goes into the call unquoted, so it is taken from the digits the reader
        // recognized and not from the typed text.
        return number.state == TypedNumber::Number ? number.digits : QStringLiteral("0");
    }
    }
    return QuoteSqlText(value);
}

QString CircRuleCallText(const RuleFieldValues& values, const QString& operatorId)
{
    RuleFieldValues arguments;
    for (int field = 0; field < kRuleFields; ++field)
        arguments[size_t(field)] = RuleFieldArgument(field, values[size_t(field)]);
    return CircRuleCall(arguments, operatorId);
}

// Only the operator is quoted here; the other arguments must arrive ready for SQL, as a typed text
// passed in directly would stand in the call unquoted.
QString CircRuleCall(const RuleFieldValues& arguments, const QString& operatorId)
{
    QStringList texts(arguments.begin(), arguments.end());
    texts << QuoteSqlText(operatorId);
    return QStringLiteral("LT_circ_rule ") + texts.join(u',');
}

QString TimeUnitText(const QString& stored)
{
    return stored == QLatin1String("H") ? QStringLiteral("小时") : QStringLiteral("天");
}

QString RenewCalcText(const QString& stored)
{
    return stored == QLatin1String("0") ? QStringLiteral("续借日起") : QStringLiteral("期满日起");
}

// The minus goes on after the padding and does not count towards the three digits: -5 gives
// "-005".
QString FormatPosition(qint64 position)
{
    return QString::number(position < 0 ? -position : position)
        .rightJustified(3, u'0')
        .prepend(position < 0 ? QStringLiteral("-") : QString());
}

namespace {

QString shiftedPosition(const QString& no, int by)
{
    return FormatPosition(std::llround(LeadingNumber(no)) + by);
}

} // namespace

int InsertRuleCompRow(QList<RuleCompRow>& rows, int current)
{
    current = qBound(0, current, int(rows.size()));
    // Renumbered before the insert, so the new row is not counted up as well. With 001, 002, 003
    // and current 1, the last two become 003 and 004, and the blank goes between as 002.
    for (int k = current; k < rows.size(); ++k)
        rows[k].no = shiftedPosition(rows[k].no, 1);
    RuleCompRow blank;
    blank.no = FormatPosition(current + 1);
    rows.insert(current, blank);
    return current + 1;
}

int DeleteRuleCompRow(QList<RuleCompRow>& rows, int current)
{
    if (current < 1 || current > rows.size())
        return current;
    // Index current is the row below the removed one, as current is 1-based. Removing row 2 of
    // 001, 002, 003 turns 003 into 002 and returns 2; removing the last row returns 0.
    for (int k = current; k < rows.size(); ++k)
        rows[k].no = shiftedPosition(rows[k].no, -1);
    rows.removeAt(current - 1);
    return current <= rows.size() ? current : 0;
}

bool MoveRuleCompRow(QList<RuleCompRow>& rows, int from, int to)
{
    if (from < 1 || from > rows.size() || to < 1 || to > rows.size())
        return false;
    // Only the cells change places, so the numbers stay in order down the list.
    std::swap(rows[from - 1].cells, rows[to - 1].cells);
    return true;
}

QString RuleCompCallText(const RuleCompRow& row)
{
    QStringList arguments { QuoteSqlText(row.no) };
    for (const QString& cell : row.cells)
        arguments << QuoteSqlText(cell);
    return QStringLiteral("LT_rule_comp ") + arguments.join(u',');
}

QString CodeListNames(const QString& list, QString (*lookup)(const QString&))
{
    QString rest = list;
    QString names;
    while (!rest.isEmpty()) {
        names += lookup(PopToken(rest, QStringLiteral(","))) + u',';
    }
    // Each name was added with a comma behind it, even an empty one, so the last character is
    // always the surplus comma.
    if (!names.isEmpty())
        names.chop(1);
    return names;
}

} // namespace loanrules
