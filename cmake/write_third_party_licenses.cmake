# Writes THIRD_PARTY_LICENSES.md: for each component of a list, its licence name and the licence
# text it ships with.
# Run as `cmake -DLIST=<list> -DOUTPUT=<file> [-DPRODUCT=<name>] -P write_third_party_licenses.cmake`.
# The list has one component a line: its name, its licence and the files that may hold its
# licence text, separated by tabs (no semicolons); the first of those that exists and is not
# empty is used.
# When a component has none of them, nothing is written (an older output is removed) and the
# script fails naming every such component and the files it looked for: a program must not
# ship without a licence text it owes.
cmake_minimum_required(VERSION 3.25)

if(NOT LIST OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DLIST=<list> -DOUTPUT=<file> [-DPRODUCT=<name>] -P write_third_party_licenses.cmake")
endif()
if(NOT PRODUCT)
  set(PRODUCT "This program")
endif()
if(NOT EXISTS "${LIST}")
  message(FATAL_ERROR "Component list missing: ${LIST}")
endif()

file(STRINGS "${LIST}" rows ENCODING UTF-8)
set(body "")
set(missing "")
set(count 0)
foreach(row IN LISTS rows)
  if(row STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${row}")
  list(LENGTH fields field_count)
  if(field_count LESS 3)
    message(FATAL_ERROR "${LIST}: a component needs a name, a licence and at least one file: ${row}")
  endif()
  list(POP_FRONT fields name licence)
  set(text "")
  foreach(candidate IN LISTS fields)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(READ "${candidate}" text)
      string(REGEX REPLACE "[ \t\r\n]+$" "" text "${text}")
      if(NOT text STREQUAL "")
        break()
      endif()
    endif()
  endforeach()
  if(text STREQUAL "")
    list(JOIN fields ", " looked)
    string(APPEND missing "\n  ${name}: looked for ${looked}")
    continue()
  endif()
  # A fence longer than any run of backticks in the text, so the text cannot end it.
  set(fence "```")
  string(REGEX MATCHALL "`+" runs "${text}")
  foreach(run IN LISTS runs)
    string(LENGTH "${run}" run_length)
    string(LENGTH "${fence}" fence_length)
    if(run_length GREATER_EQUAL fence_length)
      string(REPEAT "`" ${run_length} fence)
      string(APPEND fence "`")
    endif()
  endforeach()
  string(APPEND body "\n## ${name}\n\nLicense: ${licence}\n\n${fence}text\n${text}\n${fence}\n")
  math(EXPR count "${count} + 1")
endforeach()

if(NOT missing STREQUAL "")
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "No license text found for:${missing}\n"
    "Install the package that provides it (scripts/setup.sh does) and build again.")
endif()
if(count EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${LIST} lists no component")
endif()

file(WRITE "${OUTPUT}.tmp" "# Third-party licenses\n\n${PRODUCT} is built with the open-source components "
  "below. Each section holds the license text that the component ships with.\n${body}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
