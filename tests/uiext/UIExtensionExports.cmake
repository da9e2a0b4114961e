# Checks zruiext's dynamic symbols: exactly the five UI_* functions and
# DllMain, nothing else.
# Run by CTest: cmake -DNM=... -DLIBRARY=... -P
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} -D -C --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
list(FILTER symbols EXCLUDE REGEX "^$")

set(entries DllMain UI_INTERFACEVERSION UI_INITIALIZE UI_DESTROY UI_CONFIGTOSETTINGS
    UI_SETTINGSTOCONFIG)
foreach(symbol IN LISTS symbols)
  if(symbol IN_LIST entries)
    list(REMOVE_ITEM entries ${symbol})
  else()
    message(SEND_ERROR "zruiext exports ${symbol}")
  endif()
endforeach()
if(entries)
  message(SEND_ERROR "zruiext does not export ${entries}")
endif()
message(STATUS "zruiext exports the five UI_* functions and DllMain")
