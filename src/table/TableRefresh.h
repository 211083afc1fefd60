#pragma once
// When the measurement table reads the database again. The refresh mark says the rows
// shown are older than the database: every cycle-record reply and the refresh button set
// it; a refresh and the loading of another test clear it. The query runs only when the
// page is shown or refreshed — records arriving meanwhile cost nothing — and only when
// the mark is set or the rows on hand belong to another test than the current one.

#include <cstdint>
#include <optional>

namespace prx::table {

class TableRefresh {
public:
    // A cycle-record reply was received.
    void RecordArrived() { mark_ = true; }
    // The operator pressed the refresh button (the refresh itself follows).
    void RefreshRequested() { mark_ = true; }
    // Another test is current; its rows are read at the next refresh.
    void OrderLoaded(int32_t key) {
        mark_ = false;
        key_ = key;
    }
    // The page is shown or refreshed: the order whose rows must be read now, or nothing
    // when the rows on hand (or on their way) are current. Clears the mark.
    std::optional<int32_t> TakeRefresh() {
        const bool stale = mark_ || (requested_ >= 0 ? requested_ != key_ : loaded_ != key_);
        mark_ = false;
        if (!stale) return std::nullopt;
        requested_ = key_;
        return key_;
    }
    // The rows of `key` are on hand (or could not be read: the next refresh tries again).
    void Loaded(int32_t key) {
        loaded_ = key;
        if (requested_ == key) requested_ = -1;
    }
    void LoadFailed(int32_t key) {
        if (requested_ == key) requested_ = -1;
        loaded_ = -1;
    }

    // The rows on hand (or on their way) belong to another test than the current one.
    bool RowsOfAnotherTest() const { return (requested_ >= 0 ? requested_ : loaded_) != key_; }

    bool Mark() const { return mark_; }
    int32_t CurrentKey() const { return key_; }
    bool LoadPending() const { return requested_ >= 0; }

private:
    bool mark_ = false;
    int32_t key_ = 0;        // the current test
    int32_t loaded_ = -1;    // whose rows the table holds; -1: none yet
    int64_t requested_ = -1; // the load on its way; -1: none
};

} // namespace prx::table
