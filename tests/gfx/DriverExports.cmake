# Checks the driver library's dynamic symbols: every symbol it defines for
# other modules is a driver entry point (Drv*), and it uses nothing of the
# shared C++ library (its own copy allocates with the driver's operator new).
# Run by CTest: cmake -DNM=... -DLIBRARY=... -P
cmake_minimum_required(VERSION 3.25)

function(zr_dynamic_symbols kind out)
  execute_process(COMMAND ${NM} -D ${kind} --format=just-symbols ${LIBRARY}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" symbols "${symbols}")
  list(FILTER symbols EXCLUDE REGEX "^$")
  set(${out} ${symbols} PARENT_SCOPE)
endfunction()

zr_dynamic_symbols(--defined-only defined)
set(entries 0)
foreach(symbol IN LISTS defined)
  if(symbol MATCHES "^Drv")
    math(EXPR entries "${entries} + 1")
  else()
    message(SEND_ERROR "the driver library exports ${symbol}")
  endif()
endforeach()
if(entries EQUAL 0)
  message(FATAL_ERROR "the driver library exports no entry point")
endif()

zr_dynamic_symbols(--undefined-only undefined)
foreach(symbol IN LISTS undefined)
  if(symbol MATCHES "@(GLIBCXX|CXXABI)_")
    message(SEND_ERROR "the driver library uses the shared C++ library: ${symbol}")
  endif()
endforeach()
message(STATUS "${entries} entry points, nothing else")
