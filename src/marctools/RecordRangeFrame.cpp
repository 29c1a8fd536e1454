/*
 * Builds a group box with two radio buttons and two number boxes, then keeps the boxes' enabled
 * state in step with the button clicked. Callers read the choice through isRange and the bounds
 * from the boxes themselves.
 */
#include "marctools/RecordRangeFrame.h"

#include "marctools/MarcBatchWork.h"
#include "platform/widgets/LibText.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace {

LibText* numberBox(const QString& name, const QString& text, QWidget* parent)
{
    auto* box = new LibText(parent);
    box->setObjectName(name);
    box->setTextMask(QStringLiteral("##########"));
    box->setText(text);
    box->setEnabled(false);
    return box;
}

} // namespace

// The window owns both this object and the group box. fraOption must stay declared before the text
// boxes, since it is their parent during initialisation.
RecordRangeFrame::RecordRangeFrame(QWidget* window)
    : QObject(window)
    , fraOption(new QGroupBox(QStringLiteral("区间"), window))
    , txtStart(numberBox(QStringLiteral("txtStart"), QStringLiteral("0000000000"), fraOption))
    , txtEnd(numberBox(QStringLiteral("txtEnd"), QStringLiteral("9999999999"), fraOption))
{
    fraOption->setObjectName(QStringLiteral("fraOption"));
    optArea << new QRadioButton(QStringLiteral("全部"), fraOption)
            << new QRadioButton(QStringLiteral("记录号区间"), fraOption);
    auto* row = new QHBoxLayout(fraOption);
    for (int i = 0; i < optArea.size(); ++i) {
        optArea[i]->setObjectName(QStringLiteral("optArea_%1").arg(i));
        connect(optArea[i], &QRadioButton::clicked, this, [this, i] { optArea_Click(i); });
    }
    // setChecked emits no clicked signal, so optArea_Click does not run here; numberBox has
    // already disabled both boxes to match.
    optArea[0]->setChecked(true);
    row->addWidget(optArea[0]);
    row->addWidget(optArea[1]);
    row->addWidget(txtStart);
    row->addWidget(new QLabel(QStringLiteral("-"), fraOption));
    row->addWidget(txtEnd);
}

void RecordRangeFrame::optArea_Click(int index)
{
    txtStart->setEnabled(index == 1);
    txtEnd->setEnabled(index == 1);
    // Focus comes after enabling, because a disabled widget cannot take it.
    if (index == 1)
        txtStart->setFocus();
}

bool RecordRangeFrame::isRange() const
{
    return optArea[1]->isChecked();
}

void RecordRangeFrame::padBounds()
{
    txtStart->setText(PadRecordNumber(txtStart->text()));
    txtEnd->setText(PadRecordNumber(txtEnd->text()));
}
