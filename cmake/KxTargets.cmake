# Target shapes of the tree. Sources are found by globbing each folder, so adding a unit needs no edit here.

function(kx_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  if(NOT files MATCHES "\\.cpp")
    # A folder whose first unit has not been written yet still makes a library.
    set(empty ${CMAKE_BINARY_DIR}/kx_empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// no units yet\n")
    endif()
    list(APPEND files ${empty})
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A library of a Qt-free folder. Includes are written from the top of the tree ("imagefiles/dicom.h").
function(kx_core_library name)
  kx_sources(src ${ARGN})
  add_library(${name} STATIC ${src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

function(kx_qt_library name)
  kx_sources(src ${ARGN})
  add_library(${name} STATIC ${src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

function(kx_program name dir)
  kx_sources(src ${dir})
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()
