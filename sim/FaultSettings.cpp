/*
 * Holds the misbehaviour the simulator has been told to show and answers the reply path's
 * questions about it. Apply turns each parsed fault instruction into sets, maps, countdowns and
 * texts. The reply path asks IsMuted, ErrorFor and DelayFor per command word, and the Take methods
 * change the state they read, so each call uses one up. Describe sorts the keys so its text does
 * not depend on hash order.
 */
#include "sim/FaultSettings.h"

#include <QStringList>
#include <algorithm>

namespace prx::sim {

using Verb = ControlCommand::Verb;

bool FaultSettings::Apply(const ControlCommand& c) {
    switch (c.verb) {
    case Verb::Mute:
        for (const QByteArray& w : c.words)
            muted_.insert(w);
        return true;
    case Verb::Unmute:
        // Unmute without words clears every mute; with words it removes just those.
        if (c.words.isEmpty()) muted_.clear();
        for (const QByteArray& w : c.words)
            muted_.remove(w);
        return true;
    case Verb::Error:
        // A negative number removes the word's error. Zero is stored too, but ErrorFor treats 0 as
        // no error, so it then shows only in Describe.
        if (c.number < 0) {
            errors_.remove(c.words.value(0));
        } else {
            errors_.insert(c.words.value(0), c.number);
        }
        return true;
    case Verb::DropAfter:
        drop_after_ = c.number;
        return true;
    case Verb::Delay:
        // Without a word the number sets the delay of all replies, raised to 0 if negative. With a
        // word, 0 or less removes that word's own delay, so it falls back to the global one.
        if (c.words.isEmpty()) {
            delay_ms_ = std::max(0, c.number);
        } else if (c.number <= 0) {
            word_delays_.remove(c.words.value(0));
        } else {
            word_delays_.insert(c.words.value(0), c.number);
        }
        return true;
    case Verb::Stray:
    case Verb::StrayEvery:
        if (c.number < 0) {
            stray_once_.clear();
            stray_every_.clear();
        } else if (c.verb == Verb::Stray) {
            stray_once_ = c.text;
        } else {
            stray_every_ = c.text;
        }
        return true;
    case Verb::LoseRecord:
        lose_records_ = c.number;
        return true;
    case Verb::RepeatReply:
        repeats_ = c.number;
        repeat_delay_ms_ = c.delay_ms;
        return true;
    // Assigning a default-constructed object returns every field, the countdowns included, to its
    // initial value.
    case Verb::Clear:
        *this = FaultSettings();
        return true;
    default:
        return false;
    }
}

// A word's own delay wins over the global one: with delay 200 and delay Z 50, Z waits 50 ms and D
// waits 200 ms.
int FaultSettings::DelayFor(const QByteArray& word) const {
    return word_delays_.value(word, delay_ms_);
}

// Fires only when the countdown stands at exactly 0, then sets -1 so the drop happens once. With
// drop-after 2, two counted replies take it 2, 1, 0, and the next TakeDrop returns true;
// CountReply never moves -1.
bool FaultSettings::TakeDrop() {
    if (drop_after_ != 0) return false;
    drop_after_ = -1;
    return true;
}

void FaultSettings::CountReply() {
    if (drop_after_ > 0) --drop_after_;
}

bool FaultSettings::TakeLostRecord() {
    if (lose_records_ <= 0) return false;
    --lose_records_;
    return true;
}

std::optional<int> FaultSettings::TakeRepeat() {
    if (repeats_ <= 0) return std::nullopt;
    --repeats_;
    return repeat_delay_ms_;
}

QByteArray FaultSettings::TakeStray() {
    QByteArray text = stray_once_ + stray_every_;
    stray_once_.clear();
    return text;
}

QString FaultSettings::Describe() const {
    QStringList parts;
    QList<QByteArray> muted(muted_.begin(), muted_.end());
    std::sort(muted.begin(), muted.end());
    if (!muted.isEmpty()) parts << QStringLiteral("mute=") + QString::fromLatin1(muted.join(','));
    QList<QByteArray> error_words = errors_.keys();
    std::sort(error_words.begin(), error_words.end());
    for (const QByteArray& w : error_words) {
        parts << QStringLiteral("error=%1:%2").arg(QString::fromLatin1(w)).arg(errors_.value(w));
    }
    if (drop_after_ >= 0) parts << QStringLiteral("drop-after=%1").arg(drop_after_);
    if (delay_ms_ > 0) parts << QStringLiteral("delay=%1").arg(delay_ms_);
    if (lose_records_ > 0) parts << QStringLiteral("lose-record=%1").arg(lose_records_);
    if (repeats_ > 0) parts << QStringLiteral("repeat-reply=%1").arg(repeats_);
    QList<QByteArray> delay_words = word_delays_.keys();
    std::sort(delay_words.begin(), delay_words.end());
    for (const QByteArray& w : delay_words) {
        parts
            << QStringLiteral("delay=%1:%2").arg(QString::fromLatin1(w)).arg(word_delays_.value(w));
    }
    if (!stray_once_.isEmpty())
        parts << QStringLiteral("stray=") + QString::fromLatin1(stray_once_);
    if (!stray_every_.isEmpty()) {
        parts << QStringLiteral("stray-every=") + QString::fromLatin1(stray_every_);
    }
    return parts.isEmpty() ? QStringLiteral("faults=none") : parts.join(QLatin1Char(' '));
}

} // namespace prx::sim
