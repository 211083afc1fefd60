# Cold builds: a new machine compiles every file once, and most of that time goes into the
# same Qt, Firebird and test-framework headers. Two measures share that cost:
# - unity builds (PRX_UNITY): each target compiles its sources in batches, so a batch reads
#   the headers once;
# - precompiled headers (PRX_PCH): each kind of target (core library, widgets, test, widget
#   test) has one donor whose header set is compiled once; every target of that kind
#   reuses it.
# gcc uses a precompiled header only in a compilation with the same options and at least
# the macros it was made with (a header that does not fit is read as text, never wrongly).
# So a donor links only what defines the macros every target of its kind has, and takes
# the include folders of the rest (INCLUDES) without their macros. QtTest's headers depend
# on which Qt modules and which folder a test has, so they are left out.

set(PRX_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <deque>
    <functional> <limits> <map> <memory> <mutex> <optional> <string> <utility> <vector>)
set(PRX_PCH_QT_CORE <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QElapsedTimer>
    <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer> <QProcess> <QRegularExpression>
    <QSaveFile> <QString> <QStringList> <QTextStream> <QThread> <QTimer> <QVariant>
    <QHostAddress> <QTcpServer> <QTcpSocket>)
set(PRX_PCH_QT_WIDGETS <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout>
    <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit> <QListWidget> <QMessageBox> <QPainter>
    <QPlainTextEdit> <QPushButton> <QScreen> <QTableWidget> <QVBoxLayout> <QWidget>
    <qcustomplot.h>)
set(PRX_PCH_TEST <gtest/gtest.h> <gmock/gmock.h> <QEventLoop> <QTemporaryDir>)

# prx_pch_donor(<name> LIBS <libraries...> INCLUDES <libraries...> HEADERS <headers...>):
# an almost empty library that compiles the header set for the targets of one kind.
function(prx_pch_donor name)
  cmake_parse_arguments(D "" "" "LIBS;INCLUDES;HEADERS" ${ARGN})
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_donor.cpp)
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  foreach(lib IN LISTS D_INCLUDES)
    target_include_directories(${name} SYSTEM PRIVATE
                               $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(${name} PRIVATE ${D_HEADERS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
endfunction()

# prx_use_pch(<target> <core|store|widgets|test|test_widgets>)
function(prx_use_pch target kind)
  if(PRX_PCH)
    target_precompile_headers(${target} REUSE_FROM prx_pch_${kind})
  endif()
endfunction()
