# Writes real corner coordinates into the header of a mesh map file made by
# gridconv, whose header holds placeholders there (columns 29..56: corner 1
# latitude and longitude, corner 2 latitude and longitude, each DDDMMSS).
#   cmake -DMAP=file.sem -DCORNERS=<28 digits> -P set_corners.cmake
if(NOT DEFINED MAP OR NOT DEFINED CORNERS)
  message(FATAL_ERROR "usage: cmake -DMAP=FILE -DCORNERS=28DIGITS -P set_corners.cmake")
endif()
if(NOT CORNERS MATCHES "^[0-9]+$")
  message(FATAL_ERROR "CORNERS must be digits")
endif()
string(LENGTH "${CORNERS}" length)
if(NOT length EQUAL 28)
  message(FATAL_ERROR "CORNERS must hold 28 digits")
endif()
file(READ "${MAP}" text)
string(LENGTH "${text}" size)
if(size LESS 1009)
  message(FATAL_ERROR "${MAP}: not a mesh map file made by gridconv")
endif()
string(SUBSTRING "${text}" 0 29 head)
string(SUBSTRING "${text}" 57 -1 tail)
file(WRITE "${MAP}" "${head}${CORNERS}${tail}")
