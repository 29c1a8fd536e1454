#pragma once

#include "basecodes/CodeLists.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The book-number maxima generator (tool "frmCallNoMaxNo", no right): rebuilds the maxima of one
// document type and one scheme from the stored call numbers. The run reads every class's maximum under
// the lock it replaces the pair's rows under, in one transaction, so a call number stored meanwhile is
// never lost and a failed or abandoned run leaves the old maxima as they were.
class frmCallNoMaxNo : public QDialog
{
    Q_OBJECT

public:
    explicit frmCallNoMaxNo(QWidget* parent = nullptr);

    QGroupBox* fraSelect;
    QComboBox* cmbDocType;
    QComboBox* cmbCls;
    QLineEdit* txtPrefix;
    QLineEdit* txtPostfix;
    QPushButton* cmdStart;
    QPushButton* cmdExit;
    QLabel* lblNum;
    QLabel* lblCls;
    QLabel* lblTitle2;

    // The load: both lists, every code in use or not, ordered by code.
    void Form_Load();
    void cmdStart_Click();

    // Closes the window; during a run it stops the run instead, and the window closes once it has.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    // Shows the codes read with status in the list; a failed read is reported (false).
    bool fillList(short status, QComboBox* list, const QList<CodeAndName>& codes);
    bool showProgress(int remaining, const QString& cls);

    QList<CodeAndName> m_docTypes;
    QList<CodeAndName> m_schemes;
    // A run that did not replace the maxima says so: why, and that the stored maxima stay as they were.
    void reportNotReplaced(const QString& why);

    bool m_running = false;
    bool m_exitAsked = false;
    bool m_closeAfterRun = false; // a way of closing the window was taken during the run
    int m_classes = 0; // the classes of the run in hand, once known
};
