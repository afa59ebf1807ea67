# The package's changelog in Debian's form, made from CHANGELOG.md:
#   cmake -P packaging/debian-changelog.cmake               writes debian/changelog
#   cmake -DCHECK=ON -P packaging/debian-changelog.cmake    fails when it differs
# The package is native (its makers are the program's), so this is its one
# changelog. Each "## VERSION (YYYY-MM-DD)" heading starts an entry signed on
# that date by the maintainer of debian/control; "- " items become "* " items,
# and every line is indented into the entry.
cmake_minimum_required(VERSION 3.20)
get_filename_component(top ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(output ${top}/debian/changelog)

file(READ ${top}/debian/control control)
if(NOT control MATCHES "\nMaintainer: ([^\n]+)\n")
  message(FATAL_ERROR "debian/control has no Maintainer field")
endif()
set(maintainer "${CMAKE_MATCH_1}")

file(READ ${top}/CHANGELOG.md changes)
string(REGEX MATCHALL "\n## [^\n]*" headings "${changes}")
if(NOT headings)
  message(FATAL_ERROR "CHANGELOG.md has no \"## VERSION (YYYY-MM-DD)\" heading")
endif()
set(debian_changelog "")
set(rest "${changes}")
foreach(heading IN LISTS headings)
  if(NOT heading MATCHES "^\n## ([0-9][0-9.]*) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    message(FATAL_ERROR "CHANGELOG.md: the heading \"${heading}\" is not \"## VERSION (YYYY-MM-DD)\"")
  endif()
  set(version ${CMAKE_MATCH_1})
  set(date ${CMAKE_MATCH_2})
  execute_process(COMMAND date -u -R -d "${date}" OUTPUT_VARIABLE signed_on
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_failed)
  if(date_failed)
    message(FATAL_ERROR "date cannot read the release date ${date} of ${version}")
  endif()
  string(FIND "${rest}" "${heading}" at)
  string(LENGTH "${heading}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
  string(FIND "${rest}" "\n## " next)
  string(SUBSTRING "${rest}" 0 ${next} body)
  string(REGEX REPLACE "\n  " "\n    " body "${body}")
  string(REGEX REPLACE "\n- " "\n  * " body "${body}")
  string(REGEX REPLACE "\n([^ \n])" "\n  \\1" body "${body}")
  string(REGEX REPLACE "^\n+" "" body "${body}")
  string(REGEX REPLACE "\n+$" "" body "${body}")
  string(APPEND debian_changelog "clkbx (${version}) unstable; urgency=medium\n\n${body}\n\n"
         " -- ${maintainer}  ${signed_on}\n\n")
endforeach()
string(REGEX REPLACE "\n+$" "\n" debian_changelog "${debian_changelog}")

if(CHECK)
  file(READ ${output} current)
  if(NOT current STREQUAL debian_changelog)
    message(FATAL_ERROR "debian/changelog is not CHANGELOG.md in Debian's form: "
                        "run cmake -P packaging/debian-changelog.cmake and commit it")
  endif()
else()
  file(WRITE ${output} "${debian_changelog}")
endif()
