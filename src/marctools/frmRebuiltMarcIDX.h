#pragma once

#include "marctools/MarcRangeTool.h"

#include <QList>

class QGroupBox;
class QLabel;
class QRadioButton;

// "MARC索引重组" (tool "frmRebuiltMarcIDX", right 6006): re-indexes the stored records of one family,
// all or a record-number range, after the index definitions changed; many records a transaction
// (RecordBatches.h), a run that stopped gone on after by the next run of the same family and range.
class frmRebuiltMarcIDX : public MarcRangeTool
{
    Q_OBJECT

public:
    explicit frmRebuiltMarcIDX(QWidget* parent = nullptr);

    void cmdStart_Click();

    QGroupBox* fraMarcType;
    QList<QRadioButton*> optMarcType;
    QList<QLabel*> lblTitle;
    QLabel* lblCurMarcNum;
    QLabel* picLogo;

private:
    int chosenFamily() const;
};
