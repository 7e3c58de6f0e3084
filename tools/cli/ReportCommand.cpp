// talvosb7-cli report: the results report of a project file as PDF, text or pictures.
#include "tools/cli/CliCommand.h"

#include "lang/LangFiles.h"
#include "model/ResultRecord.h"
#include "project/CommentStore.h"
#include "project/ProjectFileFormat.h"
#include "project/ResultArchive.h"
#include "report/ReportBuilder.h"
#include "report/ReportWriters.h"
#include "report/StatisticsReport.h"
#include "table/GridRows.h"
#include "table/ResultGrid.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace cli {

// Printed unchanged by main when --help or -h appears among the report command's arguments;
// runReport returns the exit statuses it lists through usageError, fileError, ExitBadFile,
// ExitOutputFailed and ExitOk.
const char* const kReportHelp =
    "Usage: talvosb7-cli report PROJECT -o OUT [--format pdf|txt|bmp|jpeg|gif|png]\n"
    "                           [--lang en|ru] [--comments] [--project-comment]\n"
    "                           [--rows FIRST-LAST] [--stats]\n"
    "\n"
    "Writes the results report of the project file PROJECT (.talvoprj) as the program's\n"
    "Print Report command lays it out: A4 landscape, the title, one row per result, page\n"
    "numbers and the date at the foot of each page. Column widths are the automatic ones.\n"
    "\n"
    "  -o, --output OUT  the file to write; pictures of a report of several pages go to\n"
    "                    OUT_1.ext, OUT_2.ext, ... (one picture per page, 96 dpi)\n"
    "  --format F        pdf, txt (UTF-8 text, pages separated by a form feed), bmp, jpeg,\n"
    "                    gif or png; default: from the extension of OUT\n"
    "  --lang en|ru      language of the texts and of the dates (default en)\n"
    "  --comments        add the column of the result comments\n"
    "  --project-comment add the project comment under the title\n"
    "  --rows FIRST-LAST only results FIRST to LAST, counted from 1 as the table's rows\n"
    "  --stats           the statistics of the reported results after them (as \"Add\n"
    "                    statistics\" in the program): table, formulas, histogram and the\n"
    "                    strength by result, in MPa\n"
    "\n"
    "Nothing is left half-written: a failed output leaves no file.\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 the project file cannot be opened or is\n"
    "damaged, or the output cannot be created, 5 writing the output failed.\n";

namespace {

enum class ReportFormat { Pdf, Text, Image };

// Filled by parseReportArgs. languageIndex is 1 for English and 0 for Russian, as languageOption
// sets it. When --rows was given, rowRangeOption guarantees that 1 <= firstRow <= lastRow.
struct ReportOptions {
    QString project;
    QString output;
    QString format; // empty: from the extension
    int languageIndex = 1;
    bool comments = false;
    bool projectComment = false;
    bool stats = false;
    int firstRow = 0; // 0: all
    int lastRow = 0;
};

// Walks the arguments once, returning the first error text, or an empty string once options is
// complete. takeOption consumes the value of an option that takes one, either the next argument or
// the part after '=' in a long form, so i can advance by two. The format is derived from the
// extension only after every argument is read, so --format wins wherever it stands.
QString parseReportArgs(const QStringList& args, ReportOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg, value;
        if (QString error =
                takeOption(args, i,
                           {QStringLiteral("--format"), QStringLiteral("--lang"), QStringLiteral("--rows"),
                            QStringLiteral("--output"), QStringLiteral("-o")},
                           arg, value);
            !error.isEmpty())
            return error;
        if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
            options.output = value;
        } else if (arg == QLatin1String("--format")) {
            // The same six names are checked again below for a format derived from the extension.
            static const QStringList formats = {"pdf", "txt", "bmp", "jpeg", "gif", "png"};
            if (!formats.contains(value))
                return QStringLiteral("unknown format '%1' (pdf, txt, bmp, jpeg, gif or png)").arg(value);
            options.format = value;
        } else if (arg == QLatin1String("--lang")) {
            if (QString error = languageOption(value, options.languageIndex); !error.isEmpty())
                return error;
        } else if (arg == QLatin1String("--rows")) {
            if (QString error = rowRangeOption(value, options.firstRow, options.lastRow); !error.isEmpty())
                return error;
        } else if (arg == QLatin1String("--comments")) {
            options.comments = true;
        } else if (arg == QLatin1String("--project-comment")) {
            options.projectComment = true;
        } else if (arg == QLatin1String("--stats")) {
            options.stats = true;
        } else if (const QString error = takeProjectArgument(arg, options.project); !error.isEmpty()) {
            return error;
        }
    }
    if (options.project.isEmpty())
        return QStringLiteral("report: no project file given");
    if (options.output.isEmpty())
        return QStringLiteral("report: no output file given (-o OUT)");
    if (options.format.isEmpty()) {
        const QString ext = QFileInfo(options.output).suffix().toLower();
        // "jpg" counts as jpeg, and the suffix is lowercased first. For example, out.JPG gives
        // "jpeg", while out.tiff or a name with no extension fails and asks for --format.
        options.format = ext == QLatin1String("jpg") ? QStringLiteral("jpeg") : ext;
        static const QStringList formats = {"pdf", "txt", "bmp", "jpeg", "gif", "png"};
        if (!formats.contains(options.format))
            return QStringLiteral("report: cannot tell the format from '%1': give --format")
                .arg(options.output);
    }
    return {};
}

// The intact records of a project file's archive, read from the file a block at a time as the
// report asks for them, so that a report of any size holds one block rather than the archive.
// Damaged records (CRC) are skipped as the results table skips them.
class IntactRecords {
public:
    // Scans the archive once (the file stands at its first record); false when it reads short.
    bool open(QFile& file, qint64 recordCount) {
        file_ = &file;
        start_ = file.pos();
        total_ = recordCount;
        // Each block is loaded only to note the places of its damaged records, so the scan holds
        // one block at a time; damaged_ comes out ascending because places only grow.
        for (qint64 place = 0; place < total_; place += kBlock) {
            if (!load(place))
                return false;
            for (qint64 i = 0; i < blockCount_; ++i)
                if (!RecordCrcIsIntact(block_[size_t(i)]))
                    damaged_.push_back(place + i);
        }
        return true;
    }
    // For example, 10 records of which 2 are damaged give a count of 8; intact records are
    // numbered 0 to 7 in file order.
    qint64 count() const { return total_ - qint64(damaged_.size()); }
    // Intact record k (0-based); a blank record when the file no longer reads (see failed()).
    const ResultRecord& at(qint64 k) {
        // The place is k plus the damaged records before it: damaged_[j] - j intact ones stand
        // before the j-th damaged record.
        qint64 j = 0;
        // Binary search for j, the number of damaged records standing before intact record k. With
        // damaged_ = {2, 5} and k = 4: 2-0 <= 4 gives j = 1, then 5-1 <= 4 gives j = 2, so place =
        // 6. The intact places are 0, 1, 3, 4, 6, and the fifth of them is 6.
        for (qint64 lo = 0, hi = qint64(damaged_.size()); lo < hi;) {
            const qint64 mid = (lo + hi) / 2;
            if (damaged_[size_t(mid)] - mid <= k)
                j = lo = mid + 1;
            else
                hi = mid;
        }
        const qint64 place = k + j;
        // On a miss, the block that holds the place is loaded, aligned to kBlock. For example,
        // place 9000 loads places 8192 to 16383, or fewer at the end of the archive.
        if (place < blockStart_ || place >= blockStart_ + blockCount_) {
            if (!load(place - place % kBlock)) {
                // A failed read returns a blank record so that layout can carry on; runReport
                // checks failed() after writing and deletes the output.
                failed_ = true;
                static const ResultRecord blank{};
                return blank;
            }
        }
        return block_[size_t(place - blockStart_)];
    }
    bool failed() const { return failed_; }

private:
    static constexpr qint64 kBlock = 8192;
    // Reads blockCount_ records of kResultRecordSize bytes each, straight into block_'s storage.
    // On a failed seek or a short read, blockCount_ drops to 0 so that the next at() does not
    // treat the stale contents as loaded.
    bool load(qint64 place) {
        blockStart_ = place;
        blockCount_ = std::min(kBlock, total_ - place);
        block_.resize(size_t(blockCount_));
        const qint64 bytes = blockCount_ * kResultRecordSize;
        const bool ok = file_->seek(start_ + place * kResultRecordSize) &&
                        file_->read(reinterpret_cast<char*>(block_.data()), bytes) == bytes;
        if (!ok)
            blockCount_ = 0;
        return ok;
    }

    QFile* file_ = nullptr;
    // The file position of record 0, taken in open.
    qint64 start_ = 0;
    qint64 total_ = 0;
    std::vector<qint64> damaged_; // places of the damaged records, ascending
    std::vector<ResultRecord> block_;
    // blockStart_ is the place of block_[0]. blockCount_ is the number of records loaded, which is
    // 0 before the first load and after a failed one.
    qint64 blockStart_ = 0;
    qint64 blockCount_ = 0;
    bool failed_ = false;
};

} // namespace

// The project file stays open for the whole run because cells are read from it while the pages are
// laid out and written.
int runReport(const QStringList& args) {
    ReportOptions options;
    if (const QString error = parseReportArgs(args, options); !error.isEmpty())
        return usageError(error);

    // The header and the comments are read whole; the records are read as the pages ask for them.
    QFile projectFile(options.project);
    ProjectFileData data;
    IntactRecords records;
    // ReadProjectFileHead has to come first: records.open takes the file's position after the head
    // as the start of the records, and it scans all records before any page is built.
    if (!projectFile.open(QIODevice::ReadOnly) ||
        ReadProjectFileHead(&projectFile, data) != ProjectFileStatus::Ok ||
        !records.open(projectFile, qint64(data.header.recordCount))) {
        return fileError(options.project, QStringLiteral("the project file cannot be opened or is damaged"));
    }

    const GridFormat format = GridFormat::forLocale(options.languageIndex, QLocale::system());
    const auto lang = [&](const QString& key) { return builtInLangText(key, options.languageIndex); };
    const qint64 intact = records.count();
    // Checked before the row range, so an empty project is a file error rather than a usage error.
    if (intact == 0) {
        return fileError(options.project, QStringLiteral("no data to report"));
    }
    int first = 1;
    int count = int(intact);
    // For example, with 10 intact results, --rows 3-50 gives first = 3 and count = 10 - 3 + 1 = 8.
    // --rows 11-12 is a usage error because 11 > 10.
    if (options.firstRow > 0) {
        if (options.firstRow > intact)
            return usageError(QStringLiteral("report: the project has %1 result(s)").arg(intact));
        first = options.firstRow;
        count = int(std::min(qint64(options.lastRow), intact)) - first + 1;
    }

    // The comment file is parsed only for a report that shows comments: in a large project it
    // is the largest thing the report holds.
    CommentFile comments;
    if (options.comments || options.projectComment)
        comments = CommentFile::fromBytes(data.comment);
    // The raw comment bytes are dropped here, whether parsed or not needed, so they are not held
    // while the pages are written.
    data.comment = {};
    const QString projectComment = comments.projectComment();
    ReportInput input;
    input.titles = GridTitles(lang, format.forceInKilonewtons, format.strengthInMegapascals);
    input.titles.resize(kGridColumnCount);
    input.rowCount = count;
    // Report row k (0-based) is intact result first - 1 + k. Both callbacks read through
    // records.at, which may load another block from the file.
    input.cell = [&](int column, int k) { return ResultCellText(records.at(first - 1 + k), column, format); };
    input.comment = [&](int k) { return comments.resultComment(ResultKey(records.at(first - 1 + k))); };
    input.reportTitle = lang(QStringLiteral("ReportTitle"));
    input.commentTitle = lang(QStringLiteral("Comment"));
    input.projectComment = projectComment;
    input.addProjectComment = options.projectComment;
    input.addComments = options.comments;
    input.autoWidth = true;
    input.languageIndex = options.languageIndex;
    input.printed = QDateTime::currentDateTime();
    // The statistics read every reported record once more, up front. count < intact tells
    // MakeStatisticsReportInput whether only part of the results is reported. The blocks are sized
    // to the A4 landscape width less 25 mm.
    if (options.stats) {
        QList<StrengthSample> samples;
        samples.reserve(count);
        for (int k = 0; k < count; ++k)
            samples << SampleOfRecord(records.at(first - 1 + k));
        const StatisticsReportInput statistics = MakeStatisticsReportInput(
            samples, first, count < intact, StrengthUnit::Mpa, lang, format.decimalPoint);
        input.summary = StatisticsReportBlocks(statistics, A4LandscapeUnits().width() - MmToUnits(25));
    }
    // Pages are laid out as they are written: the first pass keeps only where each page starts.
    const std::shared_ptr<const ReportPages> pages = PrepareReportPages(BuildResultsReport(input));
    const ReportPages& report = *pages;

    // The target folder must exist and be writable; anything else that fails is the output's.
    const QFileInfo target(options.output);
    // Only the folder is checked here; any other failure to create or write the output comes back
    // in result.
    if (!target.absoluteDir().exists()) {
        writeErr(
            QStringLiteral("talvosb7-cli: \"%1\": the output folder does not exist\n").arg(options.output));
        return ExitBadFile;
    }
    ReportWriteResult result;
    if (options.format == QLatin1String("pdf")) {
        result = SaveReportPdf(report, options.output, {}, input.reportTitle);
    } else if (options.format == QLatin1String("txt")) {
        result = SaveReportText(report, options.output);
    } else {
        // options.format is bmp, jpeg, gif or png by now. imageFormat starts as Png, and that
        // value stands if ReportImageFormatOf leaves it unchanged.
        ReportImageFormat imageFormat = ReportImageFormat::Png;
        ReportImageFormatOf(options.format, imageFormat);
        result = SaveReportImages(report, options.output, imageFormat);
    }
    // A successful write may still hold blank rows from failed reads. Every file written, which
    // can be several pages of pictures, is deleted, and the project counts as damaged.
    if (result.ok && records.failed()) {
        // The project file changed or went away while its pages were written.
        for (const QString& file : result.files)
            QFile::remove(file);
        return fileError(options.project, QStringLiteral("the project file cannot be opened or is damaged"));
    }
    if (!result.ok) {
        writeErr(QStringLiteral("talvosb7-cli: %1\n").arg(result.error));
        // The status is chosen from the error text: a message that begins with "cannot create"
        // gives ExitBadFile, and any other failure gives ExitOutputFailed.
        return result.error.startsWith(QLatin1String("cannot create")) ? ExitBadFile : ExitOutputFailed;
    }
    return ExitOk;
}

} // namespace cli
