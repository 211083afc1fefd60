// Precompiled for every core library and the simulator: the standard library and Qt Core
// headers nearly every source includes. Only what never changes goes here; a project header
// would rebuild everything whenever it changed.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// The database client's interface: some 17,000 lines that the data module, the table, the
// station and most database tests pull in through the data module's headers.
#if __has_include(<firebird/Interface.h>)
#include <firebird/Interface.h>
#endif
