#pragma once

#include "core/ResultShape.h"

#include <QDialog>
#include <QList>

class MarcJobRun;
class MarcRecordFilter;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;

// A MARC tool window that works through the bibliographic records MarcRecordFilter chooses: the
// filter's boxes under their window names, the "总计"/"剩余" counters and the run over the records.
class MarcFilterWindow : public QDialog
{
    Q_OBJECT

public:
    ~MarcFilterWindow() override;

    void cmdCancel_Click();

    MarcRecordFilter* filter; // made first: the boxes below are its own

    QLineEdit* txtBeginMarcNo;
    QLineEdit* txtEndMarcNo;
    QList<QRadioButton*> optMarcType;
    QComboBox* cboDocType;
    QComboBox* cboLangCode;
    QLabel* lblTotal;
    QLabel* lblCount;

protected:
    MarcFilterWindow(QWidget* parent, const QString& langCaption);

    void showEvent(QShowEvent* event) override;
    // The row "总计：" lblTotal "剩余：" lblCount.
    QHBoxLayout* makeCounterRow();

    MarcJobRun* m_run = nullptr;
};
