# Collects the window's texts into a .ts file with lupdate (cmake -P).
#
#   -DLUPDATE=<lupdate> -DSOURCES=<desktop/> -DTS=<the .ts> -DMODE=update
#     writes the texts found in the sources into TS, dropping the ones the
#     sources no longer have (the developer then translates the new ones);
#   -DMODE=check -DCOPY=<scratch .ts> -DSTAMP=<file>
#     does the same on a copy and fails when the copy has a text without a
#     translation (new, or left unfinished) or one the sources no longer
#     have: the build stops instead of showing Chinese in an English window.
#
# Both modes read the sources with the same lupdate options, so what the
# check reports is exactly what an update would change.
set(options -I ${SOURCES} -extensions cpp,h -source-language zh_CN -target-language en -locations none)

if(MODE STREQUAL "update")
  execute_process(COMMAND ${LUPDATE} ${options} -no-obsolete ${SOURCES} -ts ${TS} COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

configure_file(${TS} ${COPY} COPYONLY)
execute_process(COMMAND ${LUPDATE} ${options} -silent ${SOURCES} -ts ${COPY}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "lupdate could not read the window's sources")
endif()
file(READ ${COPY} collected)
set(problems "")
foreach(kind unfinished vanished obsolete)
  string(REGEX MATCHALL "<source>[^<]*</source>[ \t\r\n]*(<comment>[^<]*</comment>[ \t\r\n]*)?<translation type=\"${kind}\"" hits "${collected}")
  foreach(hit IN LISTS hits)
    string(REGEX REPLACE "^<source>([^<]*)</source>.*" "\\1" text "${hit}")
    string(APPEND problems "  ${kind}: ${text}\n")
  endforeach()
endforeach()
if(problems)
  get_filename_component(name ${TS} NAME)
  message(FATAL_ERROR
    "${name} does not match the window's texts:\n${problems}"
    "Run `cmake --build <build> --target update_translations`, then translate every "
    "text it marks unfinished in ${TS}.")
endif()
file(TOUCH ${STAMP})
