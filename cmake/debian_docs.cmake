# The documents a Debian package must hold, made at configure time in the build folder and installed
# with the tree: every command's manual page compressed as Debian wants it (gzip -9n: no name, no
# time stamp, so the same page always gives the same bytes), the copyright file in Debian's
# machine-readable form made from LICENSE, and the packaging changelog. Editing a page, LICENSE or
# the changelog reconfigures the build. Last, the package's lintian overrides.
#
# Expects TRIVEXA_COMMANDS (every command installed in bin/, each with man/COMMAND.1),
# TRIVEXA_DEBIAN_VERSION and TRIVEXA_MAINTAINER.

find_program(TRIVEXA_GZIP gzip REQUIRED)
set(TRIVEXA_DOCS_DIR ${CMAKE_BINARY_DIR}/debian-docs)
file(MAKE_DIRECTORY ${TRIVEXA_DOCS_DIR}/man)

function(trivexa_gzip source target)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND ${TRIVEXA_GZIP} -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${source} failed")
  endif()
endfunction()

foreach(command ${TRIVEXA_COMMANDS})
  set(page ${CMAKE_SOURCE_DIR}/man/${command}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "the command ${command} has no manual page man/${command}.1")
  endif()
  trivexa_gzip(${page} ${TRIVEXA_DOCS_DIR}/man/${command}.1.gz)
  install(FILES ${TRIVEXA_DOCS_DIR}/man/${command}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# copyright: LICENSE's holder line and its text, as one paragraph for every file.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE is not the MIT licence with one copyright line")
endif()
set(holder ${CMAKE_MATCH_1})
set(text ${CMAKE_MATCH_2})
# A field's continuation lines begin with a blank; an empty line is written " .".
string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE ${TRIVEXA_DOCS_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: trivexa\n"
     "Upstream-Contact: ${TRIVEXA_MAINTAINER}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n"
     " ${text}\n")

configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.Debian.in ${TRIVEXA_DOCS_DIR}/changelog.Debian @ONLY)
trivexa_gzip(${TRIVEXA_DOCS_DIR}/changelog.Debian ${TRIVEXA_DOCS_DIR}/changelog.Debian.gz)

install(FILES ${TRIVEXA_DOCS_DIR}/copyright ${TRIVEXA_DOCS_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The tags of lintian, Debian's package checker, that do not apply to a package built outside the
# Debian archive, each with its reason.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME trivexa)
