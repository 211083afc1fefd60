#pragma once
// What the order tests share: a station folder with its own settings file that the
// settings accessors read and write, and an order with a distinct value in every field.

#include "model/TVersuchskopfDaten.h"
#include "veklib/StationFolder.h"

#include <QString>

namespace prx::store::test {

class SettingsHome {
public:
    // `ini`: the settings file's text (Windows-1252 on disk); empty: no file yet.
    explicit SettingsHome(const QString& ini = QString());

    // The value of a key as it stands on disk now, or a null string when missing.
    QString KeyOnDisk(const QString& section, const QString& key) const;

    veklib::test::StationFolder station;
};

// An IGBT order in mode B with every field set to a value of its own.
model::TVersuchskopfDaten SampleOrder();

} // namespace prx::store::test
