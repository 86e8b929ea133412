# Makes the disc viewer folder: KX_Preview with the libraries it needs that a Linux desktop may lack, so that a
# disc made with the autorun option shows its images on a machine without KX or Qt.
#   cmake -DVIEWER=<KX_Preview> -DPLUGIN=<libqxcb.so> -DOUT=<folder> -P KxDiscViewer.cmake
# The executable finds lib/ through its RPATH $ORIGIN/lib (set when it is linked); an RPATH, unlike a RUNPATH, also
# serves the libraries' own dependencies and the platform plugin that Qt loads. Left out is what every desktop
# has and what must match its display: the C library, GL, X11 and xcb, fontconfig, freetype and D-Bus.
foreach(v VIEWER PLUGIN OUT)
  if(NOT ${v})
    message(FATAL_ERROR "KxDiscViewer.cmake: ${v} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/lib ${OUT}/plugins/platforms)
file(COPY_FILE ${VIEWER} ${OUT}/KX_Preview)
file(COPY_FILE ${PLUGIN} ${OUT}/plugins/platforms/libqxcb.so)
file(CHMOD ${OUT}/KX_Preview PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${VIEWER}
  MODULES ${PLUGIN}
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR missing
  PRE_EXCLUDE_REGEXES
    "^ld-linux" "^libc\\.so" "^libm\\.so" "^libdl\\.so" "^librt\\.so" "^libpthread\\.so" "^libresolv\\.so"
    "^libutil\\.so" "^libGL" "^libEGL" "^libOpenGL" "^libGLX" "^libGLdispatch" "^libX" "^libxcb" "^libICE"
    "^libSM" "^libfontconfig" "^libfreetype" "^libdbus-1")
if(missing)
  message(FATAL_ERROR "KxDiscViewer.cmake: libraries not found: ${missing}")
endif()
foreach(lib IN LISTS found)
  get_filename_component(name ${lib} NAME)
  file(REAL_PATH ${lib} real)
  file(COPY_FILE ${real} ${OUT}/lib/${name})
endforeach()

file(WRITE ${OUT}/qt.conf "[Paths]\nPrefix = .\nPlugins = plugins\n")
