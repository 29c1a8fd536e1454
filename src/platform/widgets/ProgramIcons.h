#pragma once

#include <QIcon>
#include <QString>

// The program's pictures by the keys its windows use: the toolbar's "New", "Copy", "Modify",
// "Delete", "Save", "Cancel", "Print", "Search", "Up", "Down" and "Black" (an empty picture), the
// side bar's "Base", "Recycle" and "Tool", "Help", the location trees' "Library", "Branch" and
// "Location" and their drag pictures "Begin" (over the dragged node), "End" (over a node that takes
// the drop) and "Error" (anywhere else), and the tool panel's "BigIcon" (a tool at rest) and
// "BigIconOpen" (a tool that is open), the help window's contents "List" (a closed book or folder),
// "ListOpen" and "Index" (a topic) and its toolbar's "Prev", "Next", "Cata" and "Upgrade", and the
// feedback window's "Send" and "View". Each comes from the freedesktop icon theme installed on the
// machine; where the theme has none (or for an unknown key) a simple picture is
// drawn, so a window never shows a hole.
QIcon ProgramIcon(const QString& key);

// The theme name that ProgramIcon looks up for a key; empty when the key has none.
QString ProgramIconThemeName(const QString& key);

// The drawn picture that stands in when the theme has no icon.
QIcon DrawnProgramIcon(const QString& key);
