#include "marcexchange/ExportWriters.h"

#include "core/CodeLookups.h"
#include "core/FileJobPaths.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/ResultShape.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/RecordLoading.h"
#include "marcexchange/HoldingsFields.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/SplitExportFiles.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/SubfieldExport.h"
#include "platform/files/UnfinishedWrites.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

const QString kFailedWrite = QStringLiteral("输出文件写入失败：");
const QString kFailedOpen = QStringLiteral("E不能建立输出文件：\n");

// A record that did not load comes back without fields; it is not written, since its line would hold no
// record at all. A record of a selection of the catalogue's records (fromCatalogue) that is gone now was
// deleted since its page was read: it has left the selection (kRowLeftSelection: no failure, and the file
// is none the worse). A stored text that cannot be parsed, a failed read (a lost connection among others),
// or a number a handover batch names and the catalogue never held fails the record with why. 0 when it
// loaded.
short loadedOrReported(const MarcRecord& record, const QString& recno, const QString& source, bool fromCatalogue)
{
    if (record.count > 0)
        return 0;
    const QString why = QStringLiteral("记录%1不存在或不能读取，没有输出。").arg(recno);
    return fromCatalogue ? GoneOrFailRecord(recno, source, why) : FailRecord(source, why);
}

void discardFields(MarcRecord& record)
{
    for (const QString& tag : MarcExchangeParam.DiscardFields)
        DeleteMarcField(record, tag);
}

// Whether the record holds no 906 of its own that a reader of this format would take for a copy. Every
// 906 of the format is a copy: a reader that takes its values by position makes one of a 906 with a
// property number first and, seventh, no price or a number ("906 $a20130322" would come back as copy
// 20130322). Such a record is reported, naming the field, and not written; the stored record is left as
// it is, and discarding 906 in the export's settings writes it without them. A record's own 906 that no
// reader takes for a copy (a Library of Congress 906, "$a 7 ... $g y-gencatlg", whose seventh value is no
// price) is carried as it is: the import keeps every 906 not shaped as a copy in the record's text.
bool withoutOwnCopyFieldsOrReported(const MarcRecord& record, const QString& recno)
{
    for (int i = 0; i < UsedEntries(record); ++i) {
        if (record.dir[size_t(i)].tag.view() != HoldingsFields::kCopyTag)
            continue;
        QString text = MarcFieldText(record, i);
        const QStringList values = HoldingsFields::CopyValues(text);
        QString price;
        if (values[0].trimmed().isEmpty() || !ImportPriceArgument(values[6], &price))
            continue;
        text.replace(QChar(Iso::SubfieldMark), u'$');
        RaiseMarcError(QStringLiteral("ExportInternalMarc"),
            QStringLiteral("记录%1有自己的906字段“%2”：内部格式的906是馆藏复本，导入时会把它读成财产号%3的复本，"
                           "记录没有输出。不要这个字段时，在“MARC放弃字段”中加上906再输出。")
                .arg(recno, text, values[0]));
        ReportMarcError();
        return false;
    }
    return true;
}

// The 906 of a copy row, its property number as the export writes it.
MarcField copyField(const HoldingsRows& copies, int row)
{
    // Each value is appended to the field as soon as it is given, so one scratch string serves them all.
    QString scratch;
    return HoldingsFields::CopyFieldOf([&](int c) -> QStringView {
        if (c != 0)
            return copies.textView(c, row, scratch);
        scratch = ExportPropertyNumber(copies.text(0, row));
        return scratch;
    });
}

// Whether every value of the rows' first columns can be carried in a subfield: a separator of the format
// in a value (0x1D ends a record, 0x1E a field, 0x1F a subfield) would end it there, and the import would
// read other values. Otherwise the record is reported, naming the value, and not written.
bool carriableOrReported(const HoldingsRows& rows, int columns, const QString& recno)
{
    QString scratch;
    for (int i = 0; i < rows.recordCount(); ++i) {
        for (int c = 0; c < columns; ++c) {
            const QStringView value = rows.textView(c, i, scratch);
            const qsizetype at = std::find_if(value.cbegin(), value.cend(), [](QChar ch) {
                return ch == QChar(Iso::RecordEnd) || ch == QChar(Iso::FieldEnd) || ch == QChar(Iso::SubfieldMark);
            }) - value.cbegin();
            if (at == value.size())
                continue;
            RaiseMarcError(QStringLiteral("ExportInternalMarc"),
                QStringLiteral("记录%1的馆藏数据“%2”含有ISO 2709的分隔符%3，写出后不能原样导入，记录没有输出。")
                    .arg(recno, rows.text(0, i), gbk::describeChar(value, at)));
            ReportMarcError();
            return false;
        }
    }
    return true;
}

bool openOrReport(SubfieldExportFile& file, const QString& path, bool ownName = false)
{
    QString why;
    if (file.open(path, &why, ownName))
        return true;
    ShowMessage(kFailedOpen + why);
    return false;
}

// Closes a file; an export that wrote no record at all removes it when it holds nothing, so that no
// empty file passes for an export (a location's file of a run that wrote others stays, empty or not).
// Why a write failed, empty when none did.
QString closeFile(SubfieldExportFile& file, bool wroteNothing)
{
    if (!file.isOpen())
        return QString();
    QString why;
    const bool closed = wroteNothing ? file.closeAndRemoveIfEmpty(&why) : file.close(&why);
    return closed ? QString() : why;
}

// The failure of a select of the record's holdings, for the run's end: the error record stays for the
// run, which logs it with the record (and asks to reconnect when the connection was lost).
QString failedRead(const QString& what)
{
    return what + (gErrDesc.isEmpty() ? QString() : QStringLiteral("：") + gErrDesc);
}

} // namespace

QString ExportPropertyNumber(const QString& propNo)
{
    // Every "2000-" loses its "-", as a replace of them all would do, in one pass over the number.
    constexpr QLatin1StringView kYear("2000-");
    qsizetype at = propNo.indexOf(kYear);
    if (at < 0)
        return propNo;
    QString text;
    text.reserve(propNo.size() - 1);
    qsizetype from = 0;
    for (; at >= 0; at = propNo.indexOf(kYear, from)) {
        text += QStringView(propNo).sliced(from, at + kYear.size() - 1 - from);
        from = at + kYear.size();
    }
    text += QStringView(propNo).sliced(from);
    return text;
}

std::vector<MarcField> CopyFields(const HoldingsRows& copies, const QString* location)
{
    std::vector<MarcField> fields;
    for (int i = 0; i < copies.recordCount(); ++i)
        if (!location || copies.text(1, i) == *location)
            fields.push_back(copyField(copies, i));
    return fields;
}

std::vector<MarcField> CopyFieldsAt(const HoldingsRows& copies, const QStringList& locations)
{
    std::vector<MarcField> fields;
    for (int i = 0; i < copies.recordCount(); ++i)
        for (const QString& code : locations)
            if (copies.text(1, i) == code)
                fields.push_back(copyField(copies, i));
    return fields;
}

QString SafeFileNameComponent(const QString& name)
{
    QString safe = name.trimmed();
    for (QChar& c : safe)
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    if (std::all_of(safe.cbegin(), safe.cend(), [](QChar c) { return c == u'.'; }))
        return QString();
    // Nor a hidden file.
    for (qsizetype i = 0; i < safe.size() && safe[i] == u'.'; ++i)
        safe[i] = u'_';
    return safe;
}

QStringList LocationFilePaths(
    const QString& folder, const QStringList& codes, const QStringList& names, const QString& date)
{
    const QString day = SafeFileNameComponent(date);
    QStringList paths;
    QSet<QString> taken;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        QString base = SafeFileNameComponent(names.value(i));
        if (base.isEmpty())
            base = SafeFileNameComponent(codes[i]);
        if (base.isEmpty())
            base = QStringLiteral("_");
        QString file = base + u'_' + day + QStringLiteral(".mrc");
        for (int n = 2; taken.contains(file.toCaseFolded()); ++n)
            file = QStringLiteral("%1(%2)_%3.mrc").arg(base, QString::number(n), day);
        taken.insert(file.toCaseFolded());
        paths << QDir(folder).filePath(file);
    }
    return paths;
}

bool IsUnavailableStatus(const QString& status)
{
    static const QStringList unavailable { QStringLiteral("33"), QStringLiteral("34"), QStringLiteral("35"),
        QStringLiteral("36"), QStringLiteral("37"), QStringLiteral("38"), QStringLiteral("39"), QStringLiteral("3A"),
        QStringLiteral("3B") };
    return unavailable.contains(status);
}

std::pair<QString, QString> SplitCallNumber(const QString& callNo)
{
    const qsizetype slash = callNo.indexOf(u'/');
    if (slash < 0)
        return { callNo, QString() };
    return { callNo.left(slash), callNo.mid(slash + 1) };
}

std::optional<MarcField> HoldingsSummaryField(const QString& marcType, const HoldingsRows& copies)
{
    const bool cn = marcType == QLatin1String("C");
    if (!cn && marcType != QLatin1String("U"))
        return std::nullopt;
    MarcField field;
    int available = 0;
    for (int i = 0; i < copies.recordCount(); ++i)
        if (!IsUnavailableStatus(copies.text(1, i)))
            ++available;
    const auto [classPart, bookPart]
        = copies.recordCount() > 0 ? SplitCallNumber(copies.text(0, 0)) : std::pair<QString, QString>();
    field.tag = cn ? QStringLiteral("905") : QStringLiteral("852");
    field.ind = QStringLiteral("  ");
    const QString library = GetSysPara(cn ? 14 : 142).toString();
    const char16_t* codes = cn ? u"adef" : u"ahit";
    const QString values[] { library, classPart, bookPart, QString::number(available) };
    for (int i = 0; i < 4; ++i)
        HoldingsFields::AppendSubfield(field.data, codes[i], values[i]);
    return field;
}

QString LineTextOf(const MarcRecord& record, const QStringList& specs)
{
    QStringList values;
    for (const QString& spec : specs)
        values << SubfieldExportValue(record, spec);
    return values.join(u'|');
}

QString SplitFileName(const QString& chosenFile, int n)
{
    return chosenFile + u'.' + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QStringList SplitFilesOnDisk(const QString& chosenFile)
{
    const QFileInfo chosen(chosenFile);
    const QRegularExpression numbered(
        QStringLiteral("^") + QRegularExpression::escape(chosen.fileName()) + QStringLiteral("\\.[0-9]{3,}$"));
    QStringList found;
    const QDir folder = chosen.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (numbered.match(name).hasMatch())
            found << folder.filePath(name);
    return found;
}

bool ExportStandardMarc::askAboutEarlierSplitFiles(const QString& chosenFile)
{
    m_earlier = SplitFilesOnDisk(chosenFile);
    if (m_earlier.isEmpty())
        return true;
    if (const QString database = DatabaseFileAmong(m_earlier); !database.isEmpty()) {
        ShowMessage(QStringLiteral("E以前分割导出的文件中有数据库的文件，没有导出：\n") + DatabaseFileReason(database));
        m_earlier.clear();
        return false;
    }
    // Left beside this run's files, they would pass for part of it: a folder import would read them.
    const QString question = QStringLiteral(
        "Q输出文件旁有以前分割导出的%1个文件（%2等），留下会与这次导出的文件混在一起。删除这些文件后开始导出吗？")
                                 .arg(m_earlier.size())
                                 .arg(QFileInfo(m_earlier.first()).fileName());
    if (ShowMessage(question) == PromptAnswer::Cancel) {
        m_earlier.clear();
        return false;
    }
    return true;
}

// --- ExportInternalMarc ---

ExportInternalMarc::ExportInternalMarc()
    : m_callNumbers(HoldingsFields::ColumnList(HoldingsFields::kCallNumberColumns)
            + QStringLiteral(",(SELECT count(*) FROM indi_acct WHERE indi_acct.call_no=call_no_lst.call_no)"),
        QStringLiteral("call_no_lst"))
    , m_copies(HoldingsFields::ColumnList(HoldingsFields::kCopyColumns), QStringLiteral("indi_acct"),
          QStringLiteral("location"))
{
}
ExportInternalMarc::~ExportInternalMarc() = default;

bool ExportInternalMarc::openFiles(const QString& chosenFile)
{
    ExchangeParams& p = MarcExchangeParam;
    if (p.AllLocations != 0)
        p.SplitByLocation = 0;
    // A file per location with none chosen has no file for its records: they go to the chosen one.
    m_perLocation = p.SplitByLocation == 1 && !p.Locations.isEmpty();
    QStringList paths { chosenFile };
    if (m_perLocation) {
        QStringList names;
        for (const QString& code : p.Locations)
            names << GetLocationName(code);
        const QString folder = GetSysInfo(13).toString();
        paths = LocationFilePaths(folder, p.Locations, names, GetSysInfo(1).toString());
        // A run a cut stopped mid-swap is finished first, before its sealed files could pass for dead.
        m_locationSet = QDir(folder).filePath(QStringLiteral("locations.mrc"));
        if (const QString why = FinishCutSplitSwap(m_locationSet); !why.isEmpty()) {
            ShowMessage(QStringLiteral("E") + why);
            return false;
        }
        // The files of earlier days' runs that a kill left unfinished (their names carry the day) go too:
        // no writer holds them, and only this export writes MARC files there.
        DeadUnfinishedWrites(folder, { QStringLiteral("*.mrc") }, true);
    }
    m_files.clear();
    for (const QString& path : paths) {
        m_files.push_back(std::make_unique<SubfieldExportFile>());
        if (!openOrReport(*m_files.back(), path, m_perLocation)) {
            closeFiles();
            return false;
        }
    }
    return true;
}

KeySelection ExportInternalMarc::recordSelection() const
{
    if (MarcExchangeParam.MoveBatch.isEmpty())
        return MarcExportWriter::recordSelection();
    // A record handed over twice in the batch is written once; a row without a number names no record.
    return { QStringLiteral("transfer_doc"), QStringLiteral("transfer_doc.marc_rec_no"),
        QStringLiteral("transfer_doc.move_batch=") + QuoteSqlText(MarcExchangeParam.MoveBatch)
            + QStringLiteral(" AND transfer_doc.marc_rec_no IS NOT NULL"),
        true };
}

void ExportInternalMarc::setRecordList(const ResultShape& list)
{
    m_callNumbers.setRecordList(list);
    m_copies.setRecordList(list);
    m_records.setRecordList(list);
}

short ExportInternalMarc::writeTo(int file, const MarcRecord& record)
{
    const QByteArray bytes = MarcToIsoBytes(record);
    if (bytes.isEmpty())
        return -1; // refused and reported: too long for ISO 2709, or a character GBK lacks
    QString why;
    if (!m_files[file]->writeBytesLine(bytes, &why)) { // every later record would fail alike
        dropFiles();
        return stopRun(kFailedWrite + why);
    }
    m_files[file]->endRecord();
    ++m_written;
    return 0;
}

short ExportInternalMarc::writeRecord(const QString& recno)
{
    const ExchangeParams& p = MarcExchangeParam;
    MarcRecord record = m_records.load(recno);
    if (const short loaded
        = loadedOrReported(record, recno, QStringLiteral("ExportInternalMarc"), MarcExchangeParam.MoveBatch.isEmpty());
        loaded != 0)
        return loaded;
    discardFields(record);
    if (!withoutOwnCopyFieldsOrReported(record, recno))
        return -1;

    HoldingsRows callRows;
    if (!m_callNumbers.read(recno, callRows))
        return stopRun(failedRead(QStringLiteral("读取索书号数据失败")));
    DeleteMarcField(record, QString(HoldingsFields::kCallNumberTag));
    std::vector<MarcField> callNumbers;
    const int countColumn = int(HoldingsFields::kCallNumberColumns.size());
    if (!carriableOrReported(callRows, countColumn + 1, recno))
        return -1;
    for (int i = 0; i < callRows.recordCount(); ++i) {
        QStringList values;
        for (int c = 0; c < countColumn; ++c)
            values << callRows.text(c, i);
        callNumbers.push_back(HoldingsFields::CallNumberField(values, callRows.text(countColumn, i)));
    }

    const bool all = p.AllLocations != 0;
    if (!all && p.Locations.isEmpty()) {
        if (AddMarcFields(record, callNumbers) < 0)
            return -1;
        return writeTo(0, record);
    }

    HoldingsRows copyRows;
    if (!m_copies.read(recno, copyRows))
        return stopRun(failedRead(QStringLiteral("读取馆藏复本数据失败")));
    if (!carriableOrReported(copyRows, HoldingsFields::kCopyValueCount, recno))
        return -1;

    auto withHoldings = [&](std::vector<MarcField> copies) {
        std::vector<MarcField> fields = callNumbers;
        fields.insert(fields.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
        return fields;
    };
    if (all || !m_perLocation) {
        std::vector<MarcField> copies = all ? CopyFields(copyRows) : CopyFieldsAt(copyRows, p.Locations);
        if (!all && copies.empty())
            return 1;
        if (AddMarcFields(record, withHoldings(std::move(copies))) < 0)
            return -1;
        return writeTo(0, record);
    }

    short status = 1;
    for (int f = 0; f < int(p.Locations.size()) && f < int(m_files.size()); ++f) {
        std::vector<MarcField> copies = CopyFields(copyRows, &p.Locations[f]);
        if (copies.empty())
            continue;
        MarcRecord copy = record;
        if (AddMarcFields(copy, withHoldings(std::move(copies))) < 0)
            return -1;
        status = writeTo(f, copy);
        if (status != 0)
            return status;
    }
    return status;
}

void ExportInternalMarc::closeFiles()
{
    if (m_perLocation) {
        closeLocationFiles();
        return;
    }
    for (auto& file : m_files) {
        if (const QString why = closeFile(*file, m_written == 0); !why.isEmpty())
            stopRun(kFailedWrite + why);
        // A record written to several files is lost with any of them: the most any file lost.
        m_lost = std::max(m_lost, file->lostRecords());
    }
    m_files.clear();
}

// The locations' files take the place of the earlier files of their names together, as a split export's
// set does: a run the disk stops leaves every earlier file whole, never one location's new file beside
// another's earlier one. A run that wrote no record leaves no file (the earlier ones go, as it would have
// replaced them with nothing); one that wrote some keeps each location's file, empty or not.
void ExportInternalMarc::closeLocationFiles()
{
    SplitExportFiles set;
    QStringList earlier;
    int most = 0; // the records of the fullest file: all a record written to several files may lose
    for (auto& file : m_files) {
        if (QFileInfo(file->fileName()).isFile())
            earlier << file->fileName();
        most = std::max(most, file->endedRecords());
        if (m_written == 0) {
            file->drop();
            continue;
        }
        QString why;
        if (!file->seal(&why)) {
            set.drop();
            dropFiles();
            m_lost = std::max(m_lost, most);
            stopRun(kFailedWrite + why);
            return;
        }
        set.add(file->released(), file->fileName(), file->endedRecords(), file->takeHold());
    }
    m_files.clear();
    if (const QString why = set.putInPlace(m_locationSet, earlier); !why.isEmpty())
        stopRun(why);
    if (set.lostRecords() > 0)
        m_lost = std::max(m_lost, most);
}

void ExportInternalMarc::dropFiles()
{
    for (auto& file : m_files) {
        file->drop();
        m_lost = std::max(m_lost, file->lostRecords());
    }
    m_files.clear();
}

// --- ExportStandardMarc ---

ExportStandardMarc::ExportStandardMarc()
    : m_copyStatus(QStringLiteral("call_no,book_stat_code"), QStringLiteral("indi_acct"))
    , m_file(std::make_unique<SubfieldExportFile>())
    , m_sealed(std::make_unique<SplitExportFiles>())
{
}

void ExportStandardMarc::setRecordList(const ResultShape& list)
{
    m_copyStatus.setRecordList(list);
    m_records.setRecordList(list);
}

ExportStandardMarc::~ExportStandardMarc() = default;

bool ExportStandardMarc::openFiles(const QString& chosenFile)
{
    m_chosenFile = chosenFile;
    m_perFile = std::max(0, MarcExchangeParam.RecordsPerFile);
    m_index = 0;
    m_nextFile = 0;
    m_sealed = std::make_unique<SplitExportFiles>();
    m_earlier.clear();
    // A split run a cut stopped mid-swap is finished first: the set it put in place is whole before this
    // run looks at the files of the name.
    if (const QString why = FinishCutSplitSwap(chosenFile); !why.isEmpty()) {
        ShowMessage(QStringLiteral("E") + why);
        return false;
    }
    if (m_perFile > 0)
        return askAboutEarlierSplitFiles(chosenFile);
    return openOrReport(*m_file, chosenFile);
}

bool ExportStandardMarc::sealSplitFile()
{
    if (!m_file->isOpen())
        return true;
    QString why;
    if (!m_file->seal(&why)) {
        dropFiles();
        stopRun(kFailedWrite + why);
        return false;
    }
    m_sealed->add(m_file->released(), m_file->fileName(), m_file->endedRecords(), m_file->takeHold());
    return true;
}

short ExportStandardMarc::writeRecord(const QString& recno)
{
    const ExchangeParams& p = MarcExchangeParam;
    if (m_perFile > 0 && m_index % m_perFile == 0) {
        if (!sealSplitFile())
            return kStopRun;
        QString why;
        if (!m_file->open(SplitFileName(m_chosenFile, m_nextFile++), &why))
            return stopRun(QStringLiteral("不能建立输出文件：") + why);
    }
    ++m_index;

    MarcRecord record = m_records.load(recno);
    if (const short loaded = loadedOrReported(record, recno, QStringLiteral("ExportStandardMarc"), true); loaded != 0)
        return loaded;
    discardFields(record);
    HoldingsRows copyStatus;
    if (!m_copyStatus.read(recno, copyStatus))
        return stopRun(failedRead(QStringLiteral("读取馆藏复本数据失败")));

    QString why;
    const auto written = [&](bool ok) -> short {
        if (!ok) { // every later record would fail alike
            dropFiles();
            return stopRun(kFailedWrite + why);
        }
        m_file->endRecord();
        ++m_written;
        return 0;
    };
    if (!p.KeepFields.isEmpty())
        return written(m_file->writeLine(LineTextOf(record, p.KeepFields), &why));
    if (p.WithHoldings != 0) {
        if (const std::optional<MarcField> summary = HoldingsSummaryField(p.MarcType, copyStatus)) {
            DeleteMarcField(record, summary->tag.view());
            if (AddMarcField(record, *summary) < 0)
                return -1;
        }
    }
    const QByteArray bytes = MarcToIsoBytes(record);
    if (bytes.isEmpty())
        return -1;
    return written(m_file->writeBytesLine(bytes, &why));
}

void ExportStandardMarc::closeFiles()
{
    if (m_perFile == 0) {
        if (const QString why = closeFile(*m_file, m_written == 0); !why.isEmpty())
            stopRun(kFailedWrite + why);
        m_lost += m_file->lostRecords();
        return;
    }
    // Split: the last file sealed like the others, then the whole set takes the earlier one's place. A run
    // that wrote no record leaves no file: the earlier set goes, as the run would have replaced it with
    // nothing.
    const QStringList earlier = m_earlier;
    if (m_written == 0) {
        if (!dropAll())
            return;
    } else if (!sealSplitFile()) {
        return;
    }
    if (const QString why = m_sealed->putInPlace(m_chosenFile, earlier); !why.isEmpty())
        stopRun(why);
    m_lost += m_sealed->lostRecords();
    m_sealed = std::make_unique<SplitExportFiles>();
    m_earlier.clear();
}

void ExportStandardMarc::dropFiles()
{
    dropAll();
}

bool ExportStandardMarc::dropAll()
{
    m_file->drop();
    m_lost += m_file->lostRecords();
    m_file = std::make_unique<SubfieldExportFile>();
    const QString why = m_sealed->drop();
    m_lost += m_sealed->lostRecords();
    m_sealed = std::make_unique<SplitExportFiles>();
    m_earlier.clear();
    if (why.isEmpty())
        return true;
    stopRun(why);
    return false;
}

std::unique_ptr<MarcExportWriter> MakeExportWriter(ExportKind kind)
{
    switch (kind) {
    case ExportKind::InternalMarc:
        return std::make_unique<ExportInternalMarc>();
    case ExportKind::StandardMarc:
        return std::make_unique<ExportStandardMarc>();
    }
    return nullptr;
}
