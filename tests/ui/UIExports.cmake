# Checks zrui's dynamic symbols: exactly the eleven driver-UI entry points,
# DllMain, and the members and type information of the display-string
# loader, nothing else.
# Run by CTest: cmake -DNM=... -DLIBRARY=... -P
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} -D -C --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
list(FILTER symbols EXCLUDE REGEX "^$")

set(entries DllMain DrvDeviceCapabilities DrvDocumentProperties DrvAdvancedDocumentProperties
    PrinterProperties DrvDocumentPropertySheets DrvConvertDevMode DrvDevicePropertySheets
    DevQueryPrintEx DrvUpgradePrinter DrvPrinterEvent DrvDocumentEvent)
set(loader "GDisplayStringLoader::GDisplayStringLoader(" "GDisplayStringLoader::~GDisplayStringLoader("
    "GDisplayStringLoader::LoadFromModuleFile(" "GDisplayStringLoader::LoadFromModule("
    "GDisplayStringLoader::GetText(" "GDisplayStringLoader::GetTextOf("
    "typeinfo for GDisplayStringLoader" "typeinfo name for GDisplayStringLoader")

set(found_loader)
foreach(symbol IN LISTS symbols)
  if(symbol IN_LIST entries)
    list(REMOVE_ITEM entries ${symbol})
    continue()
  endif()
  set(member "")
  foreach(prefix IN LISTS loader)
    string(FIND "${symbol}" "${prefix}" at)
    if(at EQUAL 0)
      set(member ${prefix})
    endif()
  endforeach()
  if(member STREQUAL "")
    message(SEND_ERROR "zrui exports ${symbol}")
  else()
    list(APPEND found_loader "${member}")
  endif()
endforeach()
if(entries)
  message(SEND_ERROR "zrui does not export ${entries}")
endif()
foreach(prefix IN LISTS loader)
  if(NOT prefix IN_LIST found_loader)
    message(SEND_ERROR "zrui does not export ${prefix}...)")
  endif()
endforeach()
message(STATUS "zrui exports its entry points, DllMain and the display-string loader")
