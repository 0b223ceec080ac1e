# cmake -DADMIN=quintar-admin -DSOURCE=data/ -DDEMO=dir/ -DPROGRAM_DIR=dir -P build_demo_catalogue.cmake
# Imports the demo sources into fresh stores, then copies them into DEMO and
# PROGRAM_DIR. Only QUINTAR.MDB, MOBILARO.MDB and PICTURE.MDB are replaced.

set(work "${DEMO}/.demo-build")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

function(admin)
    execute_process(COMMAND "${ADMIN}" --data "${work}" ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "quintar-admin ${ARGN} failed (${status}): ${err}")
    endif()
    string(STRIP "${out}" out)
    if(out)
        message(STATUS "${ARGV0}: ${out}")
    endif()
endfunction()

admin(create)
admin(import-keyblanks "${SOURCE}/DEMOKEYS.DBF")
admin(import-vehicles "${SOURCE}/DEMOVEH.DBF")
admin(import-pictures "${SOURCE}/pictures")
# Charts printed from this catalogue say DEMO on every page; delete-all drops the mark.
admin(mark-demo)

foreach(dest "${DEMO}" "${PROGRAM_DIR}")
    file(MAKE_DIRECTORY "${dest}")
    foreach(store QUINTAR.MDB MOBILARO.MDB PICTURE.MDB)
        # A journal left from an older store would be replayed into the new one.
        file(REMOVE "${dest}/${store}-wal" "${dest}/${store}-shm")
        file(COPY_FILE "${work}/${store}" "${dest}/${store}")
    endforeach()
endforeach()
file(REMOVE_RECURSE "${work}")
