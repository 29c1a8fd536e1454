#pragma once

#include <QString>

#include <functional>

class QWidget;

// Steps of the start-up and the login that later parts of the program provide. The program's
// main() sets them; a step that nobody has provided fails or does nothing, as each says, and never
// pretends to have run.

// Loads the MARC index parameters: 0 loaded, -1 failed (a failed select is not reported, any
// other failure is written to the log).
using MarcIndexParamsLoader = std::function<short()>;
void SetMarcIndexParamsLoader(MarcIndexParamsLoader loader);
// Runs the loader; -1 when none is set.
short LoadMarcIndexParamsStep();

// Loads and shows the main window after the first successful login. Returns false when loading it
// failed; the failure is then in the error record or the run-time error, for ShowDbError.
using MainWindowOpener = std::function<bool()>;
void SetMainWindowOpener(MainWindowOpener opener);
bool HasMainWindowOpener();
bool OpenMainWindow();

// Shows the release-notes window as a modal dialog over parent, listing the notes of loadPath
// signed with signature.
using ReleaseNotesOpener = std::function<void(const QString& signature, const QString& loadPath, QWidget* parent)>;
void SetReleaseNotesOpener(ReleaseNotesOpener opener);
bool HasReleaseNotesOpener();
void OpenReleaseNotes(const QString& signature, const QString& loadPath, QWidget* parent);
