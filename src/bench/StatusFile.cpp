/*
 * Picks the short code that tells the plant operator's systems what the bench is doing, and writes
 * it to a one-line file. StatusFileTextFor checks the link first, then the order key, then the
 * plant status and operating mode. StatusFileWriter remembers the last text, so only a change
 * reaches the disk, written as Windows-1252 with CR LF.
 */
#include "bench/StatusFile.h"

#include "bench/LiveBenchState.h"
#include "veklib/Codepage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace prx::bench {

// Example: link up, order key 7, standby, not finished, 3 records gives standby_stopped.
QString StatusFileTextFor(const StatusFileTexts& texts, const StatusFileInputs& in) {
    if (!in.link_up) return texts.offline;
    if (in.controller_order_key == 0) return texts.keine_versuch;
    switch (in.plant_status) {
    case kStandby:
        if (in.order_finished) return texts.standby_beendet;
        if (in.order_record_count != 0) return texts.standby_stopped;
        return texts.standby_idle;
    case kInBetrieb:
        switch (in.operating_mode) {
        case kKalibrierung:
            return texts.working_kalibrierung;
        case kVorlauf:
            return texts.working_vorlauf;
        case kDauerversuch:
            return texts.working_aufzeichnung;
        // An operating mode other than these three while in operation gives standby_idle.
        default:
            return texts.standby_idle;
        }
    case kStoerung:
        return texts.fail;
    case kHvTest:
        return texts.hvtest;
    // A plant status not listed here is treated like a broken link.
    default:
        return texts.offline;
    }
}

StatusFileWriter::StatusFileWriter(QString path) : path_(std::move(path)) {}

void StatusFileWriter::CreateFolder() const {
    // Without a path there is no folder to create.
    if (path_.isEmpty()) return;
    QDir().mkpath(QFileInfo(path_).absolutePath());
}

bool StatusFileWriter::WriteIfChanged(const QString& text) {
    if (text == last_written_) return false;
    last_written_ = text;
    // With an empty path the text is still remembered, so the same text is not tried again after a
    // path is set.
    if (path_.isEmpty()) return false;
    // Written whole or not at all: a reader never sees half a line.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(veklib::ToWin1252(text + QStringLiteral("\r\n")));
    return file.commit();
}

} // namespace prx::bench
