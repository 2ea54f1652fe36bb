# The app's build settings (address, ports, support account ...) are compiled into one source,
# platform/foundation/BuildSettings.cpp: another TALLY_PORT for scripts/run then recompiles that
# file and relinks, instead of every source that sees the settings' header. This reads the build's
# compile commands and fails when any other command carries a setting.
#   cmake -DCOMMANDS=<build>/compile_commands.json -P CheckSettingsUnit.cmake
if(NOT EXISTS "${COMMANDS}")
  message(FATAL_ERROR "no compile commands at '${COMMANDS}'")
endif()
set(settings TALLY_BASE_URL TALLY_EXTRA_CA_FILE TALLY_IMAGE_HOST TALLY_CLIENT_IP_HOST
  TALLY_SUPPORT_ACCOUNT TALLY_WEBSITE_URL TALLY_APP_VERSION)
file(STRINGS "${COMMANDS}" commands REGEX "\"command\":")
list(LENGTH commands total)
if(total LESS 10)
  message(FATAL_ERROR "only ${total} compile commands in '${COMMANDS}': not a whole build's list")
endif()
set(failed FALSE)
foreach(setting ${settings})
  set(carriers "")
  foreach(command IN LISTS commands)
    if(command MATCHES "-D${setting}=")
      string(REGEX MATCH "([^ ]*\\.(cpp|cxx|cc|c))\"?,?$" source "${command}")
      list(APPEND carriers "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(LENGTH carriers count)
  if(NOT count EQUAL 1 OR NOT carriers MATCHES "platform/foundation/BuildSettings\\.cpp")
    list(SUBLIST carriers 0 3 some)
    message(SEND_ERROR "${setting} reaches ${count} of ${total} compile commands, not "
                       "BuildSettings.cpp alone (among them: ${some})")
    set(failed TRUE)
  endif()
endforeach()
if(NOT failed)
  message(STATUS "every build setting is compiled into BuildSettings.cpp alone (${total} compile commands)")
endif()
