#pragma once

#include <QString>

// What the login window's About layout tells about the program.

constexpr int kProgramMajorVersion = 3;
constexpr int kProgramMinorVersion = 5;
constexpr int kProgramRevision = 0;

// "major.minor.revision", the revision as four digits with leading zeros (3.5.0000).
QString FormatProgramVersion(int major, int minor, int revision);
QString ProgramVersionText();

// The date the module was released, as the About layout shows it.
QString ProgramIssueDate();

// The rights statement and the technical-support web address.
QString ProgramRightsStatement();
QString ProgramSupportAddress();

// The caption of the login window.
QString LoginWindowCaption();
