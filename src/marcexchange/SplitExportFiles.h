#pragma once

#include "platform/files/UnfinishedWrites.h"

#include <QString>
#include <QStringList>

#include <vector>

// The numbered files of a split export ("<chosen>.000", ".001" ...) take the place of an earlier run's set
// together: after a power cut at any moment the folder holds the earlier set whole or the new one whole
// (or, mid-swap, part of the new set and nothing of the earlier one), never files of both runs side by side.
//
// Each file is written beside its name and sealed (synced, its buffer let go, its writer's lock held till the
// swap: a run of thousands of files holds a descriptor each, MakeUnfinishedWrite) as soon as its records
// are all given. Once the last is sealed, a list of the swap (the earlier
// files to remove, the sealed files to put in place) is written whole beside the chosen file
// ("<chosen>.unfinished-set"); then the earlier files go aside, the folder is synced, the new ones are put
// in place, the folder synced again and the list removed. A step that fails after the list (a put, a folder
// sync) undoes the swap: its undo is added to the list and synced, the new files go, the folder is synced,
// the earlier files come back and the run stops with the earlier set whole. A run cut off after the list was
// on the disk is finished by the next export to the same name (FinishCutSplitSwap), before it writes
// anything: the swap, or the undo once the list names one; one cut off before leaves the earlier set as it
// was, and its sealed files are taken away then.
class SplitExportFiles
{
public:
    SplitExportFiles() = default;
    ~SplitExportFiles(); // removes the sealed files not put in place
    SplitExportFiles(const SplitExportFiles&) = delete;
    SplitExportFiles& operator=(const SplitExportFiles&) = delete;

    // A sealed file (SubfieldExportFile::released) waiting for the swap, the name it was written for, the
    // records it holds and its writer's lock (SubfieldExportFile::takeHold), held until the swap has put it
    // in place or taken it away: another workstation's export to the same names, or a clean-up of TMP,
    // never takes it for a dead writer's meanwhile.
    void add(const QString& released, const QString& name, int records, HeldUnfinishedName held);
    // The records of sealed files that were removed, or could not be put in place.
    int lostRecords() const { return m_lost; }
    // The swap over the earlier files (each removed, but for a link of the operator's at a name of the set,
    // which leads the new file where it leads). Empty when all went well, else why, to be shown: the list
    // could not be written, or the sealed files' names not synced before it, an earlier file could not go
    // aside, a file could not be put in place or the folder not synced after (the swap undone: the earlier
    // set stays whole and the sealed files are removed, their records lost).
    QString putInPlace(const QString& chosenFile, const QStringList& earlier);
    // Removes the sealed files: the earlier set stays as it was. Empty, or why the removals could not be
    // synced to the disk (a cut may bring the sealed files back beside their names, which the next run
    // takes away).
    QString drop();

private:
    struct Sealed
    {
        QString released;
        QString name;
        int records = 0;
        HeldUnfinishedName held;
    };
    std::vector<Sealed> m_sealed;
    int m_lost = 0;
};

// The list of a split swap beside the chosen file.
QString SplitSwapListName(const QString& chosenFile);
// What a run cut off left beside the chosen file: a swap whose list is on the disk is finished, or undone
// when the list names its undo; the sealed files of a run cut off before its swap began are removed. Empty,
// or why the swap could not be finished.
QString FinishCutSplitSwap(const QString& chosenFile);
