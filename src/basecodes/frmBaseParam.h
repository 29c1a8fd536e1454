#pragma once

#include "basecodes/BaseParamSet.h"
#include "basecodes/CodeLists.h"
#include "shell/ModuleWindow.h"

#include <QMap>

class HeaderContainer;
class HelpPanel;
class LibText;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

// The system parameters window (module key "BaseParam", right 6002): the 24 parameters of its set
// (BaseParamSet.h) in three framed groups, written back as a whole with one Save. The rows of other
// codes (the library-card parameters 25 to 29 among them) are never read or written here.
class frmBaseParam : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmBaseParam(QWidget* parent = nullptr);

    // "Save" and "Cancel"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;

    // The controls, indexed as BaseParamSet.h describes.
    HeaderContainer* hcBaseParam;
    QMap<int, LibText*> txtBaseParam;
    QMap<int, QCheckBox*> chkBaseParam;
    QMap<int, QLabel*> lblBaseParam;
    QComboBox* cmbBaseParam;
    QComboBox* cmbSort;
    QComboBox* cmbPregType;
    QComboBox* cmbReleType;
    QRadioButton* optBook[2];
    QMap<int, QLabel*> lblTitle; // the unit labels of the amounts of 33 (1) and 34 (3)
    QGroupBox* fraBaseParam[3];
    HelpPanel* picHelp;

    // The fields as plain values, and the reverse (with the enabled states and units they imply).
    BaseParamFields fields() const;
    void showFields(const BaseParamFields& fields);

protected:
    void Form_Load() override;

private:
    void createControls();
    QWidget* basicFrame();
    QWidget* catalogueFrame();
    QWidget* circulationFrame();
    QWidget* violationRow(int code, QComboBox* kind, int amountBox, int unitLabel);
    QWidget* daysRow(int code, int box, const QString& unit);
    LibText* textBox(int index, const QString& mask = QString());
    QCheckBox* tickBox(int code, const QString& caption);
    QLabel* label(int code, const QString& caption);
    void connectEdits();

    bool loadParams();
    void SaveBaseParams();
    void CancelBaseParams();
    void ShowBaseParamHelp();

    void edited(int code);
    void enableBoxClicked(int code);
    void kindChosen(QComboBox* kind, QLabel* unit);

    QList<CodeAndName> m_schemes;
    ParamSetAsLoaded m_params; // the parameters as the load read them
    QStringList m_schemeIds;
    QSet<QString> m_keptAsStored;
    QMap<int, int> m_boxLength; // the characters each free-text box takes
};
