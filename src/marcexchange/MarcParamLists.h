#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QComboBox;
class QFormLayout;
class QWidget;

// The five lists of the wizards' third steps, labelled in a form: MARC type ("CN", "US", "CN规范",
// "US规范"), document type, country and language (the names of the code caches, their codes beside
// them) and status. Each list holds its codes as item data; a list shorter than its default position
// selects its last entry.
struct MarcParamLists
{
    QComboBox* cboMarcType = nullptr;
    QComboBox* cboDocType = nullptr;
    QComboBox* cboCountryCode = nullptr;
    QComboBox* cboLangCode = nullptr;
    QComboBox* cboUseFlag = nullptr;
    QFormLayout* form = nullptr;

    // The displayed texts, in the order above.
    QStringList texts() const;
};

// useFlags: the status names and codes; the fourth is selected. anyText, when not empty, ends every
// list as the choice of any value (an empty code).
MarcParamLists MakeMarcParamLists(
    QWidget* parent, const QList<std::pair<QString, QString>>& useFlags, const QString& anyText = QString());

// The code of a list's chosen entry; empty when none is chosen.
QString ChosenCode(const QComboBox* list);
