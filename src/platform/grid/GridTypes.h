#pragma once

#include <QString>
#include <QStringList>

// What a grid column holds and how the operator edits it.
enum class GridCellType
{
    Text, // free text of at most maxLength characters
    CheckBox, // "1" ticked, "0" cleared; a click or the space bar toggles it
    Number, // a decimal number with at most `decimals` decimals inside [minimum, maximum]
    Combo, // one of `items`, chosen from a drop-down list
    Time, // a 24-hour time "HH:MM"
};

// How the grid selects and whether the operator may edit: one cell at a time (editable or read
// only), or whole rows (a list, never edited in place). The numbers stay fixed so that a mode
// saved as a number can be written back.
enum class GridMode
{
    Normal = 0,
    ReadOnly = 1,
    SingleRow = 2,
    ExtendedRows = 3,
};

struct GridColumn
{
    QString caption;
    GridCellType type = GridCellType::Text;
    int maxLength = 60; // text cells; 0 for no limit
    int decimals = 2; // number cells
    double minimum = 0;
    double maximum = 99999999.99;
    QStringList items; // combo cells
    bool locked = false;
};

// One grid width unit is the width of a digit in the grid's font; a pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;
