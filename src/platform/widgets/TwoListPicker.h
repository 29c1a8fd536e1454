#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// One entry of a two-list picker: the code it stands for and the text it shows.
struct PickerEntry
{
    QString code;
    QString name;
    bool operator==(const PickerEntry&) const = default;
};

// The two-list picker of the dialogs that compose a list of codes: the chosen entries on the left
// (lstUse), the remaining candidates on the right (lstNoUse). Both lists are unsorted and take
// extended selection (click, Shift-click, Ctrl-click); an entry shows its name and carries its code,
// so two entries of one name keep their own codes.
//
// cmdUse (upper, arrow left) moves the selected entries of the right list to the end of the left one,
// cmdNoUse (lower, arrow right) the other way; a move walks its source from the top, so the moved
// entries keep their order. A click (or a key) that leaves an entry selected in a list enables the
// button that moves out of it; a move disables its button. A double-click on an entry moves the
// selected entries of its list, whatever the button's state, and so does Enter on an entry (the
// dialog's default button does not take it); Enter on a list with none selected moves the entry of its
// focus frame only when the operator put the frame there (a key or a click since the last move). The box chkAll under
// the left list
// ("all of them") disables both lists while it is checked; the buttons keep their state.
//
// The optional cmdUp and cmdDown (hidden unless setOrderButtonsShown) move the current entry of the
// left list one place; they are enabled by a click on the left list unless the entry is first or
// last, or more than one entry is selected.
//
// The picker knows nothing of what its codes are: its dialog loads it and reads the codes back.
//
//   picker->setCaptions("已使用读者类型：", "未使用读者类型：", "所有读者类型");
//   picker->addUnused("01", "本科生");
//   ...
//   const QStringList chosen = picker->usedCodes();
class TwoListPicker : public QWidget
{
    Q_OBJECT

public:
    explicit TwoListPicker(QWidget* parent = nullptr);

    QLabel* lblUse;
    QListWidget* lstUse;
    QLabel* lblNoUse;
    QListWidget* lstNoUse;
    QPushButton* cmdUse;
    QPushButton* cmdNoUse;
    QPushButton* cmdUp;
    QPushButton* cmdDown;
    QCheckBox* chkAll;

    // The headings of the two lists and the text of the "all" box.
    void setCaptions(const QString& used, const QString& unused, const QString& all);
    // The children are named lstUse, lstNoUse, cmdUse, cmdNoUse, cmdUp, cmdDown, chkAll, lblUse and
    // lblNoUse; a dialog with several pickers gives each its suffix ("_0", "_1" ...).
    void setNameSuffix(const QString& suffix);
    void setOrderButtonsShown(bool shown);

    // Empties both lists and disables the buttons; the "all" box keeps its state.
    void clearEntries();
    void addUsed(const QString& code, const QString& name);
    void addUnused(const QString& code, const QString& name);
    // Disables the move (and order) buttons, as after a load.
    void disableButtons();

    QList<PickerEntry> usedEntries() const;
    QList<PickerEntry> unusedEntries() const;
    // The codes (names) of the left list, from the top.
    QStringList usedCodes() const;
    QStringList usedNames() const;
    QStringList unusedCodes() const;
    QStringList unusedNames() const;

    bool allChecked() const;
    // Checks or clears the box as a click would: the lists follow it.
    void setAllChecked(bool checked);

    // A read-only picker shows its entries but takes no move: lists, buttons and box disabled.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

public slots:
    void moveToUsed();
    void moveToUnused();
    void moveUp();
    void moveDown();

signals:
    // The operator changed the lists (a move, also of nothing, or a change of order).
    void listsChanged();
    // The operator clicked the "all" box.
    void allClicked(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QList<PickerEntry> entries(const QListWidget* list);
    static void addEntry(QListWidget* list, const QString& code, const QString& name);
    static void moveSelected(QListWidget* from, QListWidget* to);
    void listClicked(QListWidget* list);
    bool enterMoves(QListWidget* list, const QKeyEvent* key);
    void forgetFocusFrames();
    bool& framePlaced(const QListWidget* list);
    void swapCurrent(int step);
    void followOrderRule();
    void applyListStates();

    bool m_readOnly = false;
    // Whether the operator put the list's focus frame where it is (a key or a click in it) since the last move.
    bool m_framePlaced[2] = { false, false };
};
