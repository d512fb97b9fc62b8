/* The C library's open and open64, for a library of the tests that stands in
 * for them: each hands the function's name, the path, the flags and the mode
 * (0 unless the call may make a file) to Open, which the file that includes
 * this defines. */
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

static int Open(const char* name, const char* path, int flags, mode_t mode);

static mode_t ModeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Open("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Open("open64", path, flags, mode);
}
