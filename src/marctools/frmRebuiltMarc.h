#pragma once

#include "core/ResultShape.h"

#include <QDialog>
#include <QList>

class LibText;
class MarcJobRun;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class RecordRangeFrame;

// "MARC字段增删" (tool "frmRebuiltMarc", no right): deletes the listed tags from and adds the listed
// fields to every bibliographic record of the catalogue or of a record-number range, saving each
// record in a transaction of its own. Insert in a list asks for an entry (frmRebuiltMarcAddField,
// frmUnuseMarcField), Delete removes the selected one. The lists start empty at every opening.
class frmRebuiltMarc : public QDialog
{
    Q_OBJECT

public:
    explicit frmRebuiltMarc(QWidget* parent = nullptr);
    ~frmRebuiltMarc() override;

    void optArea_Click(int index);
    void lstMarcFieldAdd_KeyDown(int key);
    void lstMarcFieldDel_KeyDown(int key);
    void cmdStart_Click();
    void cmdExit_Click();

    // The entries of a list, in order.
    static QStringList Entries(const QListWidget* list);

    QGroupBox* fraMarcType;
    QList<QLabel*> lblComment;
    QListWidget* lstMarcFieldAdd;
    QListWidget* lstMarcFieldDel;
    RecordRangeFrame* range;
    QGroupBox* fraOption;
    QList<QRadioButton*> optArea;
    LibText* txtStart;
    LibText* txtEnd;
    QProgressBar* prbProcess;
    QLabel* lblTitle;
    QLabel* lblNum;
    QPushButton* cmdStart;
    QPushButton* cmdExit;

    bool paramsLoaded() const { return m_paramsLoaded; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void listKey(QListWidget* list, int key, QString (*ask)(QWidget*));

    MarcJobRun* m_run;
    ResultShape m_records;
    bool m_paramsLoaded = false;
};
