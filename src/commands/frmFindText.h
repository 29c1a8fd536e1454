#pragma once

#include "commands/GridSearch.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class FindWindowSource;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The find dialog: a modeless dialog that finds a text in the grids of the program's windows, one
// match per press of its Find button, forward or backward, optionally matching the whole cell and
// the letter case. It searches one of three areas: the control that has the focus in the searched
// window, every grid of the searched window, or every grid of the other windows that were open
// when it was bound to the main window. The searched window is the main window's active module
// window, or the owner itself when the dialog is bound to a plain window. Whenever the dialog loses
// the activation it reads its area anew, so it follows the window the operator works in.
//
//   frmFindText::ShowFindText(mainWindow, &mainWindowsSource);   // the menu's Ctrl+F
class frmFindText : public QDialog
{
    Q_OBJECT

public:
    explicit frmFindText(QWidget* parent = nullptr);
    ~frmFindText() override;

    // The program's one find dialog: created at the first call (owned by the owner window), shown
    // modeless and bound to the owner. It keeps its history while hidden; closing it through its
    // title bar ends it, and the next call starts a new one.
    static frmFindText* ShowFindText(QWidget* owner, FindWindowSource* windows = nullptr);
    static frmFindText* instance();

    // Binds the dialog to a window: with windows (or an owner that is itself a FindWindowSource)
    // the owner is the main window, whose active module window is searched and whose other open
    // windows make the third area; otherwise the owner itself is searched. No owner: nothing changes.
    // The source is asked again at every reading of the area, so it must live as long as the owner.
    void SetFindOwner(QWidget* owner, FindWindowSource* windows = nullptr);

    // The area's controls to search, in order.
    QList<QWidget*> targets() const;
    QStringList history() const;
    bool isRunning() const { return m_running; }

    QLabel* lblCaption;
    QComboBox* cmbValue;
    QGroupBox* Frame1;
    QRadioButton* optSearch[3];
    QCheckBox* chkWhole;
    QCheckBox* chkCase;
    QGroupBox* Frame2;
    QRadioButton* optWay[2];
    QPushButton* cmdFind;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

    // Escape and the title bar's close button act as the Cancel button.
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void CollectFindTargets();
    void RefreshFindControls();
    void AddSearchHistory(const QString& text);
    void cmdFind_Click();
    void cmdCancel_Click();
    void cmbValue_Change(const QString& text);
    void lostActivation();
    void restoreCurrentGrid();
    bool searchFrom(int first, const QString& text, FindStart start, FindDirection direction);
    void areaSearched();
    QWidget* searchedWindow() const;

    QPointer<QWidget> m_owner;
    FindWindowSource* m_windows = nullptr; // set when the owner is the main window
    QList<QPointer<QWidget>> m_otherWindows;
    QList<QPointer<QWidget>> m_targets;
    int m_currentTarget = 0; // 1-based; 0 when there is no target
    QPointer<QWidget> m_currentGrid;
    int m_savedMode = -1;
    bool m_running = false;
    QString m_lastFound;
    GridPosition m_position;
};
