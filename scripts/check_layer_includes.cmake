# Fails when the code of a layer includes a header of a layer it does not
# use. LAYERS_FILE sets LAYERS (the folders) and REACH_<layer> (the layers
# whose headers it may include), as CMakeLists.txt declares them. Tests
# (*_test.cpp) may include anything; their helpers live in testing/.
cmake_minimum_required(VERSION 3.25)
include(${LAYERS_FILE})
set(found "")
foreach(layer ${LAYERS})
  file(GLOB files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h)
  list(FILTER files EXCLUDE REGEX "_test\\.cpp$")
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*$" "\\1" folder "${line}")
      if(NOT folder STREQUAL layer AND NOT folder IN_LIST REACH_${layer})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(APPEND found "  ${shown}: ${line} (${layer} uses only: ${REACH_${layer}})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that reach a layer not used:\n${found}")
endif()
