#pragma once

#include "marctools/MarcRangeTool.h"

#include <QList>

class QGroupBox;
class QLabel;
class QListWidget;

// "MARC字段增删" (tool "frmRebuiltMarc", no right): deletes the listed tags from and adds the listed
// fields to every bibliographic record of the catalogue or of a record-number range, saving each
// record in a transaction of its own. Insert in a list asks for an entry (frmRebuiltMarcAddField,
// frmUnuseMarcField), Delete removes the selected one. The lists start empty at every opening.
class frmRebuiltMarc : public MarcRangeTool
{
    Q_OBJECT

public:
    explicit frmRebuiltMarc(QWidget* parent = nullptr);

    void lstMarcFieldAdd_KeyDown(int key);
    void lstMarcFieldDel_KeyDown(int key);
    void cmdStart_Click();

    // The entries of a list, in order.
    static QStringList Entries(const QListWidget* list);

    QGroupBox* fraMarcType;
    QList<QLabel*> lblComment;
    QListWidget* lstMarcFieldAdd;
    QListWidget* lstMarcFieldDel;
    QLabel* lblTitle;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listKey(QListWidget* list, int key, QString (*ask)(QWidget*));
};
