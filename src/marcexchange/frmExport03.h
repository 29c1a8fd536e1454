#pragma once

#include "marcexchange/ExportRules.h"
#include "marcexchange/WizardNavigation.h"

class LibText;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;

// Step 3 of the export wizard: the record filters, the number range, the fields to discard and the
// fields to keep as text.
class frmExport03 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmExport03(QWidget* parent = nullptr);

    void cmdOpen_Click();
    void cmdSave_Click();
    void cmdNext_Click();
    void cmdBack_Click();

    // The five lists' texts as shown, in the order the summary gives them.
    QStringList listTexts() const;
    ExportFilters chosenFilters() const;

    LibText* txtBeginMarcNo;
    LibText* txtEndMarcNo;
    QGroupBox* fraMarcParam;
    QComboBox* cboMarcType;
    QComboBox* cboDocType;
    QComboBox* cboCountryCode;
    QComboBox* cboLangCode;
    QComboBox* cboUseFlag;
    QListWidget* lstMarcField; // discard
    QListWidget* lstUseMarcField; // keep
    QPushButton* cmdOpen;
    QPushButton* cmdSave;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fieldListKey(QListWidget* list, int key);
};

// The keep-field template: the specs of the first line, split at ","; the line as written. Neither
// reads nor writes one of the database's files (not readable, and the error says why).
QStringList ReadKeepFieldTemplate(const QString& fileName, bool* readable = nullptr);
bool WriteKeepFieldTemplate(const QString& fileName, const QStringList& specs, QString* error = nullptr);
