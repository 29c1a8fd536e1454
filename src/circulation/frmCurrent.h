#pragma once

#include "circulation/CardParamSet.h"
#include "shell/ModuleWindow.h"

#include <QMap>

class HeaderContainer;
class HelpPanel;
class LibText;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

// The union library card's parameters (module key "Current", right 6001): rows 25 to 29 of
// sys_comm_para (CardParamSet.h), written back as a whole with one Save. No other code's row is
// read or written here.
class frmCurrent : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmCurrent(QWidget* parent = nullptr);

    // "Save" and "Cancel"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;

    HeaderContainer* hcCurrent;
    QGroupBox* fraCurrent;
    QMap<int, LibText*> txtCurrent; // 25, 26, 27
    QMap<int, QLabel*> lblCurrent; // 25 to 28
    QComboBox* cmbReaderType;
    QCheckBox* chkCurrent;
    HelpPanel* picHelp;

    // The controls as plain values, and the reverse.
    CardParamFields fields() const;
    void showFields(const CardParamFields& fields);

protected:
    void Form_Load() override;

private:
    void createControls();
    // Reads the rows and the reader types and shows them; false when the window closed.
    bool LoadCardParams();
    void SaveCardParams();
    void CancelCardParams();
    void ShowCardParamsHelp();
    void edited();

    ParamSetAsLoaded m_params; // the card parameters as the load read them
    QStringList m_readerTypeCodes; // the list's entries in order
    QSet<QString> m_keptAsStored;
};
