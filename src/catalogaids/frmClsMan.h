#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// The book-number maxima window (tool "frmClsMan", no right): finds the maxima whose class number
// begins with the text, over every document type and scheme, and adds, changes and deletes single
// rows through the row dialog frmClassEdit and the maxima procedures.
class frmClsMan : public QDialog
{
    Q_OBJECT

public:
    explicit frmClsMan(QWidget* parent = nullptr);

    QLabel* lblTitle;
    QLineEdit* txtClass;
    QPushButton* cmdSearch;
    DataGrid* spdClass;
    QPushButton* cmdAdd;
    QPushButton* cmdModify;
    QPushButton* cmdDel;
    QPushButton* cmdExit;

    // Upper-cases the text in the box and lists its maxima; a blank text does nothing. A failed
    // select is reported and the rows stay. A new text starts on the first row; the same text again
    // (after a change or a delete) keeps the highlight as ListHighlight says.
    void Search();
    void Add();
    void Modify();
    void Delete();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void showRowDialog(int row);
    // Modify and Delete on while a row is highlighted.
    void followHighlight();

    ResultShape m_found; // doc_type_code, cls_id, cls_no, class_prefix, max_serial, as stored
    QString m_searched; // the text the rows were found by
};
