/*
 * Runs backup and restore through the engine's service manager. The constructor attaches with the
 * user name and password. Backup and Restore each build a start buffer with SpbStart, start the
 * action inside client_.Call, and then pass every output line of the service to a callback through
 * ReadLines. ReadLines keeps querying until a line of length zero arrives, or until too many
 * answers in a row carry no line. The destructor detaches, or releases the handle when the detach
 * fails.
 */
#include "db/FbService.h"

#include <algorithm>
#include <ibase.h>
#include <limits>

namespace prx::db {

namespace {

// Two bytes, low byte first; for example, 0x2C 0x01 gives 300.
unsigned ReadLength(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

// A start buffer, disposed however the call ends.
class SpbStart {
public:
    SpbStart(const FbClient& client, FbStatus& st) : st_(st) {
        spb_ = client.Util()->getXpbBuilder(&st_, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
    }
    // Disposed when the lambda's scope ends, also when start throws inside client_.Call.
    ~SpbStart() { spb_->dispose(); }
    Firebird::IXpbBuilder* operator->() { return spb_; }
    unsigned Length() { return spb_->getBufferLength(&st_); }
    const unsigned char* Data() { return spb_->getBuffer(&st_); }

private:
    FbStatus& st_;
    Firebird::IXpbBuilder* spb_;
};

} // namespace

FbService::FbService(const FbClient& client, const QString& manager, const FbLogin& login)
    : client_(client), status_(client) {
    client_.Call([&] {
        Firebird::IXpbBuilder* spb =
            client_.Util()->getXpbBuilder(&status_, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
        // The attach buffer is disposed on both paths; if the attach throws, the constructor
        // throws and service_ is never set.
        try {
            spb->insertString(&status_, isc_spb_user_name, login.user.toUtf8().constData());
            spb->insertString(&status_, isc_spb_password, login.password.toUtf8().constData());
            service_ = client_.Provider()->attachServiceManager(
                &status_, manager.toLocal8Bit().constData(), spb->getBufferLength(&status_),
                spb->getBuffer(&status_));
        } catch (...) {
            spb->dispose();
            throw;
        }
        spb->dispose();
    });
}

FbService::~FbService() {
    // Nothing to detach when no service was attached.
    if (service_ == nullptr) return;
    try {
        service_->detach(&status_);
    } catch (const Firebird::FbException&) {
        // When the detach itself fails, only our reference is dropped.
        service_->release();
    }
}

void FbService::Backup(const FbBackupRequest& request,
                       const std::function<void(const QString&)>& line) {
    client_.Call([&] {
        SpbStart spb(client_, status_);
        spb->insertTag(&status_, isc_action_svc_backup);
        spb->insertString(&status_, isc_spb_dbname, request.database.toLocal8Bit().constData());
        // A length follows every backup file except the last, which takes the rest; for three
        // files, lengths follow the first two.
        for (qsizetype i = 0; i < request.backup_files.size(); ++i) {
            spb->insertString(&status_, isc_spb_bkp_file,
                              request.backup_files[i].toLocal8Bit().constData());
            // The length travels as a 32-bit number: a larger setting would wrap around.
            if (i + 1 < request.backup_files.size())
                spb->insertInt(&status_, isc_spb_bkp_length,
                               static_cast<int>(std::clamp<qint64>(
                                   request.volume_bytes, 1, std::numeric_limits<int>::max())));
        }
        if (request.verbose) spb->insertTag(&status_, isc_spb_verbose);
        service_->start(&status_, spb.Length(), spb.Data());
    });
    // Output is read after the start call has returned; each query makes its own Call.
    ReadLines(line);
}

void FbService::Restore(const FbRestoreRequest& request,
                        const std::function<void(const QString&)>& line) {
    client_.Call([&] {
        SpbStart spb(client_, status_);
        spb->insertTag(&status_, isc_action_svc_restore);
        // All backup files are added before the database files.
        for (const QString& file : request.backup_files)
            spb->insertString(&status_, isc_spb_bkp_file, file.toLocal8Bit().constData());
        for (qsizetype i = 0; i < request.database_files.size(); ++i) {
            spb->insertString(&status_, isc_spb_dbname,
                              request.database_files[i].toLocal8Bit().constData());
            // A page count follows every database file except the last, clamped the same way as
            // the backup volume size.
            if (i + 1 < request.database_files.size())
                spb->insertInt(&status_, isc_spb_res_length,
                               static_cast<int>(std::clamp<qint64>(
                                   request.file_pages, 1, std::numeric_limits<int>::max())));
        }
        // Replace overwrites an existing database; otherwise the restore creates a new one.
        spb->insertInt(&status_, isc_spb_options,
                       request.replace ? isc_spb_res_replace : isc_spb_res_create);
        if (request.verbose) spb->insertTag(&status_, isc_spb_verbose);
        service_->start(&status_, spb.Length(), spb.Data());
    });
    ReadLines(line);
}

void FbService::ReadLines(const std::function<void(const QString&)>& line) {
    const unsigned char items[] = {isc_info_svc_line};
    unsigned char buffer[16384];
    // Without a timeout the query waits for output; an answer with neither a line nor the
    // end mark is unusual, and a long run of them means the service no longer speaks.
    constexpr int kMaxEmptyAnswers = 10000;
    int empty_answers = 0;
    for (;;) {
        client_.Call([&] {
            // Nothing is sent and no timeout item is given; only output lines are requested.
            service_->query(&status_, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
        });
        const unsigned char* p = buffer;
        const unsigned char* end = buffer + sizeof buffer;
        bool got_line = false;
        // One answer can hold several line items; parsing stops at the first other tag or at the
        // buffer's end.
        while (p < end && *p == isc_info_svc_line) {
            ++p;
            // An item cut off at the buffer's end ends the parsing of this answer without
            // reporting that line.
            if (p + 2 > end) break;
            const unsigned length = ReadLength(p);
            p += 2;
            if (length == 0) return; // the service has finished its output
            if (p + length > end) break;
            line(QString::fromLocal8Bit(reinterpret_cast<const char*>(p),
                                        static_cast<qsizetype>(length)));
            p += length;
            got_line = true;
        }
        // Any line resets the counter, so only an unbroken run of answers without a line counts.
        empty_answers = got_line ? 0 : empty_answers + 1;
        // The 10001st answer in a row without a line ends the reading with FbError code 0.
        if (empty_answers > kMaxEmptyAnswers)
            throw FbError(QStringLiteral("Dienst antwortet nicht mehr"), 0);
    }
}

} // namespace prx::db
