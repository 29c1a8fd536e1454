#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn at run time.

// The background of the login window: an emblem and the program's name on the left, a light panel
// for the login boxes on the right and a dark band at the bottom for the status line. The window
// takes its size from it.
QPixmap DrawLoginBackground();

// The program's window icon: the theme's icon where the desktop has one, else the drawn emblem.
QIcon ProgramWindowIcon();
