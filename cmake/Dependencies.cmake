# Every library comes from Debian's packages (scripts/deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xrandr)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
# The window tests watch what the program shows through the server's DAMAGE reports.
pkg_check_modules(XDAMAGE REQUIRED IMPORTED_TARGET xdamage)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(LAPACK REQUIRED)
find_library(SQUISH_LIBRARY squish REQUIRED)
find_path(SQUISH_INCLUDE_DIR squish.h REQUIRED)

add_library(vt_deps INTERFACE)
target_link_libraries(vt_deps INTERFACE
  PkgConfig::MINIZIP PkgConfig::LIBARCHIVE PkgConfig::PNG PkgConfig::FREETYPE PkgConfig::ZLIB
  PkgConfig::X11 OpenGL::GL OpenGL::GLX ${LAPACK_LIBRARIES} ${SQUISH_LIBRARY}
  Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(vt_deps INTERFACE ${SQUISH_INCLUDE_DIR})
