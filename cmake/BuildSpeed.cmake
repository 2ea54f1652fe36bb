# Clean builds are dominated by parsing the same Qt and Boost headers again for every source, so
# each library precompiles the heavy headers it uses. Compiling a library's sources in batches saves
# more, but hides missing includes and joins file-scope names, so it is an option, off by default.
option(TALLY_PCH "Precompile the heavy third-party headers of each library" ON)
option(TALLY_UNITY_BUILD "Compile each library's sources in batches" OFF)

set(TALLY_PCH_CORE <QtCore/QByteArray> <QtCore/QObject> <QtCore/QPointer> <QtCore/QString>
  <QtCore/QStringList> <QtCore/QList> <QtCore/QHash> <QtCore/QDateTime> <QtCore/QVariant>
  <functional> <memory> <optional> <string> <vector>)
set(TALLY_PCH_WIDGETS ${TALLY_PCH_CORE} <QtGui/QPainter> <QtGui/QFont> <QtGui/QImage> <QtGui/QMouseEvent>
  <QtWidgets/QApplication> <QtWidgets/QWidget>)
set(TALLY_PCH_BEAST <utility> <boost/asio.hpp> <boost/asio/ssl.hpp> <boost/beast/core.hpp> <boost/beast/http.hpp>
  <boost/beast/ssl.hpp> <string> <string_view> <memory> <optional> <vector>)

# tally_speed_up(target HEADERS header...)
function(tally_speed_up target)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  if(TALLY_PCH AND ARG_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  endif()
  if(TALLY_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# lld links the many test programs several times faster than the default linker.
find_program(TALLY_LLD ld.lld)
if(TALLY_LLD)
  add_link_options(-fuse-ld=lld)
endif()
