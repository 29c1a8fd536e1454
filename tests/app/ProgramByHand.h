#pragma once

#include "support/TestDatabase.h"

#include <QString>

#include <vector>

class NavigationTree;
class frmMain;

// The program as main() wires it, on a fresh embedded database whose ROOT has the password "pw":
// the login window comes up, ROOT logs in by typing, and the main window opens. Everything the
// start wired is undone when the object goes.
class ProgramByHand
{
public:
    ProgramByHand();
    ~ProgramByHand();

    // Starts the program and logs ROOT in; the main window, or nullptr (with a test failure).
    frmMain* logInAsRoot();

    TestDatabase database;
    std::vector<int> exits; // every end of the program, by exit code
};

// Opens the tree's group in the side bar and clicks the node.
void ClickNode(NavigationTree* tree, const QString& key);
// A click on a button of the main window's Standard toolbar.
void ClickToolbarButton(const QString& key);
// The first cell of a select, as text.
QString StoredValue(const QString& sql);
