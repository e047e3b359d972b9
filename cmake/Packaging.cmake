# The Debian package: `cpack -G DEB` in the build folder makes
# orvo_<version>_<arch>.deb of what `cmake --install` installs, under /usr.
set(CPACK_PACKAGE_NAME orvo)
set(CPACK_PACKAGE_VENDOR "Orvo Player developers")
set(CPACK_PACKAGE_CONTACT "Orvo Player developers <${ORVO_AUTHOR_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small desktop video player with frame-numbered subtitles")
set(CPACK_PACKAGE_DESCRIPTION
"Orvo Player opens an AVI or MPEG file, or anything else libmpv plays, and
plays, pauses, stops and seeks it in a borderless video window that can be
switched to a full-screen layout. Subtitles of frame-numbered cues are shown
in a window of their own, in the font and colours chosen; playlists are kept
in plain-text list files.

It is driven from a skinned control window and from one right-click command
menu. Its windows speak Russian.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${ORVO_SITE_HOST}/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The libraries the binary links come from dpkg-shlibdeps. It cannot see the
# engine, which is loaded by its soname on the first open (the number is the
# client API's major version, as in the headers built against), nor the fonts
# the skin's faces fall back to.
string(REGEX MATCH "^[0-9]+" ORVO_MPV_API_MAJOR "${MPV_VERSION}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libmpv${ORVO_MPV_API_MAJOR}, fonts-liberation, fonts-dejavu-core, fonts-dejavu-extra")

# The binary is stripped, as Debian ships them; where the build has debug
# information it goes to a separate orvo-dbgsym .ddeb beside the package.
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
else()
  set(CPACK_STRIP_FILES ON)
endif()

include(CPack)
