#pragma once

#include <QDialog>

class MarcJobRun;
class QLabel;
class QLineEdit;
class QPushButton;

// "MARC文件字段导出" (tool "frmMarcFileFieldOutput", no right): chosen subfields of every record of an
// ISO 2709 file into a "|"-separated text file, one line per record numbered from 1; records that do
// not parse are passed over and counted at the end.
class frmMarcFileFieldOutput : public QDialog
{
    Q_OBJECT

public:
    explicit frmMarcFileFieldOutput(QWidget* parent = nullptr);
    ~frmMarcFileFieldOutput() override;

    void cmdOpen_Click();
    void cmdExport_Click();
    void cmdExit_Click();

    QLineEdit* lblFileName;
    QPushButton* cmdOpen;
    QLineEdit* txtField;
    QPushButton* cmdExport;
    QPushButton* cmdExit;
    QLabel* lblTotalCaption; // Label1(2)
    QLabel* lblTotal;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void endRun();

    MarcJobRun* m_run;
    QString m_outputFile;
};
