# Makes the disc viewer folder: KX_Preview with the libraries it needs that a Linux desktop may lack, so that a
# disc made with the autorun option shows its images on a machine without KX or Qt.
#   cmake -DVIEWER=<KX_Preview> -DPLUGIN=<libqxcb.so> -DOUT=<folder> [-DEXTRA=<lib;...>] -P KxDiscViewer.cmake
# The executable finds lib/ through its RPATH $ORIGIN/lib (set when it is linked); an RPATH, unlike a RUNPATH, also
# serves the libraries' own dependencies, the platform plugin that Qt loads and the libraries Qt opens by name
# (EXTRA: libXcursor). Everything the plugin needs comes along, the xcb helper libraries included; left out is
# what every X desktop has and what must match it: the C library, the X client core (libX11, libxcb, libXau,
# libXdmcp), GL (the display's driver), fontconfig and freetype (the desktop's fonts) and D-Bus (its bus).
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
  LIBRARIES ${EXTRA}
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR missing
  PRE_EXCLUDE_REGEXES
    "^ld-linux" "^libc\\.so" "^libm\\.so" "^libmvec\\.so" "^libdl\\.so" "^librt\\.so" "^libpthread\\.so"
    "^libresolv\\.so" "^libutil\\.so"
    "^libX11\\.so" "^libxcb\\.so" "^libXau\\.so" "^libXdmcp\\.so"
    "^libGL" "^libEGL" "^libOpenGL" "^libGLX" "^libGLdispatch"
    "^libfontconfig" "^libfreetype" "^libdbus-1")
foreach(lib IN LISTS EXTRA)
  list(APPEND found ${lib})
endforeach()
if(missing)
  message(FATAL_ERROR "KxDiscViewer.cmake: libraries not found: ${missing}")
endif()
foreach(lib IN LISTS found)
  get_filename_component(name ${lib} NAME)
  file(REAL_PATH ${lib} real)
  file(COPY_FILE ${real} ${OUT}/lib/${name})
endforeach()

file(WRITE ${OUT}/qt.conf "[Paths]\nPrefix = .\nPlugins = plugins\n")
