# cmake -DFOLDER=DIR -P fresh_folder.cmake: DIR exists afterwards, empty.
if(NOT FOLDER)
  message(FATAL_ERROR "fresh_folder.cmake: no FOLDER given")
endif()
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
