#pragma once

#include <xlsxwriter.h>

// The libxlsxwriter functions a workbook uses, looked up when the first export starts instead of
// at program start: the library brings OpenSSL's libcrypto with it, whose loading costs the
// start-up more than anything the first frame needs from that side.
struct XlsxWriterLibrary {
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_set_row) worksheet_set_row = nullptr;
    decltype(&::worksheet_merge_range) worksheet_merge_range = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_font_size) format_set_font_size = nullptr;
    decltype(&::format_set_align) format_set_align = nullptr;
    decltype(&::format_set_border) format_set_border = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;

    // The library, loaded on the first call from any thread; nullptr when it cannot be loaded or
    // lacks a function (logged).
    static const XlsxWriterLibrary* get();
};
