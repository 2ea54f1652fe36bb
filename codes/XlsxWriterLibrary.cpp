/*
 * Looks up the libxlsxwriter functions by name when the table is first asked for. fill resolves
 * each name into the matching member of XlsxWriterLibrary. get hands LazyLibrary the library's
 * file name and fill, and returns the table it gets back.
 */
#include "codes/XlsxWriterLibrary.h"

#include "platform/foundation/LazyLibrary.h"

using platform::LazyLibrary;

namespace {

bool fill(void* library, XlsxWriterLibrary& xlsx) {
    auto resolve = [library](const char* name, auto& function) {
        return LazyLibrary::resolve(library, name, function);
    };
    // The && chain stops at the first name that cannot be resolved. fill then returns false, and
    // the later members stay null.
    return resolve("workbook_new_opt", xlsx.workbook_new_opt) &&
           resolve("workbook_add_worksheet", xlsx.workbook_add_worksheet) &&
           resolve("workbook_add_format", xlsx.workbook_add_format) &&
           resolve("workbook_close", xlsx.workbook_close) &&
           resolve("worksheet_set_column", xlsx.worksheet_set_column) &&
           resolve("worksheet_set_row", xlsx.worksheet_set_row) &&
           resolve("worksheet_merge_range", xlsx.worksheet_merge_range) &&
           resolve("worksheet_write_string", xlsx.worksheet_write_string) &&
           resolve("worksheet_write_number", xlsx.worksheet_write_number) &&
           resolve("format_set_bold", xlsx.format_set_bold) &&
           resolve("format_set_font_size", xlsx.format_set_font_size) &&
           resolve("format_set_align", xlsx.format_set_align) &&
           resolve("format_set_border", xlsx.format_set_border) && resolve("lxw_strerror", xlsx.lxw_strerror);
}

} // namespace

const XlsxWriterLibrary* XlsxWriterLibrary::get() {
    return LazyLibrary::table<XlsxWriterLibrary>("libxlsxwriter.so.4", fill);
}
