# Precompiled headers. Nearly every source reads the same Qt, database client and test
# framework headers, which cost more than the source itself; each kind of target reads them
# once. With gcc one carrier target per kind compiles the header and every target of that
# kind reuses it. clang refuses a header built with other macro definitions, so there each
# target precompiles its own. PRX_PCH=OFF builds without them.
set(PRX_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
set(PRX_PCH_HEADER_core ${PRX_PCH_DIR}/Core.h)
set(PRX_PCH_HEADER_widgets ${PRX_PCH_DIR}/Widgets.h)
set(PRX_PCH_HEADER_test ${PRX_PCH_DIR}/Test.h)
set(PRX_PCH_HEADER_test_gui ${PRX_PCH_DIR}/TestGui.h)

if(PRX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(PRX_PCH_REUSE ON)
else()
  set(PRX_PCH_REUSE OFF)
endif()

# prx_pch_carrier(<kind> <libs...>): the target whose header the targets of <kind> reuse.
function(prx_pch_carrier kind)
  if(NOT PRX_PCH_REUSE)
    return()
  endif()
  add_library(prx_pch_${kind} OBJECT ${PRX_PCH_DIR}/Carrier.cpp)
  target_link_libraries(prx_pch_${kind} PRIVATE ${ARGN})
  target_precompile_headers(prx_pch_${kind} PRIVATE ${PRX_PCH_HEADER_${kind}})
endfunction()

# prx_use_pch(<target> <kind>): <target> compiles with the precompiled header of <kind>
# (core, widgets, test or test_gui).
function(prx_use_pch target kind)
  if(NOT PRX_PCH)
    return()
  endif()
  if(PRX_PCH_REUSE)
    target_precompile_headers(${target} REUSE_FROM prx_pch_${kind})
  else()
    target_precompile_headers(${target} PRIVATE ${PRX_PCH_HEADER_${kind}})
  endif()
endfunction()
