#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

// The system parameters window's set: 24 rows of sys_comm_para, how each stored value shows in the
// window's fields and how the fields are stored again. The window holds its fields in controls;
// these rules see them as plain values (BaseParamFields), so they can be tested without a window.
//
// Text boxes are indexed as the window's control array txtBaseParam: the parameter's code for the
// single-box parameters (1, 2, 5, 6, 8, 10, 18, 19, 20, 23, 33, 34), 24 and 25 for the two parts of
// 14, 26 and 27 for the two parts of 22, 35 and 36 for the amounts of 33 and 34, 37 for 35. Tick
// boxes are indexed by code; 23, 33, 34 and 35 are the "启用" boxes that govern their fields.

struct BaseParamFields
{
    QMap<int, QString> texts;
    QMap<int, bool> ticks;
    int rounding = -1; // cmbBaseParam: -1 nothing chosen, 0 "取整", 1 "四舍五入"
    int scheme = -1; // cmbSort: the position of the scheme in the list read, -1 none
    int countPer = -1; // optBook: -1 neither, 0 "按种" (per title), 1 "按册" (per copy)
    int reserveKind = 0; // cmbPregType: 0 "停借" (days of suspension), 1 "罚款" (a fine)
    int entrustKind = 0; // cmbReleType, the same
    // Codes whose stored value the fields cannot show: they are written back as loaded until the
    // operator changes one of their fields.
    QSet<QString> keptAsStored;

    QString text(int index) const { return texts.value(index); }
    bool ticked(int code) const { return ticks.value(code); }
};

struct BaseParamRow
{
    QString code;
    QString description;
    QString value;
    bool operator==(const BaseParamRow&) const = default;
};

// The codes of the set, ascending ("01" ... "35").
const QStringList& BaseParamCodes();
// A code as stored: two digits (5 gives "05").
QString BaseParamCode(int code);
// The description stored with a code of the set.
QString BaseParamDescription(const QString& code);
// " WHERE sys_para_code IN ('01',...)": exactly the codes of the set.
QString BaseParamCondition();
// The same condition for any set of codes.
QString SysParamCondition(const QStringList& codes);
// A set's rows as stored, by code: the description and the value exactly as stored (trailing blanks
// kept, NULL apart from the empty text).
using StoredParamRows = QMap<QString, QVector<QVariant>>;
// Reads the rows the condition admits; 0, or -1 with the error record filled (nothing reported).
short ReadStoredParams(const QString& condition, StoredParamRows& rows);
// The values as a window shows them: by code, NULL as the empty text.
QMap<QString, QString> StoredParamValues(const StoredParamRows& rows);

enum class ParamSave
{
    Saved,
    Unstorable, // a value its column cannot hold (UnstorableParam): shown, nothing written
    Refused, // a row this save writes was changed elsewhere since the load: shown, nothing written
    Failed, // reported (ShowDbError), nothing written
};
// Saves a window's set in one transaction, writing only what this window changed: the rows whose value
// differs from the one the window would write untouched (untouched: the rows its load gives), and the
// rows of the set that were missing at the load (in the form an untouched window writes them). Under
// the lock of the table every row it writes must still be as loaded (loaded); one another workstation
// changed, added or deleted meanwhile refuses the save ("系统参数“...”已被其他工作站修改"), and a missing
// row stored meanwhile is left as the other stored it. Every other row keeps what is stored, byte for
// byte. After a save loaded holds the rows written as now stored.
ParamSave ReplaceSysParams(const QString& condition, const QList<BaseParamRow>& rows,
    const QList<BaseParamRow>& untouched, StoredParamRows& loaded);

// A set as a window loaded it: the rows the condition admits as stored (a save compares them under its
// lock) and the rows a save of the values shown at the load would write. The values the window shows
// are read from the rows, so that what it shows and what a save compares never part.
struct ParamSetAsLoaded
{
    QString condition;
    StoredParamRows rows;
    QList<BaseParamRow> untouched;

    QMap<QString, QString> values() const { return StoredParamValues(rows); }
};
// Reads the set's rows (untouched is left to the window, which knows its fields); 0, or -1 with the
// error record filled (nothing reported).
short LoadParamSet(const QString& condition, ParamSetAsLoaded& set);
// A window's Save of its set, the rows its fields give now: a value its column cannot hold is refused
// with a box (Unstorable), else ReplaceSysParams. After a save the set is what is stored: the rows
// written, and the rows given as the ones a later save compares with.
ParamSave SaveParamSet(ParamSetAsLoaded& set, const QList<BaseParamRow>& rows);

// The text boxes every load starts from blank, the tick boxes unticked.
const QList<int>& BaseParamTextBoxes();
const QList<int>& BaseParamTickBoxes();
// The fields each "启用" box governs: its text boxes (the kind list goes with 33 and 34).
QList<int> EnabledBoxFields(int code);

// The fields showing the stored values (code -> value; a code without a row, or with an empty
// value, shows its empty state). schemeIds are the cls_id of the schemes in the list's order.
BaseParamFields ShowBaseParams(const QMap<QString, QString>& stored, const QStringList& schemeIds);

// The number a box means: its leading decimal number, 0 when it starts with none.
double BoxNumber(const QString& text);
// A number as stored: plain decimal, no trailing zeros ("3", "1.5", "-3").
QString NumberText(double number);
// The whole-number part of a box's number as text: what a suspension of so many days keeps.
QString WholeNumberText(const QString& text);

// Before the checks: the amount of a "停借" kind becomes whole days.
void RoundSuspensionDays(BaseParamFields& fields);
// The first check the fields fail, as the text of its error box; nothing when all pass.
std::optional<QString> CheckBaseParams(const BaseParamFields& fields);
// The rows a save writes, ascending by code. stored holds what the load read (code 10, and the
// codes kept as stored); schemeIds as for ShowBaseParams.
QList<BaseParamRow> StoredBaseParams(
    const BaseParamFields& fields, const QStringList& schemeIds, const QMap<QString, QString>& stored);

// The characters a stored value may hold (the width of sys_comm_para.sys_para_value), and what a
// text box of the window may take: a box of its own the whole width, each of a pair joined by one
// separator (14, 22) just under half of it.
constexpr int kParamValueLength = 500;
constexpr int kParamPairBoxLength = (kParamValueLength - 1) / 2;
// The refusal of a set with a value the column cannot hold (longer than the column's GBK bytes, a
// character GBK lacks, a control character), naming the first such parameter and the character;
// nothing when every value can be stored as it stands. One backend would cut or refuse such a value,
// another store it. Only the values a save writes are checked: a row whose value is its untouched
// one (untouched, the rows the load gives) is not written, whatever another client stored in it.
std::optional<QString> UnstorableParam(const QList<BaseParamRow>& rows, const QList<BaseParamRow>& untouched = {});

// The warning of a lending delay (code 05) above 50000.
extern const QString kLendDelayTooLarge;
bool LendDelayTooLarge(const BaseParamFields& fields);
