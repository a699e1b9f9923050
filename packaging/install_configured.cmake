# Runs at install time, from the install rules of packaging/CMakeLists.txt: writes the files that
# name where the program lives (the menu entry, the manual page) for the prefix being installed
# to, so `cmake --install --prefix DIR` and the Debian package both point at the right program.
# Expects KERBWISE_SOURCE_DIR, KERBWISE_WORK_DIR, KERBWISE_PROGRAM_DIR, KERBWISE_DATAROOTDIR,
# KERBWISE_MANDIR, KERBWISE_APP_ID, KERBWISE_RELEASE_DATE, the catalogue's KERBWISE_SIGN_COUNT,
# KERBWISE_LAST_SIGN_LETTER and KERBWISE_LAST_SIGN_FILE, PROJECT_VERSION and KERBWISE_GZIP
# (empty where there is no gzip: the page is then installed uncompressed).

function(kerbwise_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

kerbwise_full_path(bindir "${KERBWISE_PROGRAM_DIR}")
kerbwise_full_path(KERBWISE_DATADIR "${KERBWISE_DATAROOTDIR}")
kerbwise_full_path(mandir "${KERBWISE_MANDIR}")
set(KERBWISE_PROGRAM "${bindir}/kerbwise")

# One work directory per destination, so that installs to different places can run at once.
string(SHA1 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(work "${KERBWISE_WORK_DIR}/${destination}")

configure_file("${KERBWISE_SOURCE_DIR}/${KERBWISE_APP_ID}.desktop.in"
  "${work}/${KERBWISE_APP_ID}.desktop" @ONLY)
file(INSTALL DESTINATION "${KERBWISE_DATADIR}/applications" TYPE FILE
  FILES "${work}/${KERBWISE_APP_ID}.desktop")

configure_file("${KERBWISE_SOURCE_DIR}/kerbwise.6.in" "${work}/kerbwise.6" @ONLY)
set(page "${work}/kerbwise.6")
if(KERBWISE_GZIP)
  # -n leaves out the name and time, so the same page always compresses to the same bytes.
  execute_process(COMMAND "${KERBWISE_GZIP}" -9 -n -c "${work}/kerbwise.6"
    OUTPUT_FILE "${work}/kerbwise.6.gz" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not compress the manual page: ${failed}")
  endif()
  set(page "${work}/kerbwise.6.gz")
endif()
file(INSTALL DESTINATION "${mandir}/man6" TYPE FILE FILES "${page}")
