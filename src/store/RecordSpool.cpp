/*
 * Keeps the measurement and event records that still wait for the database, each as one
 * checksummed text line in a spool file, together with an in-memory deque of the waiting ones. The
 * constructor reads the file, sets damaged lines aside in a side file and rewrites the spool
 * without them. Append writes to the file before it updates memory. MarkStored drops stored
 * records from memory and rewrites the file only now and then, while DropFront rewrites at once
 * and undoes the drop when that fails. Records that cannot be stored go to a separate rejected
 * file.
 */
#include "store/RecordSpool.h"

#include "store/StorePlatform.h"

#include <QFile>
#include <QSaveFile>
#include <array>

namespace prx::store {

namespace {

using model::TMessdatensatz;

constexpr char kMagic[] = "PRX1";
constexpr const char* kTimeFormat = "yyyy-MM-ddTHH:mm:ss.zzz";

// The order of these members is the order of the double fields in a line. Adding a member makes
// older lines fail the field count; reordering makes them decode into the wrong members.
constexpr std::array kDoubles = {
    &TMessdatensatz::temp_max_a,
    &TMessdatensatz::temp_max_b,
    &TMessdatensatz::temp_maxkk,
    &TMessdatensatz::temp_min_a,
    &TMessdatensatz::temp_min_b,
    &TMessdatensatz::temp_minkk,
    &TMessdatensatz::vf_anfang,
    &TMessdatensatz::vf_ende,
    &TMessdatensatz::vm_anfang,
    &TMessdatensatz::vm_ende,
    &TMessdatensatz::tvm_anfang,
    &TMessdatensatz::tvm_ende,
    &TMessdatensatz::delta_tvm,
    &TMessdatensatz::ig,
    &TMessdatensatz::vg,
    &TMessdatensatz::summenstrom,
    &TMessdatensatz::spannung,
    &TMessdatensatz::rth_a,
    &TMessdatensatz::rth_b,
    &TMessdatensatz::durchfluss_bauteil,
    &TMessdatensatz::durchfluss_strang,
    &TMessdatensatz::vorlauftemperatur,
    &TMessdatensatz::ruecklauftemperatur,
    &TMessdatensatz::wassertemperatur,
};
// Ints are parsed as 64-bit and stored into these int32 members.
constexpr std::array kInts = {
    &TMessdatensatz::auftragkey, &TMessdatensatz::zyklusnr,   &TMessdatensatz::bauteilnr,
    &TMessdatensatz::strang,     &TMessdatensatz::ereignisnr,
};
// magic, kind, ints, time, text, mode letter, function code, doubles, checksum
constexpr qsizetype kFieldCount = 1 + 1 + kInts.size() + 1 + 1 + 1 + 1 + kDoubles.size() + 1;

// CRC-16 of the body as lowercase hex, padded to four characters, e.g. 0x3a gives "003a".
// DecodeLine compares it byte for byte.
QByteArray Checksum(QByteArrayView body) {
    return QByteArray::number(qChecksum(body), 16).rightJustified(4, '0');
}

bool ParseInt(const QByteArray& text, int64_t& value) {
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

// Opens the file in append mode, creating it when missing. It reports success only when the whole
// write and FlushToDisk succeed.
bool AppendTo(const QString& path, const QByteArray& line) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) return false;
    QByteArray bytes = line;
    // A line cut short by a crash must not swallow the next one.
    char last = '\n';
    // An empty file leaves last at '\n', so nothing is prepended.
    if (file.size() > 0 && (!file.seek(file.size() - 1) || !file.getChar(&last))) return false;
    if (last != '\n') bytes.prepend('\n');
    if (file.write(bytes) != bytes.size()) return false;
    return FlushToDisk(file);
}

} // namespace

// Damaged lines are counted even when setting them aside fails.
RecordSpool::RecordSpool(QString path) : path_(std::move(path)) {
    QList<QByteArray> damaged;
    const std::vector<SpoolEntry> entries = ReadFile(path_, &damaged);
    entries_.assign(entries.begin(), entries.end());
    damaged_lines_ = static_cast<int>(damaged.size());
    if (damaged.isEmpty()) return;
    // Whatever they were, they were records once: an operator or a tool may still make
    // something of them.
    QByteArray lines;
    for (const QByteArray& line : damaged)
        lines += line + '\n';
    // The damaged lines go into a side file, and the spool is rewritten only when that succeeded,
    // so no line is lost.
    damaged_kept_ = AppendTo(DamagedPath(), lines);
    // Kept aside once: the spool file goes on without them, so a later start does not
    // count them again.
    if (damaged_kept_) Rewrite();
}

// Fields are tab-separated. The event text is percent-encoded, so tabs or newlines in it cannot
// split the line. regelung is written through unsigned char as 0..255, and doubles are written
// with 17 significant digits, which reads back as the same value.
QByteArray RecordSpool::EncodeLine(const SpoolEntry& entry) {
    const TMessdatensatz& r = entry.record;
    QList<QByteArray> fields;
    fields.reserve(kFieldCount);
    // The kind, and the running number after a colon when it is known ("M:48").
    QByteArray kind = entry.kind == RecordKind::Measurement ? "M" : "E";
    if (entry.running_number > 0) kind += ':' + QByteArray::number(entry.running_number);
    fields << kMagic << kind;
    for (auto member : kInts)
        fields << QByteArray::number(r.*member);
    fields << (r.zeitpunkt.isValid() ? r.zeitpunkt.toString(QLatin1String(kTimeFormat)).toLatin1()
                                     : QByteArray("-"));
    fields << r.ereignistext.toUtf8().toPercentEncoding();
    fields << QByteArray::number(static_cast<int>(static_cast<unsigned char>(r.regelung)));
    fields << QByteArray::number(r.funktion);
    for (auto member : kDoubles)
        fields << QByteArray::number(r.*member, 'g', 17);
    QByteArray body = fields.join('\t');
    // The checksum covers everything before the last tab.
    return body + '\t' + Checksum(body) + '\n';
}

// A line is only accepted with exactly 36 fields (magic, kind, 5 ints, time, text, mode, function,
// 24 doubles, checksum) and a matching checksum. The caller's entry is assigned only when every
// field parsed.
bool RecordSpool::DecodeLine(const QByteArray& line, SpoolEntry& entry) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != kFieldCount || fields[0] != kMagic) return false;
    // A line with 36 fields has at least one tab, so body_length is never -1.
    const qsizetype body_length = line.lastIndexOf('\t');
    if (Checksum(QByteArrayView(line).first(body_length)) != fields.last()) return false;

    SpoolEntry decoded;
    const QList<QByteArray> kind = fields[1].split(':');
    if (kind[0] == "M")
        decoded.kind = RecordKind::Measurement;
    else if (kind[0] == "E")
        decoded.kind = RecordKind::Event;
    else
        return false;
    // "M:48:1" has two colons and is refused.
    if (kind.size() > 2) return false;
    if (kind.size() == 2) {
        int64_t number = 0;
        // The running number must lie in 1..INT32_MAX. Without a colon it keeps its default.
        if (!ParseInt(kind[1], number) || number <= 0 || number > INT32_MAX) return false;
        decoded.running_number = static_cast<int32_t>(number);
    }
    TMessdatensatz& r = decoded.record;
    qsizetype i = 2;
    int64_t value = 0;
    for (auto member : kInts) {
        if (!ParseInt(fields[i++], value)) return false;
        r.*member = static_cast<int32_t>(value);
    }
    const QByteArray& time = fields[i++];
    if (time != "-") {
        // "-" stands for an invalid time; any other text must parse in the fixed format.
        r.zeitpunkt = QDateTime::fromString(QString::fromLatin1(time), QLatin1String(kTimeFormat));
        if (!r.zeitpunkt.isValid()) return false;
    }
    r.ereignistext = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[i++]));
    if (!ParseInt(fields[i++], value)) return false;
    r.regelung = static_cast<char>(value);
    if (!ParseInt(fields[i++], value)) return false;
    r.funktion = static_cast<int16_t>(value);
    for (auto member : kDoubles) {
        bool ok = false;
        r.*member = fields[i++].toDouble(&ok);
        if (!ok) return false;
    }
    entry = decoded;
    return true;
}

// A missing or unreadable file gives an empty list. Blank lines are dropped without being counted
// as damaged.
std::vector<SpoolEntry> RecordSpool::ReadFile(const QString& path, QList<QByteArray>* damaged) {
    std::vector<SpoolEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    const QByteArray content = file.readAll();
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        // The last line never got its end: cut short by a crash.
        const bool cut_short = end < 0;
        if (cut_short) end = content.size();
        const QByteArray line = content.mid(start, end - start);
        SpoolEntry entry;
        // A last line without a newline is treated as damaged even when it would decode, since its
        // end cannot be trusted.
        if (!cut_short && DecodeLine(line, entry))
            entries.push_back(entry);
        else if (damaged != nullptr && !line.trimmed().isEmpty())
            damaged->append(line);
        start = end + 1;
    }
    return entries;
}

// The file is written first, so memory never holds a record the file lacks.
bool RecordSpool::Append(const SpoolEntry& entry) {
    if (!AppendTo(path_, EncodeLine(entry))) return false;
    entries_.push_back(entry);
    return true;
}

// Writes to another spool file and leaves this spool's memory untouched.
bool RecordSpool::AppendToFile(const QString& path, const SpoolEntry& entry) {
    return AppendTo(path, EncodeLine(entry));
}

// All lines go out in one AppendTo; an empty vector succeeds without touching the file.
bool RecordSpool::Append(const std::vector<SpoolEntry>& entries) {
    if (entries.empty()) return true;
    QByteArray lines;
    for (const SpoolEntry& entry : entries)
        lines += EncodeLine(entry);
    if (!AppendTo(path_, lines)) return false;
    entries_.insert(entries_.end(), entries.begin(), entries.end());
    return true;
}

// Rewriting would erase damaged lines that found no side file, so then nothing is rewritten and
// the stored lines stay in the file.
bool RecordSpool::Rewrite() {
    // Damaged lines that found no side file stay where they are.
    if (!damaged_kept_) return true;
    if (entries_.empty()) {
        // An empty spool removes its file rather than leaving an empty one.
        if (QFile::exists(path_) && !QFile::remove(path_)) return false;
    } else {
        // QSaveFile replaces the file only on commit, so a failure leaves the old file whole.
        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly)) return false;
        for (const SpoolEntry& entry : entries_)
            file.write(EncodeLine(entry));
        if (!file.commit()) return false;
    }
    stored_in_file_ = 0;
    return true;
}

// n is clamped to the number of waiting records.
bool RecordSpool::DropFront(int n) {
    if (n <= 0) return true;
    const size_t count = std::min(entries_.size(), static_cast<size_t>(n));
    std::deque<SpoolEntry> removed;
    for (size_t i = 0; i < count; ++i) {
        removed.push_back(std::move(entries_.front()));
        entries_.pop_front();
    }
    // When the rewrite fails, the removed records go back to the front in their old order.
    if (Rewrite()) return true;
    // The file still holds them: so does the spool.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        entries_.push_front(std::move(*it));
    return false;
}

// Example: 250 stored and 100 waiting meets both limits and rewrites; 150 stored and 10 waiting
// stays under 200 and does not. Once nothing waits, it always rewrites, which removes the file.
bool RecordSpool::MarkStored(int n) {
    if (n <= 0) return true;
    const size_t count = std::min(entries_.size(), static_cast<size_t>(n));
    for (size_t i = 0; i < count; ++i)
        entries_.pop_front();
    stored_in_file_ += static_cast<int>(count);
    // Rewriting once the stored lines outnumber the waiting ones keeps the work per
    // record constant however long the spool is.
    constexpr int kRewriteAtLeast = 200;
    if (!entries_.empty() &&
        (stored_in_file_ < kRewriteAtLeast || stored_in_file_ < static_cast<int>(entries_.size())))
        return true;
    return Rewrite();
}

bool RecordSpool::Reject(const SpoolEntry& entry) {
    return AppendTo(RejectedPath(), EncodeLine(entry));
}

// Unparsed input is kept as one line: prefixed "raw;", with CR and LF turned into spaces.
bool RecordSpool::RejectRaw(const QByteArray& text) {
    QByteArray line = QByteArrayLiteral("raw;") + text;
    line.replace('\r', ' ').replace('\n', ' ');
    return AppendTo(RejectedPath(), line + '\n');
}

} // namespace prx::store
