/*
 * Shows the library's stored parameters in one window and writes the edited set back. loadParams
 * reads the rows into m_params, ShowBaseParams turns them into a BaseParamFields and showFields
 * puts that into the widgets; a save goes the other way through fields(), the rounding, the checks
 * and SaveParamSet. Text boxes are kept by box index, tick boxes and captions by parameter number,
 * and codeOfBox links the two. createControls has to run before connectEdits, which walks the maps
 * it fills.
 */
#include "basecodes/frmBaseParam.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("系统基本参数");
const QString kSuspend = QStringLiteral("停借");
const QString kFine = QStringLiteral("罚款");
const QString kDays = QStringLiteral("天");
const QString kYuan = QStringLiteral("元");

// The parameter a text box belongs to.
int codeOfBox(int box)
{
    // Two boxes can share one parameter: 24 and 25 hold the parts of 14, 26 and 27 those of 22.
    // Box numbers and parameter numbers overlap, so box 35 belongs to parameter 33, while
    // parameter 35 has its days in box 37. An index not listed is its own parameter number.
    switch (box) {
    case 24:
    case 25:
        return 14;
    case 26:
    case 27:
        return 22;
    case 35:
        return 33;
    case 36:
        return 34;
    case 37:
        return 35;
    }
    return box;
}

// One cell of a frame: the widgets side by side. A box for free text takes the width the cell
// has to spare, so it follows the window's width; a cell without one is left-aligned. Captions and
// units keep the width of their text on one line, so none is cut or runs into its box.
QWidget* line(std::initializer_list<QWidget*> widgets)
{
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    bool grows = false;
    for (QWidget* w : widgets) {
        // The cast gives null for other widgets, which then get no stretch. An empty mask marks
        // free text, so a box needs its mask before it comes here; textBox sees to that.
        auto* box = qobject_cast<LibText*>(w);
        const bool freeText = box && box->textMask().isEmpty();
        if (auto* caption = qobject_cast<QLabel*>(w))
            caption->setMinimumWidth(caption->sizeHint().width());
        layout->addWidget(w, freeText ? 1 : 0);
        grows = grows || freeText;
    }
    if (!grows)
        layout->addStretch(1);
    return cell;
}

QGroupBox* frame(const QString& caption, const QList<QList<QWidget*>>& rows)
{
    auto* box = new QGroupBox(caption);
    auto* grid = new QGridLayout(box);
    // A row of one cell spans both columns (the long rows of the violation settings).
    for (int row = 0; row < rows.size(); ++row) {
        if (rows[row].size() == 1) {
            grid->addWidget(rows[row][0], row, 0, 1, 2);
            continue;
        }
        // A null cell leaves its column empty, as in the last row of the circulation frame.
        for (int col = 0; col < rows[row].size(); ++col)
            if (rows[row][col])
                grid->addWidget(rows[row][col], row, col);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The right column keeps a clear gap from the left one's last unit.
    grid->setHorizontalSpacing(2 * box->fontMetrics().averageCharWidth());
    grid->setVerticalSpacing(2);
    grid->setContentsMargins(6, 2, 6, 2);
    // This row lies one past the last, so with three rows (0 to 2) row 3 takes the spare height
    // and the real rows stay together at the top.
    grid->setRowStretch(int(rows.size()), 1);
    return box;
}

} // namespace

frmBaseParam::frmBaseParam(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcBaseParam(new HeaderContainer(kCaption, this))
{
    setObjectName(QStringLiteral("frmBaseParam"));
    setWindowTitle(kCaption);
    hcBaseParam->setObjectName(QStringLiteral("hcBaseParam"));
    createControls();
    connectEdits();
}

LibText* frmBaseParam::textBox(int index, const QString& mask)
{
    auto* box = new LibText;
    box->setObjectName(QStringLiteral("txtBaseParam_%1").arg(index));
    // A masked box gets a fixed width of the mask's length plus two digits: "###.##" has 6
    // characters, so room for 8 zeros. A free-text box gets a length limit instead, a separate one
    // when it shares its parameter with another box. The limit is noted in m_boxLength, so that
    // map holds free-text boxes only, which showFields relies on.
    if (!mask.isEmpty()) {
        box->setTextMask(mask);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(mask.size() + 2, QLatin1Char('0'))));
    } else {
        const bool pair = codeOfBox(index) != index;
        m_boxLength[index] = pair ? kParamPairBoxLength : kParamValueLength;
        box->setMaxLength(m_boxLength[index]);
    }
    txtBaseParam[index] = box;
    return box;
}

QCheckBox* frmBaseParam::tickBox(int code, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QStringLiteral("chkBaseParam_%1").arg(code));
    // The key is the parameter number, which can differ from the index of the text box beside it.
    chkBaseParam[code] = box;
    return box;
}

QLabel* frmBaseParam::label(int code, const QString& caption)
{
    auto* text = new QLabel(caption);
    text->setObjectName(QStringLiteral("lblBaseParam_%1").arg(code));
    lblBaseParam[code] = text;
    return text;
}

void frmBaseParam::createControls()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("picBaseParam"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    // The frames and the help panel share the window's height and width as it changes, so the
    // whole set and its help are in view at once.
    picHelp = new HelpPanel;
    picHelp->setObjectName(QStringLiteral("picHelp"));
    // The frames share the height as 1/5.6, 1/5.6 and 1/2.9 of it, the help panel 1/3.4.
    layout->addWidget(basicFrame(), 179);
    // The factors are those fractions in thousandths: 1000/5.6 gives 179, 1000/2.9 gives 345 and
    // 1000/3.4 gives 294. Only their ratio counts, so they need not add up to 1000.
    layout->addWidget(catalogueFrame(), 179);
    layout->addWidget(circulationFrame(), 345);
    layout->addWidget(picHelp, 294);
    hcBaseParam->setContent(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 5, 5);
    outer->addWidget(hcBaseParam);
}

QWidget* frmBaseParam::basicFrame()
{
    // Boxes 24 and 25 are two parts of parameter 14, so each has a caption of its own instead of
    // the parameter's one description.
    fraBaseParam[0] = frame(QStringLiteral("基本参数"),
        { { line({ label(1, BaseParamDescription("01")), textBox(1) }),
              line({ label(2, BaseParamDescription("02")), textBox(2) }) },
            { line({ new QLabel(QStringLiteral("CALIS馆标识")), textBox(24) }),
                line({ new QLabel(QStringLiteral("CALIS馆代码")), textBox(25) }) } });
    return fraBaseParam[0];
}

QWidget* frmBaseParam::catalogueFrame()
{
    cmbSort = new QComboBox;
    cmbSort->setObjectName(QStringLiteral("cmbSort"));
    // These controls are hidden but must exist: fields() and showFields read and set them like the
    // visible ones, so their values go through a load and a save, and loadParams fills cmbSort.
    QWidget* hidden = line({ label(13, BaseParamDescription("13")), cmbSort, tickBox(11, BaseParamDescription("11")),
        tickBox(12, BaseParamDescription("12")) });
    hidden->setVisible(false);
    fraBaseParam[1] = frame(QStringLiteral("编目参数"),
        { { line({ label(18, BaseParamDescription("18")), textBox(18) }),
              line({ label(19, BaseParamDescription("19")), textBox(19) }) },
            { line({ label(20, BaseParamDescription("20")), textBox(20) }), tickBox(15, BaseParamDescription("15")) },
            { tickBox(21, BaseParamDescription("21")), hidden } });
    return fraBaseParam[1];
}

QWidget* frmBaseParam::violationRow(int code, QComboBox* kind, int amountBox, int unitLabel)
{
    // The order of the items is a rule: index 0 is the suspension and index 1 the fine, as
    // kindChosen and the reset in enableBoxClicked expect.
    kind->addItems({ kSuspend, kFine });
    auto* times = new QLabel(QStringLiteral("次"));
    // The row uses two neighbouring places in lblTitle. With unitLabel 1 the fixed caption goes to
    // 0 and the unit to 1; with 3 they go to 2 and 3. The unit label is the one kindChosen
    // rewrites later.
    lblTitle[unitLabel - 1] = times;
    lblTitle[unitLabel] = new QLabel(kDays);
    lblTitle[unitLabel]->setObjectName(QStringLiteral("lblTitle_%1").arg(unitLabel));
    return line({ label(code, BaseParamDescription(BaseParamCode(code))), tickBox(code, QStringLiteral("启用")),
        textBox(code, QStringLiteral("###")), times, kind, textBox(amountBox, QStringLiteral("###.##")),
        lblTitle[unitLabel] });
}

QWidget* frmBaseParam::daysRow(int code, int box, const QString& unit)
{
    // The label and the tick box go by code, the text box by box. They are equal for 23 but differ
    // for 35, whose days are in box 37 because box 35 already holds the amount of parameter 33.
    return line({ label(code, BaseParamDescription(BaseParamCode(code))), tickBox(code, QStringLiteral("启用")),
        textBox(box, QStringLiteral("###")), new QLabel(unit) });
}

QWidget* frmBaseParam::circulationFrame()
{
    cmbBaseParam = new QComboBox;
    cmbBaseParam->setObjectName(QStringLiteral("cmbBaseParam"));
    // The item's index is what fields() hands on as the rounding, so changing the order would
    // change the meaning of the choice.
    cmbBaseParam->addItems({ QStringLiteral("取整"), QStringLiteral("四舍五入") });
    cmbPregType = new QComboBox;
    cmbPregType->setObjectName(QStringLiteral("cmbPregType"));
    cmbReleType = new QComboBox;
    cmbReleType->setObjectName(QStringLiteral("cmbReleType"));
    optBook[0] = new QRadioButton(QStringLiteral("按种"));
    optBook[1] = new QRadioButton(QStringLiteral("按册"));
    optBook[0]->setObjectName(QStringLiteral("optBook_0"));
    optBook[1]->setObjectName(QStringLiteral("optBook_1"));
    // Box 10 stays hidden, yet it is in txtBaseParam, so its value is shown and read back with the
    // others.
    QWidget* precision = line({ label(10, BaseParamDescription("10")), textBox(10, QStringLiteral("#.##")) });
    precision->setVisible(false);
    fraBaseParam[2] = frame(QStringLiteral("流通参数"),
        { { line({ label(5, BaseParamDescription("05")), textBox(5, QStringLiteral("#####")) }),
              line({ label(6, BaseParamDescription("06")), textBox(6, QStringLiteral("######")) }) },
            { line({ label(8, BaseParamDescription("08")), textBox(8, QStringLiteral("###")), optBook[0], optBook[1] }),
                line({ label(9, BaseParamDescription("09")), cmbBaseParam }) },
            { line({ new QLabel(QStringLiteral("书证切换特别条码")), textBox(26) }),
                line({ new QLabel(QStringLiteral("借还切换特别条码")), textBox(27), precision }) },
            { violationRow(33, cmbPregType, 35, 1) }, { violationRow(34, cmbReleType, 36, 3) },
            { daysRow(23, 23, QStringLiteral("天")), daysRow(35, 37, QStringLiteral("天内为新书")) },
            { tickBox(3, BaseParamDescription("03")), tickBox(4, BaseParamDescription("04")) },
            { tickBox(7, BaseParamDescription("07")), nullptr } });
    return fraBaseParam[2];
}

void frmBaseParam::connectEdits()
{
    // textEdited, clicked and activated are sent for the operator's actions, not for setText,
    // setChecked or setCurrentIndex. That lets showFields fill the widgets without marking the set
    // as edited.
    for (auto it = txtBaseParam.cbegin(); it != txtBaseParam.cend(); ++it) {
        const int code = codeOfBox(it.key());
        connect(it.value(), &QLineEdit::textEdited, this, [this, code] { edited(code); });
    }
    for (auto it = chkBaseParam.cbegin(); it != chkBaseParam.cend(); ++it) {
        const int code = it.key();
        // Fields that enableBoxClicked blanks send no textEdited, so the tick itself has to report
        // the edit.
        connect(it.value(), &QCheckBox::clicked, this, [this, code] {
            enableBoxClicked(code);
            edited(code);
        });
    }
    // The combo boxes are in no map, so each names its parameter number here.
    connect(cmbBaseParam, &QComboBox::activated, this, [this] { edited(9); });
    connect(cmbSort, &QComboBox::activated, this, [this] { edited(13); });
    connect(cmbPregType, &QComboBox::activated, this, [this] {
        kindChosen(cmbPregType, lblTitle[1]);
        edited(33);
    });
    connect(cmbReleType, &QComboBox::activated, this, [this] {
        kindChosen(cmbReleType, lblTitle[3]);
        edited(34);
    });
    // The two options belong to parameter 8, the same one as text box 8.
    for (QRadioButton* option : optBook)
        connect(option, &QRadioButton::clicked, this, [this] { edited(8); });
}

void frmBaseParam::edited(int code)
{
    // The parameter leaves the set of those kept as stored, which fields() passes on to the save;
    // from here on what the widgets show counts.
    m_keptAsStored.remove(BaseParamCode(code));
    SetSaveAndCancel(true);
}

// Ticking a "启用" box opens its fields as they are; unticking blanks and closes them.
void frmBaseParam::enableBoxClicked(int code)
{
    // Every tick box comes through here; one that governs no fields has an empty list and needs
    // nothing more.
    const QList<int> boxes = EnabledBoxFields(code);
    if (boxes.isEmpty())
        return;
    const bool on = chkBaseParam[code]->isChecked();
    for (int box : boxes) {
        txtBaseParam[box]->setEnabled(on);
        if (!on)
            txtBaseParam[box]->clear();
    }
    // Parameters 33 and 34 also have a choice between suspension and fine; the others stop after
    // their text boxes.
    QComboBox* kind = code == 33 ? cmbPregType : code == 34 ? cmbReleType : nullptr;
    if (!kind)
        return;
    kind->setEnabled(on);
    if (!on) {
        // Setting the index in code sends no activated signal, so the unit has to be reset by
        // hand. Index 0 brings back "天", even if "元" was shown before.
        kind->setCurrentIndex(0);
        kindChosen(kind, lblTitle[code == 33 ? 1 : 3]);
    }
}

void frmBaseParam::kindChosen(QComboBox* kind, QLabel* unit)
{
    // Index 1 is the fine and is counted in money; index 0, or no choice at all, shows days.
    unit->setText(kind->currentIndex() == 1 ? kYuan : kDays);
}

BaseParamFields frmBaseParam::fields() const
{
    BaseParamFields f;
    for (auto it = txtBaseParam.cbegin(); it != txtBaseParam.cend(); ++it)
        f.texts[it.key()] = it.value()->text();
    for (auto it = chkBaseParam.cbegin(); it != chkBaseParam.cend(); ++it)
        f.ticks[it.key()] = it.value()->isChecked();
    f.rounding = cmbBaseParam->currentIndex();
    f.scheme = cmbSort->currentIndex();
    // -1 stands for neither option chosen; showFields turns it back into two cleared buttons.
    f.countPer = optBook[0]->isChecked() ? 0 : optBook[1]->isChecked() ? 1 : -1;
    f.reserveKind = cmbPregType->currentIndex();
    f.entrustKind = cmbReleType->currentIndex();
    f.keptAsStored = m_keptAsStored;
    return f;
}

void frmBaseParam::showFields(const BaseParamFields& f)
{
    for (auto it = txtBaseParam.cbegin(); it != txtBaseParam.cend(); ++it) {
        // A longer value another program stored shows whole; the save then says it is too long.
        const QString text = f.text(it.key());
        // The limit has to be raised before setText, which would cut the text to the old one. It
        // starts from the noted limit, not the box's present one: with a limit of 20, a text of 26
        // characters raises it to 26, and a later one of 12 brings it back to 20.
        if (m_boxLength.contains(it.key()))
            it.value()->setMaxLength(std::max(m_boxLength[it.key()], int(text.size())));
        it.value()->setText(text);
    }
    for (auto it = chkBaseParam.cbegin(); it != chkBaseParam.cend(); ++it)
        it.value()->setChecked(f.ticked(it.key()));
    cmbBaseParam->setCurrentIndex(f.rounding);
    // The scheme is a position in cmbSort, so the list must be filled before this call, as
    // loadParams does.
    cmbSort->setCurrentIndex(f.scheme);
    // Neither option: the group lets go of its choice only while exclusivity is off.
    for (QRadioButton* option : optBook)
        option->setAutoExclusive(false);
    optBook[0]->setChecked(f.countPer == 0);
    optBook[1]->setChecked(f.countPer == 1);
    for (QRadioButton* option : optBook)
        option->setAutoExclusive(true);
    cmbPregType->setCurrentIndex(f.reserveKind);
    cmbReleType->setCurrentIndex(f.entrustKind);
    // The kinds were set in code, which does not run the handlers that keep the units in step.
    kindChosen(cmbPregType, lblTitle[1]);
    kindChosen(cmbReleType, lblTitle[3]);
    // setChecked does not run enableBoxClicked either, so the fields are opened or closed here.
    // Unlike a click, this leaves the text of a closed field as it was loaded.
    for (int code : { 23, 33, 34, 35 }) {
        const bool on = f.ticked(code);
        for (int box : EnabledBoxFields(code))
            txtBaseParam[box]->setEnabled(on);
    }
    cmbPregType->setEnabled(f.ticked(33));
    cmbReleType->setEnabled(f.ticked(34));
    m_keptAsStored = f.keptAsStored;
}

void frmBaseParam::Form_Load()
{
    // After a failed read the window is already closed, and the widgets hold nothing worth
    // checking.
    if (!loadParams())
        return;
    // The warning belongs to the opening; a reload after Cancel or a refused save goes through
    // loadParams alone and does not repeat it.
    if (LendDelayTooLarge(fields()))
        MsgBox(kLendDelayTooLarge, PromptButtons::Ok, PromptIcon::Error);
}

// Reads the set and the schemes and shows them; false when a read failed and the window closed.
bool frmBaseParam::loadParams()
{
    SetWaitCursor();
    // The rows as stored: values with their blanks, NULL apart, so that a save can tell what it changed.
    gResult = LoadParamSet(BaseParamCondition(), m_params);
    // The schemes are read only if the parameters were, so a failure of either read is still in
    // gResult for the one test below.
    if (gResult >= 0)
        gResult = LoadClassSchemes(m_schemes);
    if (gResult < 0) {
        ShowDbError();
        close();
        return false;
    }
    // m_schemeIds and cmbSort are filled side by side, so a position in one is the same scheme in
    // the other. Both are emptied first, or a reload would add the schemes a second time.
    m_schemeIds.clear();
    cmbSort->clear();
    for (const CodeAndName& scheme : std::as_const(m_schemes)) {
        m_schemeIds.append(scheme.code);
        cmbSort->addItem(scheme.name);
    }
    showFields(ShowBaseParams(m_params.values(), m_schemeIds));
    // Works out what a save without any edit would give, by the same steps as SaveBaseParams:
    // widgets, rounding, conversion. A difference that comes from these steps alone is then in
    // both sets and does not look like the operator's change. It must follow showFields, since it
    // reads the widgets.
    BaseParamFields untouched = fields();
    RoundSuspensionDays(untouched);
    m_params.untouched = StoredBaseParams(untouched, m_schemeIds, m_params.values());
    ShowBaseParamHelp();
    // Also ends the unsaved state when this is a reload after Cancel or a refused save.
    SetSaveAndCancel(false);
    RestoreDefaultCursor();
    return true;
}

void frmBaseParam::ShowBaseParamHelp()
{
    picHelp->setText(QStringLiteral("用于设置用户图书馆的基本信息以及编目，流通业务中所使用的基本参数。"));
}

void frmBaseParam::subOperate(const QString& key, short)
{
    if (key == QLatin1String("Save"))
        SaveBaseParams();
    else if (key == QLatin1String("Cancel"))
        CancelBaseParams();
}

void frmBaseParam::SaveBaseParams()
{
    BaseParamFields f = fields();
    RoundSuspensionDays(f);
    // The rounded amounts are shown before the check, so a refusal speaks of the values on the
    // screen. Boxes 35 and 36 are the amounts of parameters 33 and 34. setText sends no
    // textEdited, so this does not count as an edit.
    txtBaseParam[35]->setText(f.text(35));
    txtBaseParam[36]->setText(f.text(36));
    // A refusal comes before anything is written; the edits stay in the window and can be
    // corrected.
    if (const std::optional<QString> refusal = CheckBaseParams(f)) {
        MsgBox(*refusal, PromptButtons::Ok, PromptIcon::Error);
        return;
    }
    switch (SaveParamSet(m_params, StoredBaseParams(f, m_schemeIds, m_params.values()))) {
    case ParamSave::Saved:
        // The widgets already show what was saved, so nothing is read again.
        SetSaveAndCancel(false);
        break;
    case ParamSave::Refused:
        loadParams(); // the values as stored now; the edits are dropped
        break;
    // No reload here, so the edits stay in the widgets and another save can be tried.
    case ParamSave::Unstorable:
    case ParamSave::Failed:
        break;
    }
}

void frmBaseParam::CancelBaseParams()
{
    // Any answer but Cancel drops the edits. The set is read from the database again rather than
    // from memory, so values stored elsewhere meanwhile appear too.
    if (ShowMessage(QStringLiteral("WCM001")) == PromptAnswer::Cancel)
        return;
    loadParams();
}
