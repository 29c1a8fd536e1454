#pragma once

#include "marctools/MarcRangeTool.h"

#include <QList>

class QGroupBox;
class QLabel;
class QRadioButton;

// "MARC索引重组" (tool "frmRebuiltMarcIDX", right 6006): re-indexes the stored records of one family,
// all or a record-number range, after the index definitions changed; each record in a transaction of
// its own (RebuildMarcIndex).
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
