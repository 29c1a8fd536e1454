#pragma once

#include "core/JobPages.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QWidget;

// The choice of bibliographic records that the field conversion and the subfield export share: the
// frame "MARC记录号" with the first and last number (ten digits, padded as a box loses the focus) and
// the frame "MARC检索条件" with the MARC type, the document type and the language ("全部" for any).
class MarcRecordFilter : public QObject
{
    Q_OBJECT

public:
    MarcRecordFilter(QWidget* window, const QString& langCaption);

    // The lists filled from the caches: the second document type (the first when there is one only)
    // and the first language chosen.
    void load();
    void txtMarcNo_LostFocus(QLineEdit* box);
    // The chosen record numbers; none when a bound is empty, which matches no record on either
    // database.
    std::optional<KeySelection> selection() const;

    QGroupBox* fraNumbers;
    QGroupBox* fraFilters;
    QLineEdit* txtBeginMarcNo;
    QLineEdit* txtEndMarcNo;
    QList<QRadioButton*> optMarcType;
    QComboBox* cboDocType;
    QComboBox* cboLangCode;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
