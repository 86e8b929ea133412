# Debian packages the build links against (scripts/packages.txt installs them).
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
# DCMTK's libraries (libdcmtk-dev), as imported targets DCMTK::<library>; a unit links only the ones it calls.
find_package(DCMTK CONFIG REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Multimedia)

# The DICOM data dictionary the shipped KX_Viewer.s3db is filled from: dcmtk's, from Debian's dcmtk library.
file(GLOB KX_DICOM_DICTIONARIES /usr/share/libdcmtk*/dicom.dic)
list(SORT KX_DICOM_DICTIONARIES)
list(POP_BACK KX_DICOM_DICTIONARIES KX_DICOM_DICTIONARY)
if(NOT KX_DICOM_DICTIONARY)
  message(FATAL_ERROR "dcmtk's dicom.dic was not found (Debian package libdcmtk17: scripts/setup.sh build)")
endif()
