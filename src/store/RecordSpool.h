#pragma once
// Records the database could not take wait here, in a file beside the database, until it
// answers again. Each record is on disk before its failure is reported, and leaves the
// file only after its insert committed, so a record fetched from the controller is never
// lost — not through a lost server, a closed connection or a crash of the station.
//
// One line per record; a line cut short by a crash (no line end, wrong field count or
// checksum) is skipped when the file is read. Records the database refuses for their
// content go to a second file, "<spool>.rejected", so they neither block the records
// behind them nor get lost.

#include "model/TMessdatensatz.h"

#include <QString>
#include <deque>
#include <vector>

namespace prx::store {

enum class RecordKind { Measurement, Event };

struct SpoolEntry {
    RecordKind kind = RecordKind::Measurement;
    model::TMessdatensatz record;
    // The controller's running number of the record in its order's numbering (0: not
    // known): a station that starts again counts the order's records on from the spool.
    int32_t running_number = 0;
    bool operator==(const SpoolEntry&) const = default;
};

class RecordSpool {
public:
    // Reads what an earlier run left in `path`.
    explicit RecordSpool(QString path);

    const QString& Path() const { return path_; }
    QString RejectedPath() const { return path_ + QStringLiteral(".rejected"); }
    // Lines of the file that could not be read back as records (damaged on disk, or cut
    // short by a crash): kept, as they were, in this side file instead of vanishing with
    // the next rewrite.
    QString DamagedPath() const { return path_ + QStringLiteral(".damaged"); }
    // How many such lines the file held when it was read; they are in DamagedPath().
    int DamagedLines() const { return damaged_lines_; }
    // False when the damaged lines could not be kept in the side file (then the spool file
    // is never rewritten without them: it keeps them too).
    bool DamagedKept() const { return damaged_kept_; }
    const std::deque<SpoolEntry>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }

    // Appends and forces the line to disk; false if that failed (the entry is not kept).
    bool Append(const SpoolEntry& entry);
    // Appends several in order with one write to the disk; false if that failed (none of
    // them is kept).
    bool Append(const std::vector<SpoolEntry>& entries);
    // Removes the first `n` entries (their inserts committed). The file is replaced
    // atomically, or removed when nothing is left.
    bool DropFront(int n);
    // Removes the first `n` entries (their inserts committed) while a long spool drains
    // in small steps. The file is rewritten only now and then, so draining stays linear
    // in the spool's length; until then it still holds the stored records, and a run
    // that ends before the rewrite finds them again — the data module recognises stored
    // records and does not store them twice. The file goes when nothing is left.
    bool MarkStored(int n);
    // Appends one entry to the spool file at `path` without reading it, for a writer that
    // knows nobody else has the file open.
    static bool AppendToFile(const QString& path, const SpoolEntry& entry);
    // Adds an entry to the rejected file (to disk before returning).
    bool Reject(const SpoolEntry& entry);
    // Adds a controller reply that could not become a record, as received, to the
    // rejected file: "raw;" and the text (line ends replaced by blanks). Readers of the
    // record lines skip it like any line that is not a record.
    bool RejectRaw(const QByteArray& text);

    // The line format, exposed for the file's own tests.
    static QByteArray EncodeLine(const SpoolEntry& entry);
    static bool DecodeLine(const QByteArray& line, SpoolEntry& entry);
    // `damaged`, when given, receives the lines that are no record.
    static std::vector<SpoolEntry> ReadFile(const QString& path,
                                            QList<QByteArray>* damaged = nullptr);

private:
    bool Rewrite();

    QString path_;
    std::deque<SpoolEntry> entries_;
    int stored_in_file_ = 0; // leading lines of the file already stored
    int damaged_lines_ = 0;
    bool damaged_kept_ = true;
};

} // namespace prx::store
