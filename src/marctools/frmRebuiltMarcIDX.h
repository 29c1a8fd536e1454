#pragma once

#include "core/ResultShape.h"

#include <QDialog>
#include <QList>

class MarcJobRun;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class RecordRangeFrame;
class LibText;

// "MARC索引重组" (tool "frmRebuiltMarcIDX", right 6006): re-indexes the stored records of one family,
// all or a record-number range, after the index definitions changed. The index parameters are read
// again when the window opens; when they do not load, Start stays off, since a run on them would
// strip the records of their index rows.
class frmRebuiltMarcIDX : public QDialog
{
    Q_OBJECT

public:
    explicit frmRebuiltMarcIDX(QWidget* parent = nullptr);
    ~frmRebuiltMarcIDX() override;

    void optArea_Click(int index);
    void cmdStart_Click();
    void cmdExit_Click();

    QGroupBox* fraMarcType;
    QList<QRadioButton*> optMarcType;
    RecordRangeFrame* range;
    QGroupBox* fraOption;
    QList<QRadioButton*> optArea;
    LibText* txtStart;
    LibText* txtEnd;
    QProgressBar* prbProcess;
    QList<QLabel*> lblTitle;
    QLabel* lblNum;
    QLabel* lblCurMarcNum;
    QPushButton* cmdStart;
    QPushButton* cmdExit;
    QLabel* picLogo;

    bool paramsLoaded() const { return m_paramsLoaded; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    int chosenFamily() const;

    MarcJobRun* m_run;
    ResultShape m_records;
    bool m_paramsLoaded = false;
};
