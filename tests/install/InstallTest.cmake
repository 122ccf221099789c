# cmake -DBUILD_DIR=... -DWORK=... [-DDESKTOP_FILE_VALIDATE=...] [-DAPPSTREAMCLI=...]
#       [-DUPDATE_MIME_DATABASE=...] [-DGIO=...] -P InstallTest.cmake
#
# Installs BUILD_DIR into WORK/prefix, then checks the layout and runs the
# installed olm and olm-analyzer. The validators run when they were found.
set(prefix ${WORK}/prefix)
set(id com.korvante.OlmAnalyzer)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  cmake_parse_arguments(R "" "NAME;OUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${R_COMMAND} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${R_NAME} failed (${rc}):\n${out}\n${err}")
  endif()
  if(R_OUT)
    set(${R_OUT} "${out}${err}" PARENT_SCOPE)
  endif()
endfunction()

run(NAME "cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(help share/olm-analyzer/help)
foreach(file bin/olm bin/olm-analyzer ${help}/lanx.pdf ${help}/i2c_sample.olm ${help}/spi_sample.olm
             ${help}/mw_93c46_x16_sample.olm ${help}/async_serial_sample.olm ${help}/parallel_bus_sample.olm
             share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml share/mime/packages/${id}.xml
             share/icons/hicolor/scalable/apps/${id}.svg share/icons/hicolor/16x16/apps/${id}.png
             share/icons/hicolor/48x48/apps/${id}.png share/icons/hicolor/256x256/apps/${id}.png
             share/man/man1/olm.1.gz share/man/man1/olm-analyzer.1.gz share/doc/olm-analyzer/copyright)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Nothing beside the programs but the programs: the installed program finds
# its help under share/.
file(GLOB bin RELATIVE ${prefix}/bin ${prefix}/bin/*)
list(SORT bin)
if(NOT bin STREQUAL "olm;olm-analyzer")
  message(FATAL_ERROR "bin/ holds ${bin}")
endif()

run(NAME "olm --help" COMMAND ${prefix}/bin/olm --help OUT out)
if(NOT out MATCHES "^Usage: olm COMMAND")
  message(FATAL_ERROR "olm --help printed:\n${out}")
endif()
run(NAME "olm samples" COMMAND ${prefix}/bin/olm samples ${WORK}/samples)
file(GLOB samples ${WORK}/samples/*.olm)
list(LENGTH samples count)
if(NOT count EQUAL 5)
  message(FATAL_ERROR "olm samples wrote ${count} documents")
endif()
run(NAME "olm info" COMMAND ${prefix}/bin/olm info ${prefix}/${help}/i2c_sample.olm OUT out)
if(NOT out MATCHES "I2C")
  message(FATAL_ERROR "olm info on the installed sample printed:\n${out}")
endif()
# The decoder library, from the module installed beside the programs where
# the build has one.
if(SIGROK_MODULE)
  if(NOT EXISTS ${prefix}/${SIGROK_MODULE})
    message(FATAL_ERROR "not installed: ${SIGROK_MODULE}")
  endif()
  run(NAME "olm decode --library" COMMAND ${prefix}/bin/olm decode ${prefix}/${help}/i2c_sample.olm
      -P i2c:scl=SCL:sda=SDA --library OUT out)
  if(NOT out MATCHES "i2c-1: Start")
    message(FATAL_ERROR "olm decode -P with the installed module printed:\n${out}")
  endif()
endif()
run(NAME "olm-analyzer --version" COMMAND ${prefix}/bin/olm-analyzer --version OUT out)
if(NOT out MATCHES "^olm-analyzer [0-9]")
  message(FATAL_ERROR "olm-analyzer --version printed:\n${out}")
endif()

# The installed program, offscreen, opens an installed sample, draws its window
# into a picture and quits; a document it could not open would leave a message
# box waiting, and the run would time out.
run(NAME "olm-analyzer with a sample"
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=${WORK}/config
            OLM_SCREENSHOT=${WORK}/window.png ${prefix}/bin/olm-analyzer ${prefix}/${help}/i2c_sample.olm)
file(SIZE ${WORK}/window.png size)
if(size LESS 1000)
  message(FATAL_ERROR "the window picture has ${size} bytes")
endif()

if(DESKTOP_FILE_VALIDATE)
  run(NAME "desktop-file-validate" COMMAND ${DESKTOP_FILE_VALIDATE} ${prefix}/share/applications/${id}.desktop OUT out)
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate:\n${out}")
  endif()
endif()
if(APPSTREAMCLI)
  run(NAME "appstreamcli validate" COMMAND ${APPSTREAMCLI} validate --no-net ${prefix}/share/metainfo/${id}.metainfo.xml)
endif()
if(UPDATE_MIME_DATABASE)
  # The type's rules must read; the cache is built inside the prefix only.
  run(NAME "update-mime-database" COMMAND ${UPDATE_MIME_DATABASE} ${prefix}/share/mime OUT out)
  if(out MATCHES "[Ee]rror|[Ww]arning")
    message(FATAL_ERROR "update-mime-database:\n${out}")
  endif()
  file(READ ${prefix}/share/mime/types types)
  if(NOT types MATCHES "application/x-olm-capture")
    message(FATAL_ERROR "the document type is not in the MIME database")
  endif()
  # A document is known by its first bytes too, without its extension.
  if(GIO)
    configure_file(${prefix}/${help}/spi_sample.olm ${WORK}/document COPYONLY)
    run(NAME "gio info" COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${prefix}/share:/usr/share
                                ${GIO} info -a standard::content-type ${WORK}/document OUT out)
    if(NOT out MATCHES "content-type: application/x-olm-capture")
      message(FATAL_ERROR "a document without its extension reads as:\n${out}")
    endif()
  endif()
endif()
