#pragma once
// Runs the measurement query for one order on an attachment and keeps every row in a
// MeasurementTable, in the order the database returns them (time order). Columns are
// matched by name, so a database whose MESSDATEN lists them in another order reads the
// same; columns the station does not know are read and left out.

#include "table/MeasurementTable.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace prx::db {
class FbConnection;
} // namespace prx::db

namespace prx::table {

// Every record of order `key`. `abort`, when given and set, ends the reading early (the
// station closes); the result is then null. Throws FbError.
std::shared_ptr<const MeasurementTable> LoadMeasurements(db::FbConnection& connection, int32_t key,
                                                         const std::atomic<bool>* abort = nullptr);

} // namespace prx::table
