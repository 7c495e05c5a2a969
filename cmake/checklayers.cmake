# Fails when a source under SOURCE_DIR includes a header of a folder in a
# higher layer than its own, or when a folder has no layer.
#   cmake -DSOURCE_DIR=<src> -DLAYERS=<layers> -P checklayers.cmake
# LAYERS lists the layers lowest first; the folders of one layer are joined by
# commas and may include each other.

set(index 0)
foreach(layer ${LAYERS})
    string(REPLACE "," ";" folders "${layer}")
    foreach(folder ${folders})
        set(layer_of_${folder} ${index})
    endforeach()
    math(EXPR index "${index} + 1")
endforeach()

file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*/*.h ${SOURCE_DIR}/*/*.cpp)
set(faults "")
foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    if(NOT DEFINED layer_of_${folder})
        string(APPEND faults "  ${source}: the folder ${folder} has no layer\n")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${includes})
        string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
        if(NOT DEFINED layer_of_${target})
            string(APPEND faults "  ${source}: includes ${target}/, which has no layer\n")
        elseif(layer_of_${target} GREATER layer_of_${folder})
            string(APPEND faults "  ${source}: ${folder}/ includes ${target}/, a higher layer\n")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes against the layer order (${LAYERS}):\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources follow the layer order")
