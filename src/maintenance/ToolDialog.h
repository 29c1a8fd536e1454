#pragma once

#include "maintenance/JobRows.h"

#include <QDialog>
#include <QList>

class MarcJobRun;
class QLabel;
class QLayout;
class QPushButton;

// A database tool: a modal dialog with a fixed border, placed by CenterForm each time it shows and
// closed by its exit button "退出(&E)" as UnloadForm closes a window. It checks no right: the main
// window's launcher does where a tool has one.
class ToolDialog : public QDialog
{
    Q_OBJECT

public:
    void cmdExit_Click();

    QPushButton* cmdExit;

protected:
    ToolDialog(const QString& name, const QString& caption, QWidget* parent);

    // The content above a row of the buttons, the exit button last, at the right; the window keeps
    // the size of its content.
    void layOut(QLayout* content, const QList<QPushButton*>& buttons);
    // A button of the row, named as the window's handlers know it.
    QPushButton* button(const QString& name, const QString& caption);

    void showEvent(QShowEvent* event) override;

    short m_centreAtTop = 0; // CenterForm's second argument
};

// The rows of a repair job walked by a tool's run: the label shows the total once the job has
// selected its rows, then counts down the rows still to do.
JobRows CountedJobRows(MarcJobRun* run, QLabel* remaining);
