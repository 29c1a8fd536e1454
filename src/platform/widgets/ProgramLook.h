#pragma once

#include <QString>

// What the program looks like and which language Qt's own texts speak, set once at start-up,
// before the first window is built.
//
// - Qt's own texts (the standard buttons of message boxes and file boxes, the context menu of text
//   boxes) come from Qt's Chinese translation (Debian's qt6-translations-l10n) when it is installed;
//   without it they stay in English and nothing else changes.
// - Icons come from the full-colour icon theme the program's packages install (gnome-icon-theme),
//   chosen by name: a desktop session that reports only "hicolor", or none, would otherwise leave
//   every picture to the drawn stand-ins (ProgramIcons.h), which remain for names no theme has.
void ApplyProgramLook();

// The icon theme the program chose ("" when none of its themes is installed).
QString ProgramIconTheme();
