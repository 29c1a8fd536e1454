#pragma once

#include <QString>
#include <QUrl>

// What the login window's About layout tells about the program.

constexpr int kProgramMajorVersion = 3;
constexpr int kProgramMinorVersion = 5;
constexpr int kProgramRevision = 0;

// "major.minor.revision", the revision as four digits with leading zeros (3.5.0000).
QString FormatProgramVersion(int major, int minor, int revision);
QString ProgramVersionText();

// The date the module was released, as the About layout shows it.
QString ProgramIssueDate();

// The rights statement.
QString ProgramRightsStatement();

// The maker's home page as the user's settings keep it (section "Settings", key "HomePage"): an
// http or https address, or an invalid address while none is set. The About layout shows it as
// the technical-support address, and the menu's web entries open it.
QUrl ProgramHomePage();

// The caption of the login window.
QString LoginWindowCaption();
