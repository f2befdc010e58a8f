# Run first by the install step, with
#   VNCONFIG_SOURCE_DIR, VNCONFIG_GENERATED_DIR, VNCONFIG_GZIP, VNCONFIG_DOCDIR,
#   VNCONFIG_DATADIR,
#   VNCONFIG_INSTALL_DIRS (the directories the install fills, relative to the prefix).

# Each missing directory on the way to those is made 0755: mkdir alone would
# take the umask's word, and under 077 nobody else could run the editor.
# Directories that are there already are left as they are.
foreach(dir IN LISTS VNCONFIG_INSTALL_DIRS)
    if(NOT IS_ABSOLUTE "${dir}")
        set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    # Under a DESTDIR (a package's staging tree, as cpack makes) every
    # directory below it is the install's own.
    set(path "$ENV{DESTDIR}")
    string(REPLACE "/" ";" parts "${dir}")
    foreach(part IN LISTS parts)
        if(part STREQUAL "")
            continue()
        endif()
        string(APPEND path "/${part}")
        if(NOT IS_DIRECTORY "${path}" OR NOT "$ENV{DESTDIR}" STREQUAL "")
            file(MAKE_DIRECTORY "${path}")
            file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
    endforeach()
endforeach()

# The man page names the documentation directory and the completion of
# this install's prefix where the source names those of the package.
foreach(dir DOCDIR DATADIR)
    if(IS_ABSOLUTE "${VNCONFIG_${dir}}")
        set(${dir} "${VNCONFIG_${dir}}")
    else()
        set(${dir} "${CMAKE_INSTALL_PREFIX}/${VNCONFIG_${dir}}")
    endif()
endforeach()
file(MAKE_DIRECTORY "${VNCONFIG_GENERATED_DIR}")
file(READ "${VNCONFIG_SOURCE_DIR}/man/vnconfig.1" page)
string(REPLACE "/usr/share/doc/vnconfig" "${DOCDIR}" page "${page}")
string(REPLACE "/usr/share/bash-completion/" "${DATADIR}/bash-completion/" page "${page}")
file(WRITE "${VNCONFIG_GENERATED_DIR}/vnconfig.1" "${page}")

# Compressed as Debian does: best compression, and no name or time stored,
# so that the same sources always give the same bytes.
foreach(pair "vnconfig.1;${VNCONFIG_GENERATED_DIR}/vnconfig.1"
             "changelog;${VNCONFIG_SOURCE_DIR}/packaging/changelog")
    list(GET pair 0 name)
    list(GET pair 1 source)
    execute_process(COMMAND "${VNCONFIG_GZIP}" -9n -c "${source}"
                    OUTPUT_FILE "${VNCONFIG_GENERATED_DIR}/${name}.gz" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip -9n ${source} failed: ${status}")
    endif()
endforeach()
