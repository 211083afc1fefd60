#pragma once
// Reads one order's row and its bond wire data in one read transaction, on whichever
// attachment the caller holds: the data module's own, or the window's background one.

#include "db/FbConnection.h"
#include "model/TVersuchskopfDaten.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace prx::store {

// Fills `header` from the row of `key`; false (header untouched) when there is no row.
// `bond_wire_table`: whether the database has the bond wire table, when known. A bond
// wire read that fails leaves them empty and is told to `bond_wire_failed`: the order
// itself loads, its lifetime model then misses what it was not given. Throws FbError.
bool ReadOrderHeader(db::FbConnection& connection, std::optional<bool> bond_wire_table, int32_t key,
                     model::TVersuchskopfDaten& header,
                     const std::function<void(const QString& error)>& bond_wire_failed);

} // namespace prx::store
