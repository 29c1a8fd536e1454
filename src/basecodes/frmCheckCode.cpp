/*
 * Builds a dialog with one disabled check box per code check item and, on a click of the start
 * button, ticks the boxes whose query finds rows. The constructor creates the boxes from the item
 * list, and the click asks for that list again and pairs items with boxes by position.
 */
#include "basecodes/frmCheckCode.h"

#include "basecodes/CodeCheck.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmCheckCode::frmCheckCode(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , fraCode(new QGroupBox(this))
    , cmdCheck(new QPushButton(QStringLiteral("开始(&S)"), this))
    , cmdExit(new QPushButton(QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("frmCheckCode"));
    setWindowTitle(QStringLiteral("检测基本代码完整性"));
    setModal(true);
    fraCode->setObjectName(QStringLiteral("fraCode"));
    cmdCheck->setObjectName(QStringLiteral("cmdCheck"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    auto* boxes = new QGridLayout(fraCode);
    boxes->setHorizontalSpacing(24);
    for (const CodeCheckItem& item : CodeCheckItems(QString())) {
        auto* box = new QCheckBox(item.caption, fraCode);
        box->setObjectName(QStringLiteral("chkCode_%1").arg(chkCode.size()));
        // Item rows and columns count from 1 and grid cells from 0, so an item at row 1, column 2
        // goes to cell (0, 1).
        boxes->addWidget(box, item.row - 1, item.column - 1);
        chkCode.append(box);
    }
    // The boxes show results; the operator cannot tick them.
    fraCode->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCheck);
    buttons->addWidget(cmdExit);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraCode);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdCheck, &QPushButton::clicked, this, &frmCheckCode::cmdCheck_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmCheckCode::cmdExit_Click);
}

// Clears the ticks at each show, so results of an earlier check do not stand as current ones.
void frmCheckCode::showEvent(QShowEvent* event)
{
    for (QCheckBox* box : chkCode)
        box->setChecked(false);
    CenterForm(this);
    QDialog::showEvent(event);
}

void frmCheckCode::cmdCheck_Click()
{
    // The setting is read at each click, while the constructor passed an empty text. Both calls
    // must give the items in the same order, and this one no more than there are boxes, because
    // chkCode[i] is taken without a range check.
    const QList<CodeCheckItem> items = CodeCheckItems(GetSysInfo(3).toString());
    for (int i = 0; i < items.size(); ++i) {
        const bool hasRows = CodeTableHasRows(items[i].sql);
        chkCode[i]->setChecked(hasRows);
    }
}

void frmCheckCode::cmdExit_Click()
{
    close();
}
