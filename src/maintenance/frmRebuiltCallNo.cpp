/*
 * Collects the options of a call number rebuild and hands them to RebuildCallNos, which does the
 * work. Each showing of the window runs load(), which reloads the code tables, clears the choices
 * and leaves the start button off. The check boxes then go through updateStart(), which alone
 * turns that button on. cmdStart_Click copies the widgets into a CallNoRebuild and brackets the
 * job with m_run: begin() first, then finish(), or abandon() when the selection fails.
 */
#include "maintenance/frmRebuiltCallNo.h"

#include "core/CodeTables.h"
#include "core/Messages.h"
#include "core/SysParams.h"
#include "maintenance/CallNoRebuild.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcToolLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmRebuiltCallNo::frmRebuiltCallNo(QWidget* parent)
    : ToolDialog(QStringLiteral("frmRebuiltCallNo"), QStringLiteral("流通类型重整"), parent)
    , chkCircType(new QCheckBox(QStringLiteral("修改流通类型"), this))
    , chkLendGrd(new QCheckBox(QStringLiteral("修改等级"), this))
    , cboLendGrd(new QComboBox(this))
    , txtStart(MakeTextBox(QStringLiteral("txtStart"), 40, this))
    , lblDash(MakeLabel(QStringLiteral("lblDash"), QStringLiteral("-"), this))
    , txtEnd(MakeTextBox(QStringLiteral("txtEnd"), 40, this))
    , prbProcess(MakeProgressBar(this))
    , lblNum(MakeLabel(QStringLiteral("lblNum"), QStringLiteral("0000000000"), this))
    , cmdStart(button(QStringLiteral("cmdStart"), QStringLiteral("开始(&S)")))
    , m_run(new MarcJobRun(this, { cmdStart, cmdExit }, prbProcess))
{
    chkCircType->setObjectName(QStringLiteral("chkCircType"));
    chkLendGrd->setObjectName(QStringLiteral("chkLendGrd"));
    cboLendGrd->setObjectName(QStringLiteral("cboLendGrd"));
    cboLendGrd->setEditable(false);

    auto* condition = new QGroupBox(QStringLiteral("选择条件"), this);
    auto* conditionLayout = new QGridLayout(condition);
    conditionLayout->addWidget(chkCircType, 0, 0);
    conditionLayout->addWidget(chkLendGrd, 1, 0);
    conditionLayout->addWidget(cboLendGrd, 1, 1);

    auto* area = new QGroupBox(QStringLiteral("区间"), this);
    auto* areaLayout = new QGridLayout(area);
    const QStringList captions { QStringLiteral("全部"), QStringLiteral("索书号条件") };
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = new QRadioButton(captions[i], area);
        option->setObjectName(QStringLiteral("optArea_%1").arg(i));
        optArea.append(option);
        // clicked is sent for the operator's clicks and not for setChecked(), so load() has to set
        // the enabled state of the bound boxes itself.
        connect(option, &QRadioButton::clicked, this, [this, i] { optArea_Click(i); });
    }
    areaLayout->addWidget(optArea[0], 0, 0);
    areaLayout->addWidget(optArea[1], 1, 0);
    auto* bounds = new QHBoxLayout;
    bounds->addWidget(txtStart);
    bounds->addWidget(lblDash);
    bounds->addWidget(txtEnd);
    areaLayout->addLayout(bounds, 1, 1);

    auto* counter = new QHBoxLayout;
    counter->addWidget(MakeLabel(QStringLiteral("lblTitle"), QStringLiteral("剩余索书号数"), this));
    counter->addWidget(lblNum);
    counter->addStretch(1);

    auto* content = new QVBoxLayout;
    content->addWidget(condition);
    content->addWidget(area);
    content->addWidget(prbProcess);
    content->addLayout(counter);
    layOut(content, { cmdStart });

    connect(chkCircType, &QCheckBox::clicked, this, &frmRebuiltCallNo::chkCircType_Click);
    connect(chkLendGrd, &QCheckBox::clicked, this, &frmRebuiltCallNo::chkLendGrd_Click);
    connect(txtStart, &QLineEdit::editingFinished, this, &frmRebuiltCallNo::txtStart_LostFocus);
    connect(cmdStart, &QPushButton::clicked, this, &frmRebuiltCallNo::cmdStart_Click);
}

frmRebuiltCallNo::~frmRebuiltCallNo() = default;

void frmRebuiltCallNo::showEvent(QShowEvent* event)
{
    // Done before the base class shows the window, so that choices from an earlier showing do not
    // come back.
    load();
    ToolDialog::showEvent(event);
}

void frmRebuiltCallNo::load()
{
    chkCircType->setChecked(false);
    chkLendGrd->setChecked(false);
    // The two options share the group box as parent and so exclude each other: checking this one
    // unchecks the other.
    optArea[0]->setChecked(true);
    txtStart->clear();
    txtEnd->clear();
    lblNum->setText(QStringLiteral("0000000000"));
    prbProcess->setValue(0);
    cboLendGrd->clear();
    // The other windows read these caches too: what is reloaded here stays for them.
    m_loaded = ReloadCodeTable(CodeTable::CircTypes) >= 0 && ReloadCodeTable(CodeTable::CircTypeSorts) >= 0
        && ReloadCodeTable(CodeTable::ClassSchemes) >= 0;
    // With parameter 13 at "01" the condition is a single prefix typed in txtStart, so the dash
    // and the end box are hidden. With another value both bounds of a range are shown.
    const bool prefix = GetSysPara(13).toString() == QStringLiteral("01");
    txtEnd->setVisible(!prefix);
    lblDash->setVisible(!prefix);
    txtStart->setEnabled(false);
    txtEnd->setEnabled(false);
    if (m_loaded)
        for (int i = 0; i < gLendGrades.recordCount(); ++i)
            cboLendGrd->addItem(gLendGrades.text(1, i), gLendGrades.text(0, i));
    // Index -1 stands for no grade at all; updateStart() tests for it when the grade is to be set.
    cboLendGrd->setCurrentIndex(cboLendGrd->count() > 0 ? 0 : -1);
    cboLendGrd->setEnabled(false);
    // Rules that did not load would give every call number the type "00".
    chkCircType->setEnabled(m_loaded);
    chkLendGrd->setEnabled(m_loaded);
    // Nothing is ticked yet, so there is nothing to run; the first tick turns the button on
    // through updateStart().
    cmdStart->setEnabled(false);
}

void frmRebuiltCallNo::updateStart()
{
    // A grade to set with no grade chosen would blank every selected call number's grade.
    const bool gradeReady = !chkLendGrd->isChecked() || cboLendGrd->currentIndex() >= 0;
    // All three conditions must hold. For example, with only the grade ticked and an empty grade
    // list, the index is -1, gradeReady is false and the button stays off.
    cmdStart->setEnabled(m_loaded && (chkCircType->isChecked() || chkLendGrd->isChecked()) && gradeReady);
}

void frmRebuiltCallNo::chkCircType_Click()
{
    updateStart();
}

void frmRebuiltCallNo::chkLendGrd_Click()
{
    cboLendGrd->setEnabled(chkLendGrd->isChecked());
    // Ticking the box goes back to the first grade, so a grade picked before it was unticked is
    // not kept.
    if (chkLendGrd->isChecked() && cboLendGrd->count() > 0)
        cboLendGrd->setCurrentIndex(0);
    updateStart();
}

void frmRebuiltCallNo::optArea_Click(int index)
{
    // Index 1 is the call number condition, by the order of the captions in the constructor. Going
    // back to index 0 disables the bounds but keeps their text.
    const bool condition = index == 1;
    txtStart->setEnabled(condition);
    txtEnd->setEnabled(condition);
    if (condition)
        txtStart->setFocus();
}

void frmRebuiltCallNo::txtStart_LostFocus()
{
    // Call number bounds are compared in this form: " tp31 " becomes "TP31".
    txtStart->setText(txtStart->text().trimmed().toUpper());
}

void frmRebuiltCallNo::cmdStart_Click()
{
    // The method is public and can be called without the button, so it checks the button's state
    // itself; the second test keeps a run from starting inside another.
    if (!cmdStart->isEnabled() || m_run->isRunning())
        return;
    if (ShowMessage(QStringLiteral("QBM007")) == PromptAnswer::Cancel)
        return;
    // Repeated here because the box may still have the focus and not have sent editingFinished for
    // its latest text.
    txtStart_LostFocus();
    CallNoRebuild options;
    options.circType = chkCircType->isChecked();
    options.lendGrade = chkLendGrd->isChecked();
    // The item's data is the grade's code, while its text is the caption. A grade is passed even
    // when its box is unticked; lendGrade says whether it is wanted.
    options.grade = cboLendGrd->currentData().toString();
    // The bounds below are filled in either way and may be left from an earlier choice, so this
    // flag tells whether they are meant.
    options.byCondition = optArea[1]->isChecked();
    options.start = txtStart->text();
    options.end = txtEnd->text();
    // Read again at the start of the run; load() used the same parameter to decide whether the end
    // box shows.
    options.scheme = GetSysPara(13).toString();

    m_run->begin();
    const JobRows rows = CountedJobRows(m_run, lblNum);
    if (RebuildCallNos(options, rows) < 0) {
        // The selection failed (reported): the window can only be closed.
        m_run->abandon();
        cmdStart->setEnabled(false);
        cmdExit->setEnabled(false);
        return;
    }
    m_run->finish();
    // A new run waits for the operator to choose again.
    cmdStart->setEnabled(false);
}
