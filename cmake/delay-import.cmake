# Delay-loaded imports for the Windows build. A system DLL that the tool needs
# only for its dialog (user32, gdi32 and their kin) is loaded at the first call
# into it instead of at start-up: under wine each of them adds tens of
# milliseconds to every measurement run. The libraries are made from the
# import libraries' own symbol lists, so any function of the DLL may be used;
# mingw-w64's CRT provides the loader (__delayLoadHelper2).
#
#   mivo_delay_import(user32)  ->  target mivo::user32
function(mivo_delay_import dll)
  find_program(MIVO_DLLTOOL NAMES ${MINGW_PREFIX}-dlltool dlltool REQUIRED)
  set(implib ${CMAKE_FIND_ROOT_PATH}/lib/lib${dll}.a)
  set(dir ${PROJECT_BINARY_DIR}/delay-import)
  set(def ${dir}/${dll}.def)
  set(lib ${dir}/lib${dll}_delay.a)
  if(NOT EXISTS ${lib} OR ${implib} IS_NEWER_THAN ${lib})
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${CMAKE_NM} ${implib} OUTPUT_VARIABLE symbols ERROR_QUIET
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL " I __imp_[^\n]+" imports "${symbols}")
    list(TRANSFORM imports REPLACE " I __imp_" "")
    list(REMOVE_DUPLICATES imports)
    list(JOIN imports "\n" exports)
    file(WRITE ${def} "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
    execute_process(COMMAND ${MIVO_DLLTOOL} -d ${def} -D ${dll}.dll -y ${lib}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  add_library(mivo::${dll} STATIC IMPORTED GLOBAL)
  set_target_properties(mivo::${dll} PROPERTIES IMPORTED_LOCATION ${lib})
endfunction()
