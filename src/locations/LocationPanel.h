#pragma once

#include "core/ResultShape.h"

#include <QFrame>
#include <QStringList>

class HelpPanel;
class LibText;
class QLabel;

// The twelve boxes of one location (the frame fraList): 0 code, 1 name, 2 short name, 3 address,
// 4 telephone, 5 fax, 6 email, 7 contact, 8 campus name (always read-only), 9 lending, 10 return and
// 11 fine locations (names joined by ","). The location editor edits it; the campus editor shows it
// read-only (setAlwaysReadOnly).
//
// The boxes keep their entry limits themselves: the code takes 5 characters, the name 50 and at most
// 50 GBK bytes (a change that would pass the limit, typed or pasted, is not taken); neither takes
// ",". The panel reports what the window acts on: a change of boxes 0 to 8 with whether "Save" may
// be on, an edit of the name, and a click or a typed key in a list box.
class LocationPanel : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kBoxes = 12;

    explicit LocationPanel(QWidget* parent = nullptr);

    LibText* txtLocaField[kBoxes];
    QLabel* lblField[kBoxes];

    // 0 browsing (every box read-only, its text readable); 1 editing (box 0 and box 8 read-only,
    // the others open); 2 cleared (read-only, boxes emptied). Other values change nothing.
    void SetLocationFieldState(short state);
    // Whether the boxes are open for an edit.
    bool isEditing() const;
    // Box 0 white and open for a new code.
    void openCodeBox();
    // Keeps every box read-only whatever the state (the campus editor's view).
    void setAlwaysReadOnly(bool readOnly);

    // Shows the row of details: boxes 0 to 8 as stored, 9 to 11 as names (empty for an empty
    // list), each list holding the codes it shows. Returns the captions of the lists that named a
    // vanished code, one "借书地，", "还书地，" or "罚款地，" for each such code.
    QString showLocation(const ResultShape& details, int row);
    // Sets list box 9, 10 or 11 to the names and the codes they stand for.
    void setList(int box, const QStringList& codes, const QString& names);
    // The codes list box 9, 10 or 11 was last shown or set with: names shared by several locations
    // are turned back into these codes (LocationNamesToCodes).
    QStringList heldCodes(int box) const;

    QStringList texts() const;
    QString text(int box) const;
    bool saveAllowed() const;
    // False, with the refusal shown and the focus on the box, when one of the boxes a save writes
    // (those from 0 to 7 count) holds text the location table cannot store, or more GBK bytes than
    // its column.
    bool textStorable(const QList<int>& boxes);

signals:
    // A box from 0 to 8 changed (also when the program set it).
    void fieldChanged(bool saveAllowed);
    // The operator changed the name.
    void nameEdited(const QString& name);
    // A click or a typed key (Enter, Escape and Backspace included) in list box 9, 10 or 11.
    void listBoxActivated(int box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_alwaysReadOnly = false;
    QStringList m_heldCodes[3];
};

// The page of the two location trees: the title labels "名称" over the tree and "具体内容" over the
// detail panels (stacked; the window shows one at a time), the help panel below. The tree side takes
// two fifths of the width; the upper part 1/1.37 and the help panel 1/3.7 of the free height.
// Creates the title labels into titles and returns the page.
QWidget* MakeLocationTreePage(QLabel* titles[2], QWidget* tree, const QList<QWidget*>& panels, HelpPanel* help);

// The page help of the two location trees, its lines joined by CR LF.
QString LocationTreeHelp();
