/*
 * Keeps the plugged-in start-up and login steps in function-local statics, each reached through
 * its own accessor. A setter moves a new step over the earlier one, and the runners test for an
 * empty function before calling it.
 */
#include "shell/ShellHooks.h"

namespace {

MarcIndexParamsLoader& marcLoader()
{
    static MarcIndexParamsLoader loader;
    return loader;
}

MainWindowOpener& mainWindowOpener()
{
    static MainWindowOpener opener;
    return opener;
}

ReleaseNotesOpener& releaseNotesOpener()
{
    static ReleaseNotesOpener opener;
    return opener;
}

MainWindowCommandSteps& commandSteps()
{
    static MainWindowCommandSteps steps;
    return steps;
}

} // namespace

void SetMarcIndexParamsLoader(MarcIndexParamsLoader loader)
{
    marcLoader() = std::move(loader);
}

short LoadMarcIndexParamsStep()
{
    // Calling an empty std::function throws, so a missing loader becomes -1, which ends the start
    // in runSteps.
    return marcLoader() ? marcLoader()() : short(-1);
}

void SetMainWindowOpener(MainWindowOpener opener)
{
    mainWindowOpener() = std::move(opener);
}

bool HasMainWindowOpener()
{
    return bool(mainWindowOpener());
}

bool OpenMainWindow()
{
    // False covers a missing opener as well as a failed one; HasMainWindowOpener tells them apart.
    return mainWindowOpener() && mainWindowOpener()();
}

void SetReleaseNotesOpener(ReleaseNotesOpener opener)
{
    releaseNotesOpener() = std::move(opener);
}

bool HasReleaseNotesOpener()
{
    return bool(releaseNotesOpener());
}

void OpenReleaseNotes(const QString& signature, const QString& loadPath, QWidget* parent)
{
    if (releaseNotesOpener())
        releaseNotesOpener()(signature, loadPath, parent);
}

void SetMainWindowCommandSteps(MainWindowCommandSteps steps)
{
    commandSteps() = std::move(steps);
}

const MainWindowCommandSteps& CommandSteps()
{
    return commandSteps();
}
