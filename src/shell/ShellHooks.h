#pragma once

#include <QString>

#include <functional>

class QWidget;
class frmMain;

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

// What the main window's command bars need of the command folder, which comes after this one: the
// builder of the main menu, the Standard toolbar and the empty toolbar on the window's command-bar
// controls (it also connects their clicks to the dispatches), the switch that shows the toolbar of
// a module key (the main window stores the key itself), and the merge of the add-ins' menu items.
// A step that is not set does nothing.
struct MainWindowCommandSteps
{
    std::function<void(frmMain&)> buildCommandBars;
    std::function<void(frmMain&, const QString& moduleKey)> showModuleToolbar;
    std::function<void(frmMain&)> mergeAddinMenus;
};
void SetMainWindowCommandSteps(MainWindowCommandSteps steps);
const MainWindowCommandSteps& CommandSteps();
