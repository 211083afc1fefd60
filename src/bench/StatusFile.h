#pragma once
// The one-line status file the plant operator's systems read: a short code for what the
// bench is doing, rewritten only when the code changes.

#include <QString>

namespace prx::bench {

// The codes of section `ZRNStatus_Texte`.
struct StatusFileTexts {
    QString offline = QStringLiteral("NC");              // `Offline`
    QString keine_versuch = QStringLiteral("SB");        // `keine_Versuch`
    QString standby_idle = QStringLiteral("SB");         // `standby_idle`
    QString standby_stopped = QStringLiteral("UD");      // `standby_stopped`
    QString standby_beendet = QStringLiteral("SB");      // `standby_beendet`
    QString working_aufzeichnung = QStringLiteral("PR"); // `Working_aufzeichnung`
    QString working_vorlauf = QStringLiteral("PR");      // `Working_Vorlauf`
    QString working_kalibrierung = QStringLiteral("PR"); // `Working_Kalibrierung`
    QString nachlauf = QStringLiteral("UD");             // `Nachlauf` (read, never chosen)
    QString hvtest = QStringLiteral("PR");               // `HVTEST`
    QString fail = QStringLiteral("SB");                 // `Fail`
};

struct StatusFileInputs {
    bool link_up = false;
    int controller_order_key = 0;
    int plant_status = 0;
    int operating_mode = 0;
    bool order_finished = false;
    int order_record_count = 0;
};

// The code for the bench's situation, first match wins.
QString StatusFileTextFor(const StatusFileTexts& texts, const StatusFileInputs& in);

class StatusFileWriter {
public:
    explicit StatusFileWriter(QString path = {});

    const QString& Path() const { return path_; }
    void SetPath(const QString& path) { path_ = path; }
    // Creates the file's folder if missing; a failure is ignored.
    void CreateFolder() const;

    // Rewrites the file with `text` and CR LF when `text` differs from the text last
    // written. The text counts as written even when the write fails; a repeated unchanged
    // text is not retried. True when the file was rewritten.
    bool WriteIfChanged(const QString& text);
    const QString& LastWritten() const { return last_written_; }

private:
    QString path_;
    QString last_written_ = QStringLiteral("xx"); // so the first tick always writes
};

} // namespace prx::bench
