/*
 * Base of the MARC tool dialogs: it builds the record filter, shares the filter's input boxes as
 * its own members, and leaves placing them and the counters to the derived window.
 */
#include "marctools/MarcFilterWindow.h"

#include "core/WindowHelpers.h"
#include "marctools/MarcRecordFilter.h"
#include "marctools/MarcToolLayout.h"

#include <QHBoxLayout>
#include <QLabel>

// Members initialise in their declared order, so filter must stay declared before the boxes copied
// from it.
MarcFilterWindow::MarcFilterWindow(QWidget* parent, const QString& langCaption)
    : QDialog(parent, kMarcToolWindowFlags)
    , filter(new MarcRecordFilter(this, langCaption))
    , txtBeginMarcNo(filter->txtBeginMarcNo)
    , txtEndMarcNo(filter->txtEndMarcNo)
    , optMarcType(filter->optMarcType)
    , cboDocType(filter->cboDocType)
    , cboLangCode(filter->cboLangCode)
    , lblTotal(MakeLabel(QStringLiteral("lblTotal"), QStringLiteral("0"), this))
    , lblCount(MakeLabel(QStringLiteral("lblCount"), QStringLiteral("0"), this))
{
}

MarcFilterWindow::~MarcFilterWindow() = default;

void MarcFilterWindow::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
}

// The row is returned without a parent layout; the caller must add it to one.
QHBoxLayout* MarcFilterWindow::makeCounterRow()
{
    auto* counters = new QHBoxLayout;
    counters->addWidget(new QLabel(QStringLiteral("总计："), this));
    counters->addWidget(lblTotal);
    counters->addWidget(new QLabel(QStringLiteral("剩余："), this));
    counters->addWidget(lblCount);
    counters->addStretch(1);
    return counters;
}

void MarcFilterWindow::cmdCancel_Click()
{
    // Goes through the close event, which a derived window can handle or refuse.
    close();
}
