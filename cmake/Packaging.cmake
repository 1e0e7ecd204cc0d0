# Installation and the Debian package.
#
#   cmake --install build --prefix /usr/local --strip     (what `make install PREFIX=...` runs)
#   cd build && cpack -G DEB                              (what `make package` runs)
#
# Everything lands where a Linux desktop looks for it: the program in bin/, the menu entry in
# share/applications/, the software centres' description in share/metainfo/, the icon in
# share/icons/hicolor/ (SVG and PNGs), the manual page in share/man/man1/, the completions where
# bash, zsh and fish look for them, the README, licence, changelog and example jobs in
# share/doc/trellion/.
#
# The menu entry, the metainfo and the icon are named by the application id, the reverse of
# trellion.example (a domain reserved for examples, so the name can be no one else's) followed by
# the program's name; the command stays `trellion`.
#
# Sanitizer and fuzzing builds are for testing only: their binaries carry source paths and runtime
# checks that have no place on a user's machine, so they get no install rules and no package.
if(TRELLION_SANITIZE OR TRELLION_FUZZ)
  return()
endif()
include(GNUInstallDirs)

set(TRELLION_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/trellion)
set(TRELLION_APP_ID example.trellion.Trellion)

install(TARGETS trellion RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS trellion-gui RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/trellion)
install(FILES res/${TRELLION_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/${TRELLION_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES res/trellion.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TRELLION_APP_ID}.svg)
install(FILES README.md DESTINATION ${TRELLION_DOC_DIR})
# The licence as Debian wants it (machine-readable, uncompressed), and the changelog compressed
# like the manual page below.
install(FILES cmake/debian/copyright DESTINATION ${TRELLION_DOC_DIR})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Compressing the changelog")
add_custom_target(trellion_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${TRELLION_DOC_DIR})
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
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TRELLION_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND trellion_render_icon ${CMAKE_SOURCE_DIR}/res/trellion.svg ${size} ${png}
    DEPENDS trellion_render_icon ${CMAKE_SOURCE_DIR}/res/trellion.svg
    COMMENT "Drawing the ${size}x${size} icon" VERBATIM)
  list(APPEND icon_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(trellion_icons ALL DEPENDS ${icon_files})

# The shell completions are written from the program's option table by a small tool linked with
# it, so they cannot fall behind an option. zsh looks in vendor-completions below /usr (Debian)
# and in site-functions elsewhere (/usr/local): the folder is chosen when installing, since the
# package installs to /usr whatever prefix the build was configured with.
add_executable(trellion_make_completions app/completions/make_completions.cpp)
target_link_libraries(trellion_make_completions PRIVATE trellion_app)
set(completion_files)
foreach(shell bash zsh fish)
  set(name_bash trellion)
  set(name_zsh _trellion)
  set(name_fish trellion.fish)
  set(file ${CMAKE_BINARY_DIR}/completions/${shell}/${name_${shell}})
  add_custom_command(OUTPUT ${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/completions/${shell}
    COMMAND trellion_make_completions ${shell} ${file}
    DEPENDS trellion_make_completions
    COMMENT "Writing the ${shell} completion" VERBATIM)
  list(APPEND completion_files ${file})
endforeach()
add_custom_target(trellion_completions ALL DEPENDS ${completion_files})
install(FILES ${CMAKE_BINARY_DIR}/completions/bash/trellion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_BINARY_DIR}/completions/fish/trellion.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(CODE [[
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(TRELLION_ZSH_FOLDER vendor-completions)
  else()
    set(TRELLION_ZSH_FOLDER site-functions)
  endif()
]])
install(FILES ${CMAKE_BINARY_DIR}/completions/zsh/_trellion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/\${TRELLION_ZSH_FOLDER})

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
# Qt's own texts (file dialogs, message-box buttons) in the language of Trellion's translation.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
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
