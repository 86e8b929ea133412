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

# Includes are written from the top of the tree ("imagefiles/dicom.h"), yet a library does not see the whole
# tree: each gets an include folder of its own, build/include/NAME, that holds its own source folders (as links),
# and it sees the folders of the libraries it links (their include folders come with them). So a folder that
# includes one of a layer above it, or of a library it does not link, stops the build with "No such file".
function(kx_include_root name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  foreach(dir IN LISTS ARGN)
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
endfunction()

# A library of a Qt-free folder: it never sees a Qt include path.
function(kx_core_library name)
  kx_sources(src ${ARGN})
  add_library(${name} STATIC ${src})
  kx_include_root(${name} ${ARGN})
endfunction()

# Qt's automatic moc does not notice a header that a re-glob adds to an existing build (its step depends only on
# the headers it parsed before): when the source list changes, its stamp is removed so that it runs again.
function(kx_automoc name src)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  set(list ${CMAKE_BINARY_DIR}/autogen-inputs/${name}.txt)
  string(REPLACE ";" "\n" text "${src}")
  set(old "")
  if(EXISTS ${list})
    file(READ ${list} old)
  endif()
  if(NOT old STREQUAL "${text}\n")
    file(REMOVE ${CMAKE_BINARY_DIR}/${name}_autogen/timestamp)
    file(WRITE ${list} "${text}\n")
  endif()
endfunction()

# A library of windows or of Qt pieces: one layer, which sees its own folders and those of the layers below it
# that it links.
function(kx_qt_library name)
  kx_sources(src ${ARGN})
  add_library(${name} STATIC ${src})
  kx_include_root(${name} ${ARGN})
  kx_automoc(${name} "${src}")
endfunction()

# A program: its main sees what the libraries it links show.
function(kx_program name dir)
  kx_sources(src ${dir})
  add_executable(${name} ${src})
  kx_automoc(${name} "${src}")
endfunction()

# The programs' build (./run.sh) makes no test, probe or benchmark: no target made in tests/ or bench/ or from
# their sources, and none that links GoogleTest or Google Benchmark. Configuring fails otherwise, naming the target.
function(kx_check_no_test_targets)
  set(testing "^${CMAKE_SOURCE_DIR}/(tests|bench)(/|$)")
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(home ${t} SOURCE_DIR)
      get_target_property(libs ${t} LINK_LIBRARIES)
      get_target_property(sources ${t} SOURCES)
      set(why)
      if(home MATCHES "${testing}")
        set(why "it is made in ${home}")
      elseif(libs MATCHES "GTest::|gtest|benchmark::")
        set(why "it links ${libs}")
      elseif(sources)
        foreach(s IN LISTS sources)
          cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${home} NORMALIZE)
          if(s MATCHES "${testing}")
            set(why "it compiles ${s}")
          endif()
        endforeach()
      endif()
      if(why)
        message(FATAL_ERROR "${t} is a test, probe or benchmark, yet the programs' build makes it: ${why}")
      endif()
    endforeach()
  endwhile()
endfunction()
