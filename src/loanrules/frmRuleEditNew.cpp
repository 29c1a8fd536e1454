/*
 * Builds the form for one loan rule, fills it from the stored row and turns the controls back into
 * arguments for the save. The constructor creates the controls, loads the rule for the mode, then
 * takes a snapshot of what the controls show (m_shown) beside the row as stored (m_loaded). On OK
 * a field that still equals its snapshot goes back from m_loaded, and another is taken from its
 * control after the checks. The two belong together: reloading one without the other would make
 * leftAsLoaded judge fields wrongly. An event filter on the boxes and choices moves on at Enter,
 * screens number keys, shows help and reformats a field when it is left.
 */
#include "loanrules/frmRuleEditNew.h"

#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/SysParams.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "loanrules/LoanRuleChecks.h"
#include "loanrules/LoanRuleWrites.h"
#include "loanrules/frmRuleEdit.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/PlainNumberValidator.h"
#include "platform/widgets/ScrollingBody.h"

#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace loanrules;

namespace {

const QString kCaption = QStringLiteral("借阅规则管理");
const QString kGeneralTitle = QStringLiteral("借阅规则：");
const QString kGeneralText = QStringLiteral("用于定义该读者类型，在当前馆藏地，借阅所属图书流通类型书刊的细则。");

// The captions of the fields, by index; the fields without one stay hidden.
QString fieldCaption(int field)
{
    static const QMap<int, QString> captions {
        { 0, QStringLiteral("借阅规则代码：") },
        { 1, QStringLiteral("借阅规则名称：") },
        { 3, QStringLiteral("正常借期：") },
        { 4, QStringLiteral("限借册数：") },
        { 5, QStringLiteral("本地最大册数：") },
        { 8, QStringLiteral("最大续借次数：") },
        { 9, QStringLiteral("到期前续借天数：") },
        { 10, QStringLiteral("首次续借时间：") },
        { 11, QStringLiteral("附加续借时间：") },
        { 12, QStringLiteral("预约(委托)到书保留天数：") },
        { 13, QStringLiteral("最小使用天数：") },
        { 14, QStringLiteral("到期前免催天数： ") },
        { 15, QStringLiteral("催还后使用天数：") },
        { 16, QStringLiteral("允许过期次数：") },
        { 17, QStringLiteral("首次催还时间：") },
        { 18, QStringLiteral("二次催还时间：") },
        { 19, QStringLiteral("三次催还时间：") },
        { 20, QStringLiteral("免罚宽限期：") },
        { 21, QStringLiteral("首次罚款天数：") },
        { 22, QStringLiteral("首次罚款单价：") },
        { 23, QStringLiteral("其他罚款单价：") },
        { 24, QStringLiteral("技术处理费：") },
        { 25, QStringLiteral("人工服务费：") },
        { 30, QStringLiteral("保留本数：") },
    };
    // An index missing from the map gives an empty string. The captions keep their full-width
    // colon here, and the messages and the help strip it again.
    return captions.value(field);
}

// A hidden field still has its box and label in the lists, so an index means the same column
// everywhere. Fields 14 and 16 are hidden although they have captions.
bool isHiddenField(int field)
{
    return field == 2 || field == 6 || field == 7 || field == 14 || field == 16 || (field >= 26 && field <= 29)
        || field == kRenewCalcField || field == kEnabledField;
}

// A text field's width is its column's: the characters it holds and the GBK bytes a save allows. A
// number field takes its length from its column's type when the editor loads.
int maxLength(int field)
{
    // 0 means that no length is set from here, and createControls then skips setMaxLength, which
    // with 0 would leave a box that takes no text at all.
    switch (RuleFieldKind(field)) {
    case FieldKind::Money:
    case FieldKind::WholeNumber:
        return 0;
    case FieldKind::Text:
        return field == kNameField ? 50 : 10;
    case FieldKind::Code:
        return 1;
    }
    return 0;
}

bool isNumberField(int field)
{
    const FieldKind kind = RuleFieldKind(field);
    return kind == FieldKind::WholeNumber || kind == FieldKind::Money;
}

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are tested.
bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

frmRuleEditNew::frmRuleEditNew(short dealType, const QString& ruleNo, frmRuleEdit* list, QWidget* parent)
    : QDialog(parent)
    , intDealType(dealType)
    , strRuleNo(ruleNo)
    , m_list(list)
{
    setObjectName(QStringLiteral("frmRuleEditNew"));
    setWindowTitle(kCaption);
    // Resizable: on a small screen its fields scroll, and a larger window shows more of them.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setModal(true);
    // The controls must exist before Form_Load, which writes into the boxes and reads them back.
    createControls();
    Form_Load();
}

// Creates the controls first and arranges them afterwards: one box and label per column, then the
// choices, the six frames, the help panel, the scrolling body and the buttons. Boxes are appended
// in column order, so txtField[n] is the box of column n whatever its place on the form.
void frmRuleEditNew::createControls()
{
    for (int field = 0; field < kRuleFields; ++field) {
        auto* box = new LibText;
        box->setObjectName(QStringLiteral("txtField_%1").arg(field));
        if (maxLength(field) > 0)
            box->setMaxLength(maxLength(field));
        box->installEventFilter(this);
        // cmdOk is assigned only near the end of createControls, so no text may be put into a box
        // before then: the handler would use a pointer not yet set.
        connect(box, &QLineEdit::textChanged, this, [this] { cmdOk->setEnabled(true); });
        txtField.append(box);
        auto* label = new QLabel(fieldCaption(field));
        label->setObjectName(QStringLiteral("lblField_%1").arg(field));
        label->setBuddy(box);
        lblField.append(label);
        if (isHiddenField(field)) {
            box->hide();
            label->hide();
        }
    }
    chkEnabled = new QCheckBox(QStringLiteral("使用标志"));
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    chkPreg = new QCheckBox(QStringLiteral("允许预约"));
    chkPreg->setObjectName(QStringLiteral("chkPreg"));
    chkRenew = new QCheckBox(QStringLiteral("允许续借"));
    chkRenew->setObjectName(QStringLiteral("chkRenew"));
    // In both pairs the index is the choice: for the time unit 0 is "H" and 1 is "D", for the
    // renewal start 0 is "0" and 1 is "1". LoadLoanRule and fieldValues both rely on this order.
    optTimeUnit = { new QRadioButton(QStringLiteral("以小时计")), new QRadioButton(QStringLiteral("以天计")) };
    optRenewDay = { new QRadioButton(QStringLiteral("续借日起")), new QRadioButton(QStringLiteral("期满日起")) };
    for (int k = 0; k < 2; ++k) {
        optTimeUnit[k]->setObjectName(QStringLiteral("optTimeUnit_%1").arg(k));
        optRenewDay[k]->setObjectName(QStringLiteral("optRenewDay_%1").arg(k));
    }
    // The choices share the boxes' event filter, which gives them the same Enter key and enables
    // OK when one of them gets the focus.
    for (QWidget* choice :
        { static_cast<QWidget*>(chkEnabled), static_cast<QWidget*>(chkPreg), static_cast<QWidget*>(chkRenew),
            static_cast<QWidget*>(optTimeUnit[0]), static_cast<QWidget*>(optTimeUnit[1]),
            static_cast<QWidget*>(optRenewDay[0]), static_cast<QWidget*>(optRenewDay[1]) })
        choice->installEventFilter(this);

    auto fieldRow = [this](QFormLayout* form, int field) { form->addRow(lblField[field], txtField[field]); };
    // The name takes the list's size before the append, so the first frame is fraRule_0 and the
    // sixth fraRule_5. The frames must be created in the order the header lists for fraRule.
    auto frame = [this](const QString& title) {
        auto* box = new QGroupBox(title);
        box->setObjectName(QStringLiteral("fraRule_%1").arg(fraRule.size()));
        fraRule.append(box);
        return box;
    };

    // 基本
    QGroupBox* basic = frame(QStringLiteral("基  本"));
    auto* basicForm = new QFormLayout(basic);
    for (int field : { 3, 4, 5, 13, 30 })
        fieldRow(basicForm, field);
    // Radio buttons exclude each other within one parent. Each pair has a group box of its own, so
    // choosing a time unit can't clear the renewal start.
    fraTimeUnit = new QGroupBox(QStringLiteral("计时单位"));
    fraTimeUnit->setObjectName(QStringLiteral("fraTimeUnit"));
    auto* timeUnit = new QHBoxLayout(fraTimeUnit);
    timeUnit->addWidget(optTimeUnit[0]);
    timeUnit->addWidget(optTimeUnit[1]);
    basicForm->addRow(fraTimeUnit);
    // 续借
    QGroupBox* renew = frame(QStringLiteral("续  借"));
    auto* renewForm = new QFormLayout(renew);
    renewForm->addRow(chkRenew);
    for (int field : { 10, 11, 8, 9 })
        fieldRow(renewForm, field);
    fraRenewDay = new QGroupBox(QStringLiteral("续借起始日"));
    fraRenewDay->setObjectName(QStringLiteral("fraRenewDay"));
    auto* renewDay = new QHBoxLayout(fraRenewDay);
    renewDay->addWidget(optRenewDay[0]);
    renewDay->addWidget(optRenewDay[1]);
    renewForm->addRow(fraRenewDay);
    // 催还
    QGroupBox* recall = frame(QStringLiteral("催  还"));
    auto* recallForm = new QFormLayout(recall);
    for (int field : { 17, 18, 19, 15 })
        fieldRow(recallForm, field);
    // 过期罚款
    QGroupBox* fines = frame(QStringLiteral("过期罚款"));
    auto* finesForm = new QFormLayout(fines);
    for (int field : { 20, 21, 22, 23 })
        fieldRow(finesForm, field);
    // 预约
    QGroupBox* reserve = frame(QStringLiteral("预  约"));
    auto* reserveForm = new QFormLayout(reserve);
    reserveForm->addRow(chkPreg);
    fieldRow(reserveForm, 12);
    // 遗失赔偿
    QGroupBox* loss = frame(QStringLiteral("遗失赔偿"));
    auto* lossForm = new QFormLayout(loss);
    for (int field : { 24, 25 })
        fieldRow(lossForm, field);

    auto* top = new QHBoxLayout;
    top->addWidget(lblField[kCodeField]);
    top->addWidget(txtField[kCodeField]);
    top->addWidget(lblField[kNameField]);
    top->addWidget(txtField[kNameField], 1);
    top->addWidget(chkEnabled);

    auto* frames = new QGridLayout;
    frames->addWidget(basic, 0, 0);
    frames->addWidget(renew, 0, 1);
    frames->addWidget(recall, 1, 0);
    frames->addWidget(fines, 1, 1);
    frames->addWidget(reserve, 2, 0);
    frames->addWidget(loss, 2, 1);

    fraHelp = new QGroupBox;
    fraHelp->setObjectName(QStringLiteral("fraHelp"));
    auto* helpLayout = new QVBoxLayout(fraHelp);
    QFont helpFont(QStringLiteral("宋体"));
    helpFont.setPointSizeF(10.5);
    for (int k = 0; k < 3; ++k) {
        lblHelp[k] = new QLabel;
        lblHelp[k]->setObjectName(QStringLiteral("lblHelp_%1").arg(k));
        lblHelp[k]->setFont(helpFont);
        lblHelp[k]->setWordWrap(true);
    }
    // The third label serves as a panel: it carries a layout holding the title and the text. A
    // label doesn't paint its background by itself, so the white palette shows only with
    // autoFillBackground on.
    lblHelp[2]->setAutoFillBackground(true);
    lblHelp[2]->setFrameShape(QFrame::Box);
    QPalette white = lblHelp[2]->palette();
    white.setColor(QPalette::Window, Qt::white);
    lblHelp[2]->setPalette(white);
    auto* behind = new QVBoxLayout(lblHelp[2]);
    behind->addWidget(lblHelp[0]);
    behind->addWidget(lblHelp[1], 1);
    helpLayout->addWidget(lblHelp[2], 1);
    fraHelp->setMinimumWidth(180);

    // Six frames of fields beside the help are taller than a small screen at a large font: they scroll
    // there, and 确认 and 取消 stay in view under them.
    auto* fields = new QWidget;
    fields->setObjectName(QStringLiteral("picFields"));
    auto* body = new QHBoxLayout;
    body->addLayout(frames, 1);
    body->addWidget(fraHelp);
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addLayout(top);
    fieldsLayout->addLayout(body, 1);
    // In the dialog before the buttons, so that Tab reaches 确认 and 取消 after the fields.
    QScrollArea* scrolled = ScrollWhenTooLarge(fields);
    scrolled->setParent(this);

    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOk"));
    cmdOk = okCancel.ok;
    cmdCancel = okCancel.cancel;
    cmdOk->setText(QStringLiteral("确认(&O)"));
    cmdCancel->setText(QStringLiteral("取消(&C)"));
    PressOnEnterWithoutDefault(cmdCancel);
    connect(cmdOk, &QPushButton::clicked, this, &frmRuleEditNew::cmdOk_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scrolled, 1);
    layout->addLayout(okCancel.row);

    // The tab order of the visible controls.
    QList<QWidget*> order { txtField[0], txtField[1], chkEnabled };
    for (int field : { 3, 4, 5, 13, 30 })
        order << txtField[field];
    order << optTimeUnit[0] << optTimeUnit[1] << chkRenew;
    for (int field : { 10, 11, 8, 9 })
        order << txtField[field];
    order << optRenewDay[0] << optRenewDay[1];
    for (int field : { 17, 18, 19, 15 })
        order << txtField[field];
    // Tab reaches the reservation frame before the fines, although the grid puts it one row lower;
    // the fines and the loss charges then follow as one run.
    order << chkPreg << txtField[12];
    for (int field : { 20, 21, 22, 23, 24, 25 })
        order << txtField[field];
    order << cmdOk << cmdCancel;
    // Links each control to the one before it. setTabOrder needs both widgets in the same window,
    // so this has to come after the layouts have given the controls their parents.
    for (int k = 1; k < order.size(); ++k)
        setTabOrder(order[k - 1], order[k]);
}

// Each number field holds its column's whole range.
// Without a database (a view of the editor alone), or when the catalog cannot be read (reported), the
// schema's own types stand.
void frmRuleEditNew::readNumberColumns()
{
    // After a failed read the map is emptied, so that no partly read catalog is mixed with the
    // fallback types in numberColumn.
    if (LoadRuleNumberColumns(m_numberColumns) < 0) {
        m_numberColumns.clear();
        if (ShowDbError())
            reject();
    }
    for (int field = 0; field < kRuleFields; ++field) {
        if (!isNumberField(field))
            continue;
        const NumberColumn column = numberColumn(field);
        QLineEdit* box = txtField[field];
        // The length comes from the column read just above, so the box can hold the longest number
        // of that column.
        box->setMaxLength(column.boxLength());
        // The key filter shapes what is typed; the validator holds the rule for text that comes in
        // any other way (an input method's phrase, a paste, a drop).
        const QValidator* old = box->validator();
        // A negative count of decimals is passed on as 0. The new validator is set before the old
        // one is deleted, so the box never points to a deleted object; QLineEdit doesn't delete a
        // validator it is given up for another.
        box->setValidator(new PlainNumberValidator(column.integerDigits, std::max(column.decimals, 0), box));
        delete old;
    }
}

// Gives the column as the catalog describes it, else a fixed type by kind: a money field then
// takes NUMERIC(12,2), ten digits before the point and two after it, and the others INTEGER. Meant
// for number fields, as isNumberField tells them.
NumberColumn frmRuleEditNew::numberColumn(int field) const
{
    const auto found = m_numberColumns.constFind(RuleColumnName(field));
    if (found != m_numberColumns.cend())
        return *found;
    // The schema's own types, should the catalog not name the column.
    return *NumberColumnOfType(
        RuleFieldKind(field) == FieldKind::Money ? QStringLiteral("NUMERIC(12,2)") : QStringLiteral("INTEGER"));
}

// The steps depend on their order: the number columns come first so that the boxes have their
// lengths before a rule is loaded, and the snapshot and the disabling of OK come after the last
// change to the controls.
void frmRuleEditNew::Form_Load()
{
    BusyPointer busy;
    readNumberColumns();
    switch (intDealType) {
    case kNew:
        setWindowTitle(kCaption + QStringLiteral("- 新增"));
        EnableRuleFrames(true);
        // A new rule starts switched on, counted in days and renewed from the day of renewal; the
        // other controls stay empty or unchecked.
        chkEnabled->setChecked(true);
        optTimeUnit[1]->setChecked(true);
        optRenewDay[0]->setChecked(true);
        break;
    case kModify: {
        setWindowTitle(kCaption + QStringLiteral("- 修改"));
        // The defaults are set before the load, because LoadLoanRule returns early when the read
        // fails or the rule isn't found, and each pair then still has a choice made.
        optTimeUnit[1]->setChecked(true);
        optRenewDay[0]->setChecked(true);
        LoadLoanRule();
        EnableRuleFrames(true);
        // A Modify hands the save the code in this box, so the box must keep the code that was
        // loaded.
        SetFieldReadOnly(txtField[kCodeField], true);
        // A failed check is reported and leaves the flag free; OK asks again before a save.
        if (RuleInUse(txtField[kCodeField]->text()).value_or(false))
            chkEnabled->setEnabled(false);
        break;
    }
    case kCopy:
        setWindowTitle(kCaption + QStringLiteral("- 复制"));
        optTimeUnit[1]->setChecked(true);
        optRenewDay[0]->setChecked(true);
        // Leaves code and name empty, since the copy needs its own.
        LoadLoanRule();
        EnableRuleFrames(true);
        break;
    default:
        break;
    }
    // leftAsLoaded compares against this snapshot, so it has to be taken after the defaults and
    // the load. Code that later fills the controls from the database must take it again, as
    // cmdOk_Click does after a reload.
    m_shown = fieldValues();
    // Filling the boxes fired textChanged, which enabled OK; it is switched off again until the
    // operator changes something or enters a choice.
    cmdOk->setEnabled(false);
    LoadRuleHelp();
}

// Returns when the dialog closes, without passing on exec's result. A caller learns of a saved new
// or copied rule from intDealType and strRuleNo.
void frmRuleEditNew::ShowModal()
{
    CenterForm(this);
    exec();
}

// Works on an editor already loaded by the constructor. The flag makes cmdOk_Click return at once,
// so blocking a save doesn't depend on the hidden button alone.
void frmRuleEditNew::MakeReadOnlyView()
{
    m_readOnly = true;
    for (QGroupBox* frame : fraRule)
        SetFieldsReadOnly(frame, true);
    SetFieldReadOnly(txtField[kNameField], true);
    cmdOk->hide();
    cmdOk->setDefault(false);
    cmdCancel->setText(QStringLiteral("退出(&Q)"));
    setWindowTitle(QStringLiteral("借阅规则"));
}

// Code, name and the use flag stand outside the six frames and aren't touched here.
void frmRuleEditNew::EnableRuleFrames(bool enabled)
{
    for (QGroupBox* frame : fraRule)
        frame->setEnabled(enabled);
}

void frmRuleEditNew::LoadLoanRule()
{
    // The namespace must be written out: inside the class the plain name means this member, which
    // hides the free function.
    if (loanrules::LoadLoanRule(strRuleNo, m_loaded) != 0) {
        if (ShowDbError())
            reject();
        return;
    }
    // A rule that wasn't found leaves the controls as they are, and with found false leftAsLoaded
    // treats no field as stored.
    if (!m_loaded.found)
        return;
    for (int col = 0; col < kRuleFields; ++col) {
        const QVariant stored = m_loaded.value(col);
        const QString value = stored.toString();
        switch (col) {
        case kCodeField:
        case kNameField:
            // A Copy leaves both boxes as they are, though m_loaded holds the source rule's code
            // and name.
            if (intDealType == kModify)
                txtField[col]->setText(value);
            break;
        case kTimeUnitField:
            // Any value but "H" shows as days. The stored value isn't lost by that: with "X"
            // stored, the control and the snapshot both give "D", the field counts as left alone,
            // and "X" goes back.
            optTimeUnit[value == QLatin1String("H") ? 0 : 1]->setChecked(true);
            break;
        case kPregField:
            chkPreg->setChecked(value == QLatin1String("1"));
            break;
        case kRenewField:
            chkRenew->setChecked(value == QLatin1String("1"));
            break;
        case kEnabledField:
            chkEnabled->setChecked(value == QLatin1String("1"));
            break;
        case kRenewCalcField:
            // Only "0" selects the first button, so a NULL or an unexpected code shows as the
            // second one and, left alone, is still saved as stored.
            optRenewDay[value == QLatin1String("0") ? 0 : 1]->setChecked(true);
            break;
        default:
            // This also fills the hidden boxes 14, 16 and 26 to 29, which is how their values get
            // into the snapshot.
            txtField[col]->setText(RuleFieldText(col, stored));
            break;
        }
    }
}

void frmRuleEditNew::LoadRuleHelp()
{
    m_varRuleHelp = ReadRuleHelp(RuleHelpFilePath());
}

// Reads each box first and then overwrites the five columns that option pairs and check boxes
// stand for. The order matters: LoadLoanRule never fills the hidden boxes of those five, so their
// texts say nothing about the rule.
RuleFieldValues frmRuleEditNew::fieldValues() const
{
    RuleFieldValues values;
    for (int field = 0; field < kRuleFields; ++field)
        values[size_t(field)] = txtField[field]->text();
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    values[kTimeUnitField] = optTimeUnit[0]->isChecked() ? QStringLiteral("H") : QStringLiteral("D");
    values[kPregField] = flag(chkPreg->isChecked());
    values[kRenewField] = flag(chkRenew->isChecked());
    values[kRenewCalcField] = optRenewDay[0]->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
    values[kEnabledField] = flag(chkEnabled->isChecked());
    return values;
}

bool frmRuleEditNew::leftAsLoaded(int field) const
{
    if (intDealType == kNew || !m_loaded.found)
        return false;
    // A Copy starts with code and name empty in the snapshot too. Without this test an empty name
    // box would match it, count as untouched and send the source rule's name.
    if (intDealType == kCopy && (field == kCodeField || field == kNameField))
        return false;
    return fieldValues()[size_t(field)] == m_shown[size_t(field)];
}

// Decides field by field between the stored value and the control. If a rule is loaded and just
// one box is edited, that one goes through RuleFieldArgument and the rest through StoredValueSql.
RuleFieldValues frmRuleEditNew::fieldArguments() const
{
    const RuleFieldValues values = fieldValues();
    RuleFieldValues arguments;
    for (int field = 0; field < kRuleFields; ++field)
        arguments[size_t(field)] = leftAsLoaded(field) ? StoredValueSql(m_loaded.value(field))
                                                       : RuleFieldArgument(field, values[size_t(field)]);
    return arguments;
}

// What a number field holds, however it came in (typed, pasted, committed, set by a program), is a
// number its column holds without a sign: no loan period, count or fine is negative. An empty field
// and a lone "." are saved as 0.
bool frmRuleEditNew::numbersStorable()
{
    for (int field = 0; field < kRuleFields; ++field) {
        // A stored number that was left alone isn't checked, so an old value outside the rules
        // here can't keep the operator from saving another field.
        if (!isNumberField(field) || leftAsLoaded(field))
            continue;
        const QString text = txtField[field]->text().trimmed();
        if (text.isEmpty() || text == QLatin1String("."))
            continue;
        // A hidden field is named by its column, since the operator sees no caption for it. For a
        // visible one the colon goes: "正常借期：" becomes "正常借期".
        const QString label = isHiddenField(field) ? RuleColumnName(field) : fieldCaption(field).remove(QChar(u'：'));
        if (!TypedNumberStorable(txtField[field], label.trimmed(), WithoutSign(numberColumn(field)), nullptr))
            return false;
    }
    return true;
}

// Checks in the order code, texts, numbers, and stops at the first that fails, before anything is
// sent. The save's result then decides whether the editor stays open, reloads or closes.
void frmRuleEditNew::cmdOk_Click()
{
    if (m_readOnly)
        return;
    const QString code = txtField[kCodeField]->text();
    // Blanks are trimmed just for this test; the code is saved as it stands in the box.
    if (TrimBlanks(code).isEmpty()) {
        ShowMessage(QStringLiteral("ELT703"));
        return;
    }
    // The text the operator typed is checked in its column's GBK bytes; a value left as stored goes
    // back as it was.
    for (int field = 0; field < kRuleFields; ++field) {
        const FieldKind kind = RuleFieldKind(field);
        if (kind != FieldKind::Text || isHiddenField(field) || leftAsLoaded(field))
            continue;
        StorableTextRule rule;
        // The box counts characters and this limit counts bytes. Thirty Chinese characters fit the
        // name's 50 characters but take 60 bytes in GBK, so they have to be caught here.
        rule.maxBytes = maxLength(field);
        if (!BoxTextStorable(txtField[field], fieldCaption(field).remove(QChar(u'：')), rule))
            return;
    }
    if (!numbersStorable())
        return;
    bool gone = false;
    bool changed = false;
    {
        // The inner block ends the busy pointer before the dialog is accepted.
        BusyPointer busy;
        switch (SaveLoanRule(&gone, &changed)) {
        case GuardedWrite::Written:
            break;
        // A refusal with neither flag set, such as a rule in use that was to be switched off,
        // leaves the editor open with what was typed.
        case GuardedWrite::Refused:
            if (gone) {
                // deleted by another workstation since the editor opened: the list shows it gone
                if (m_list)
                    m_list->subRuleEdit();
                reject();
            } else if (changed) {
                // changed meanwhile: the editor and the list show the rule as it is now
                if (m_list)
                    m_list->subRuleEdit();
                // The reload replaces what the operator typed. It renews m_loaded and the next
                // line renews the snapshot, so the next save is compared with the rule as it is
                // now.
                LoadLoanRule();
                m_shown = fieldValues();
                cmdOk->setEnabled(false);
            }
            return;
        case GuardedWrite::Failed:
        case GuardedWrite::FailedClose:
            return;
        }
        // From here on the rule exists, so the editor takes on the state of a Modify of the saved
        // code. This is what the caller finds after ShowModal.
        if (intDealType != kModify) {
            intDealType = kModify;
            strRuleNo = code;
        }
        cmdOk->setEnabled(false);
        if (m_list)
            m_list->subRuleEdit();
    }
    accept();
}

// The rule as the fields give it (loanrules::SaveLoanRule). *gone when the rule was deleted meanwhile.
GuardedWrite frmRuleEditNew::SaveLoanRule(bool* gone, bool* changed)
{
    LoanRuleSave save;
    save.modify = intDealType == kModify;
    save.code = txtField[kCodeField]->text();
    save.switchedOff = !chkEnabled->isChecked();
    // Called by the save when a rule in use was to be switched off: it tells the operator and
    // checks the flag again. The arguments were read from the controls beforehand, so this changes
    // the form and not the values already collected.
    save.inUse = [this] {
        ShowMessage(QStringLiteral("ELT702"));
        chkEnabled->setChecked(true);
    };
    save.loaded = m_loaded;
    save.arguments = fieldArguments();
    save.operatorId = GetSysInfo(4).toString();
    // Qualified for the same reason as the load: the member of this name would otherwise be found
    // first.
    return loanrules::SaveLoanRule(save, gone, changed);
}

bool frmRuleEditNew::isChoiceControl(QObject* object) const
{
    return object == chkEnabled || object == chkPreg || object == chkRenew || object == optTimeUnit[0]
        || object == optTimeUnit[1] || object == optRenewDay[0] || object == optRenewDay[1];
}

bool frmRuleEditNew::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as objects: most watched controls are no text boxes.
    const auto at
        = std::find_if(txtField.cbegin(), txtField.cend(), [watched](const LibText* box) { return box == watched; });
    // The position in the list is the column index; -1 marks a control that is no text box.
    const int field = at == txtField.cend() ? -1 : int(at - txtField.cbegin());
    const bool choice = field < 0 && isChoiceControl(watched);
    if (field < 0 && !choice)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter goes on to the next control, as Tab does; it never saves.
        if (isEnterKey(key)) {
            // Returning true consumes the key, so it doesn't reach the dialog, where Enter would
            // press the default button.
            focusNextChild();
            return true;
        }
        if (field >= 0 && filterFieldKey(field, key))
            return true;
        break;
    }
    case QEvent::FocusIn:
        // Toggling a choice has no signal connected to OK, so the focus stands in for a change: OK
        // is enabled as soon as a choice is entered, even if its value stays the same.
        if (choice)
            cmdOk->setEnabled(true);
        else
            fieldGotFocus(field);
        break;
    case QEvent::FocusOut:
        if (field >= 0)
            fieldLostFocus(field);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Screens a key before the box sees it. Whole numbers need one test on the character; money fields
// take two, first on the key code and then on the character with the digits allowed before the
// point.
bool frmRuleEditNew::filterFieldKey(int field, QKeyEvent* event)
{
    const FieldKind kind = RuleFieldKind(field);
    if (kind != FieldKind::WholeNumber && kind != FieldKind::Money)
        return false;
    QLineEdit* box = txtField[field];
    // Stays null for keys without a printable character, such as the arrows or Ctrl+V, and these
    // pass the character tests. What a paste brings in is left to the validator.
    QChar ch;
    if (event->key() == Qt::Key_Backspace)
        ch = u'\b';
    else if (!event->text().isEmpty() && event->text()[0].isPrint())
        ch = event->text()[0];
    if (kind == FieldKind::WholeNumber)
        return !ch.isNull() && !AcceptWholeNumberChar(ch);
    const QString text = box->text();
    const int caret = box->cursorPosition();
    switch (FilterDecimalKeyDown(text, caret, event->key())) {
    case MoneyKey::Dropped:
        return true;
    case MoneyKey::InsertPoint:
        box->deselect();
        // Puts the point in at the caret: "125" with the caret at 1 becomes "1.25". setText moves
        // the caret to the end, so it is set back to 2, just behind the point.
        box->setText(text.left(caret) + u'.' + text.mid(caret));
        box->setCursorPosition(caret + 1);
        return true;
    case MoneyKey::Default:
        break;
    }
    if (ch.isNull())
        return false;
    return FilterDecimalKeyPress(text, caret, ch, numberColumn(field).integerDigits) == MoneyKey::Dropped;
}

void frmRuleEditNew::fieldGotFocus(int field)
{
    // The title is empty only before the first box gets the focus. Leaving a field clears the text
    // but not the title, so the general explanation appears once, and later fields show their own
    // help.
    if (lblHelp[0]->text().isEmpty()) {
        lblHelp[0]->setText(kGeneralTitle);
        lblHelp[1]->setText(kGeneralText);
        return;
    }
    // value() gives an empty string for an index beyond the list, so a missing or short help file
    // leads to the caption below instead of an out-of-range access.
    const QString entry = m_varRuleHelp.value(field);
    if (entry.isEmpty()) {
        const QString caption = lblField[field]->text();
        lblHelp[0]->setText(caption);
        // Without a help entry the caption serves as the text too, less its last character, the
        // colon.
        lblHelp[1]->setText(caption.left(caption.size() - 1));
        return;
    }
    const HelpTexts help = SplitHelpEntry(entry);
    lblHelp[0]->setText(help.title);
    lblHelp[1]->setText(help.text);
}

void frmRuleEditNew::fieldLostFocus(int field)
{
    lblHelp[1]->clear();
    const QString formatted = FormatLeftField(field, txtField[field]->text());
    // The text is set only when the format differs, because setText moves the caret and drops the
    // undo history. A changed text fires textChanged and so enables OK.
    if (formatted != txtField[field]->text())
        txtField[field]->setText(formatted);
}
