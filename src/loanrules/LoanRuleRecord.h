#pragma once

#include "core/ResultShape.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The loan rule as the editor and the lists handle it, and the pieces of the rule windows that need
// no widget: the key filters of the number fields, the formats a field takes when it is left, the
// field help file, the call that stores a rule, and the rows of the rule combinations.

namespace loanrules {

// circ_rule, every column in the order every statement names them.
constexpr int kRuleColumns = 36;
// The columns the editor has a field for (0 .. 32) and the columns the procedure stores.
constexpr int kRuleFields = 33;
constexpr int kCodeField = 0;
constexpr int kNameField = 1;
constexpr int kTimeUnitField = 2;
constexpr int kPregField = 6;
constexpr int kRenewField = 7;
constexpr int kRenewCalcField = 31;
constexpr int kEnabledField = 32;
constexpr int kFirstFineField = 22;
constexpr int kLastMoneyField = 25;
constexpr int kRuleHelpEntries = 51;

enum class FieldKind
{
    Text, // quoted as typed
    Code, // the codes of the option pairs and check boxes, quoted
    WholeNumber,
    Money,
};
FieldKind RuleFieldKind(int field);
// The circ_rule column of a field.
QString RuleColumnName(int field);

// "SELECT rule_no,...,resp_wkr FROM " + table: the 36 columns in their order.
QString RuleColumnsSelect(const QString& table);
// "rule_no,...,resp_wkr": the same columns as a list.
QString RuleColumnList();

// What a key does to a money field (the caret in characters from the left).
enum class MoneyKey
{
    Default, // the field edits as usual
    Dropped, // nothing happens
    InsertPoint, // a "." goes in at the caret, the caret after it
};
// A typed character: only digits and Backspace ("\b") may pass, and then only while the field keeps
// at most its integer digits before the point and two decimals after it, and the point between
// digits is not backspaced away.
MoneyKey FilterDecimalKeyPress(const QString& text, int caret, QChar ch, int integerDigits);
// The point keys and Delete: a point goes in only once and leaves at most two decimals behind it;
// Delete does not remove the point between digits. Other keys: Default.
MoneyKey FilterDecimalKeyDown(const QString& text, int caret, int key);
// The whole-number fields take digits and Backspace only.
bool AcceptWholeNumberChar(QChar ch);

// The text a field shows once it is left: a numeric code padded to ten digits ("7" becomes
// "0000000007"), a money field with two decimals ("12" becomes "12.00", the digits kept as typed); a
// text that is no number (the empty text, "." and letters among them) stays as it is.
QString FormatLeftField(int field, const QString& text);
// A stored value as its field shows it: a money amount with at least two decimals ("######0.00"),
// another number in plain digits, NULL as the empty text, a text as stored.
QString RuleFieldText(int field, const QVariant& stored);

// The field help of the editor, "CFG/sys/ruleedit.txt" in the program folder: a GBK line per field,
// "NN" the field's index (0 .. 50), then text up to and including the first "：" (dropped), then
// the entry. The first line without an index in range ends the reading. A missing or unreadable
// file gives every entry empty.
QStringList ReadRuleHelp(const QString& path);
QString RuleHelpFilePath();
// An entry split for the help panel: the title up to and including its first "：", the text after.
struct HelpTexts
{
    QString title;
    QString text;
};
HelpTexts SplitHelpEntry(const QString& entry);

// The values of the 33 fields as the procedure takes them: texts as typed, the option pairs and
// check boxes as their codes ("H"/"D", "1"/"0"), the numbers as typed.
using RuleFieldValues = std::array<QString, kRuleFields>;
// A typed value as its argument: a text or code quoted as it stands; a number in the plain digits
// typed, without a double between (an empty field and "." give 0, as a number the field cannot read).
QString RuleFieldArgument(int field, const QString& value);
// "LT_circ_rule " + the 34 arguments: texts quoted, numbers plain and unquoted, the operator last.
QString CircRuleCallText(const RuleFieldValues& values, const QString& operatorId);
// The same from the 33 arguments themselves (RuleFieldArgument, or a stored value as StoredValueSql
// gives it).
QString CircRuleCall(const RuleFieldValues& arguments, const QString& operatorId);

// The grid texts of the list of rules.
QString TimeUnitText(const QString& stored); // "小时" for "H", "天" otherwise
QString RenewCalcText(const QString& stored); // "续借日起" for "0", "期满日起" otherwise

// One row of the rule combinations: its stored position text and the six cells that follow it
// (rule, locations, circulation types, reader types, departments, remark).
struct RuleCompRow
{
    QString no;
    std::array<QString, 6> cells;
    bool operator==(const RuleCompRow&) const = default;
};
// A position as written: at least three digits ("001", "999", "1000").
QString FormatPosition(qint64 position);
// Inserts an empty row after row `current` (1-based; 0 puts it first) numbered current + 1; the
// rows below move down one and count their stored number up by one. Returns the new row's index.
int InsertRuleCompRow(QList<RuleCompRow>& rows, int current);
// Removes row `current` (1-based); the rows below move up and count their stored number down.
// Returns the row current afterwards, as in every list: the one that took its place, 0 when none did.
int DeleteRuleCompRow(QList<RuleCompRow>& rows, int current);
// Exchanges the cells of two rows (1-based), each keeping its number; false when `to` lies outside.
bool MoveRuleCompRow(QList<RuleCompRow>& rows, int from, int to);
// Reads what the combination dialog offers into gRuleLists 0 to 4, in that order; 0, or -1 with the
// error record filled at the first list that failed (the lists before it are read).
short LoadRuleCompChoices();

// "LT_rule_comp " + the seven cells quoted.
QString RuleCompCallText(const RuleCompRow& row);

// A code list as names: each code through lookup, joined by ","; "*" and the empty list as they are.
QString CodeListNames(const QString& list, QString (*lookup)(const QString&));

} // namespace loanrules

// The lists the combination dialog offers, as the combination window read them: 0 the circulation
// locations in their order, 1 the circulation types, 2 the reader types, 3 the departments, 4 the
// loan rules in use; code in column 0, name in 1.
extern std::array<ResultShape, 6> gRuleLists;
// One combination between the combination list and its dialog: rule, the four code lists, remark.
extern std::array<QString, 6> gRuleCompRow;
