# The Debian package, made by CPack from the install rules: `scripts/package` builds it.
set(CPACK_PACKAGE_NAME ferrovel)
set(CPACK_PACKAGE_VENDOR "The Ferrovel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Ferrovel developers <ferrovel@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "departure board for your commands and coding agents")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/ferrovel/ferrovel")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build tree; the package carries stripped programs.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ferrovel shows every command run in an interactive zsh, bash or fish and
every session of the coding agents Claude Code, GitHub Copilot CLI, Gemini
CLI, Codex, Qwen Code and OpenCode as a train on a split-flap departure
board, with a tray icon, a popup card and a station voice made of recorded
clips.
.
The voice calls when an agent waits for an answer, when a command failed and
when a long job has finished. While an application uses the microphone it
posts a silent desktop notification instead. Ferrovel never connects to the
network.")
# The libraries the programs link (Qt with its SVG icon plugin, the sound client, libsndfile) come from
# dpkg-shlibdeps; these are what they find only at run time: the fonts of the tiles and the icon's digits,
# and FFmpeg, which the voice opens for its first clip that libsndfile does not read (dlopen, so
# dpkg-shlibdeps cannot see it). Debian
# names each FFmpeg library's package after its soname's major version, the one the decoder opens.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(ferrovel_runtime_depends "fonts-urw-base35, fonts-dejavu-core")
foreach(lib avformat avcodec swresample avutil)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_lib${lib}_VERSION}")
  string(APPEND ferrovel_runtime_depends ", lib${lib}${major}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ferrovel_runtime_depends}")
# qt6-translations-l10n: the buttons and dialogs Qt itself labels, in the language of Ferrovel's own texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zsh, pulseaudio | pipewire-pulse, qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
