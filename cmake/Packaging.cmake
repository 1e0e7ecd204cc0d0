# Installation and the Debian package.
#
#   cmake --install build --prefix /usr/local --strip     (what `make install PREFIX=...` runs)
#   cd build && cpack -G DEB                              (what `make package` runs)
#
# Everything lands where a Linux desktop looks for it: the program in bin/, the menu entry in
# share/applications/, the icon in share/icons/hicolor/ (SVG and PNGs), the manual page in
# share/man/man1/, the README and the example jobs in share/doc/trellion/.
#
# Sanitizer and fuzzing builds are for testing only: their binaries carry source paths and runtime
# checks that have no place on a user's machine, so they get no install rules and no package.
if(TRELLION_SANITIZE OR TRELLION_FUZZ)
  return()
endif()
include(GNUInstallDirs)

set(TRELLION_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/trellion)

install(TARGETS trellion RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS trellion-gui RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/trellion)
install(FILES res/trellion.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/trellion.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES README.md DESTINATION ${TRELLION_DOC_DIR})
install(FILES examples/contacts.csv examples/contacts.tsc examples/events.log examples/events.tsc
              examples/stock.tsv examples/stock.tsc DESTINATION ${TRELLION_DOC_DIR}/examples)

# The PNG icons are drawn from the SVG at build time with Qt Svg, which the program needs anyway:
# no second renderer to install, no picture files in the sources that could fall behind the SVG,
# and the same bytes on every build with the same Qt.
add_executable(trellion_render_icon res/icons/render_icon.cpp)
target_link_libraries(trellion_render_icon PRIVATE Qt6::Svg Qt6::Gui)
set(TRELLION_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_files)
foreach(size ${TRELLION_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/trellion.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND trellion_render_icon ${CMAKE_SOURCE_DIR}/res/trellion.svg ${size} ${png}
    DEPENDS trellion_render_icon ${CMAKE_SOURCE_DIR}/res/trellion.svg
    COMMENT "Drawing the ${size}x${size} icon" VERBATIM)
  list(APPEND icon_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(trellion_icons ALL DEPENDS ${icon_files})

# The manual page: the version comes from the project, and it is compressed as Debian wants
# manual pages (gzip -n: no name or time stamp, so the bytes do not change from build to build).
configure_file(docs/trellion.1.in ${CMAKE_BINARY_DIR}/man/trellion.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/trellion.1.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/trellion.1
  DEPENDS ${CMAKE_BINARY_DIR}/man/trellion.1
  COMMENT "Compressing the manual page" VERBATIM)
add_custom_target(trellion_man ALL DEPENDS ${CMAKE_BINARY_DIR}/man/trellion.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/man/trellion.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. Its dependencies come from the binary (dpkg-shlibdeps), except what Qt
# loads at run time and no linker sees: the SVG icon engine and image plugins of libqt6svg6.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trellion)
set(CPACK_PACKAGE_VENDOR Brisbel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sort and reshape text files by columns")
set(CPACK_PACKAGE_CONTACT "Trellion maintainers <trellion@brisbel.invalid>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The summary above is the Description's first line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Trellion sorts line-oriented text files (CSV, TSV, logs) by one or more
columns with a digit-aware comparison, and rewrites each line from its
columns: any order, literal text, search and replace, fill to a width.
It sorts files of any size through temporary runs and can drop duplicate
lines. Jobs are set up in a five-page wizard, saved as scripts, and run
from the command line or unattended.")
include(CPack)

add_subdirectory(tests/package)
