#pragma once
// The simulator's control language: one line of text per instruction, used on the control
// port and, through the same parser, for the fault options of the command line.
//
//   mute W...           never answer the command words W (the commands are lost unheard)
//   unmute [W...]       answer them again (all when no word is given)
//   error W N|off       answer command word W with error N instead of executing it
//   drop-after N|off    answer N more commands, then drop the connection on the next one
//   drop                drop the station connection now
//   delay [W] MS|off    hold every reply (or the replies to W) back for MS milliseconds
//   stray TEXT          send TEXT before the next reply
//   stray-every TEXT    send TEXT before every reply; "stray off" ends both
//   lose-record [N]     lose the next N records (default 1): taken from the store, never sent
//   repeat-reply [N] [MS] send the next N record replies twice (default 1), the copy MS
//                       milliseconds after the reply (default 0: in the same block)
//   refuse MS           refuse new connections for MS milliseconds
//   fail N              plant fault with error number N (stops a running test)
//   recover             clear the plant fault
//   stop P N            the controller stops position P for error N (e.g. 113, ΔI) at the
//                       next cycle of the recording: its error record is its last one
//   clear               all faults off
//   status              one line with the bench state and the active faults
//   life [N]            the drawn life of every position (or of position N)
//   help                the list of instructions

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace prx::sim {

struct ControlCommand {
    enum class Verb {
        Mute,
        Unmute,
        Error,
        DropAfter,
        Drop,
        Delay,
        Stray,
        StrayEvery,
        LoseRecord,
        RepeatReply,
        Refuse,
        Fail,
        Recover,
        StopPosition,
        Clear,
        Status,
        Life,
        Help
    };

    Verb verb = Verb::Status;
    QList<QByteArray> words; // command words (upper case) the instruction applies to
    int number = 0;          // error number, count, milliseconds or position; -1 for "off"
    int delay_ms = 0;        // repeat-reply: how long after the reply its copy follows
    int error = 0;           // stop: the error number of the position's stop
    QByteArray text;         // stray text

    // Parses one line; on failure returns nothing and sets `error` to the reason.
    static std::optional<ControlCommand> Parse(const QString& line, QString* error);
    static QString HelpText();
};

} // namespace prx::sim
