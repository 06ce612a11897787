#ifndef SERIF_LOG_H
#define SERIF_LOG_H

// The serif client's fault reports, in printf form. Each adds a line end; the _ret and _sys
// forms first add ": " and the system's text for errno as it stood at the call. The log forms
// write to the system log with priority LOG_ERR, the console forms to standard error (after
// flushing standard output). The _quit and _sys forms end the process afterwards, with exit
// code 2 (log) or 1 (console). A report longer than 4096 bytes is cut.

void serif_log_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void serif_log_ret(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void serif_log_quit(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void serif_log_sys(const char* format, ...) __attribute__((format(printf, 1, 2)));

void serif_console_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void serif_console_ret(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void serif_console_quit(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void serif_console_sys(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
