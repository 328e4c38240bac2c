/*
 * Feeds a handler with the key/value lines of an INI text, one call per line. ini_parse opens the
 * file, ini_parse_file reads the lines and keeps the current section, and parse_line cuts each
 * line in place. The section, name and value given to the handler point into stack buffers that
 * later lines overwrite, so a handler has to copy what it wants to keep.
 */
#include "config/ini.h"

#include <cstdlib>
#include <cstring>

#include "engine/misc.h"
#include "platform/files.h"

namespace {

constexpr unsigned char UTF8_BOM[] = {0xEF, 0xBB, 0xBF};
constexpr int BOM_SIZE = sizeof(UTF8_BOM);

// The reader's white space: space, \t, \n, \v, \f and \r.
bool is_white(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Byte by byte, so that a shorter line is never read past its end.
bool starts_with_bom(const char *line)
{
    for (int i = 0; i < BOM_SIZE; i++) {
        if (static_cast<unsigned char>(line[i]) != UTF8_BOM[i])
            return false;
    }
    return true;
}

// Cuts one line into section change or key/value and calls the handler.
// Returns the handler's result, 1 for a line with nothing to deliver, 0 for
// a malformed line.
int parse_line(char *line, char *section, ini_handler handler, void *user)
{
    char *start = lskip(rstrip(line));
    if (*start == ';' || *start == '#' || *start == 0)
        return 1;
    if (*start == '[') {
        char *end = find_char_or_comment(start + 1, ']');
        if (*end != ']')
            return 0;
        *end = 0;
        strlcpy(section, start + 1, INI_SECTION_SIZE);
        return 1;
    }
    char *end = find_char_or_comment(start, '=');
    // An '=' wins over ':', so "a:b=c" has the name "a:b"; the colon is tried only when no '='
    // comes before an inline comment.
    if (*end != '=')
        end = find_char_or_comment(start, ':');
    if (*end != '=' && *end != ':')
        return 0;
    *end = 0;
    char *name = rstrip(start);
    char *value = lskip(end + 1);
    // Searching for 0 stops at an inline comment or the end: "5 ;x" is cut to "5 " and then
    // stripped, while "a;b" stays whole.
    end = find_char_or_comment(value, 0);
    if (*end == ';')
        *end = 0;
    rstrip(value);
    return handler(user, section, name, value);
}

}  // namespace

char *rstrip(char *s)
{
    char *p = s + strlen(s);
    while (p > s && is_white(p[-1]))
        *--p = 0;
    return s;
}

char *lskip(const char *s)
{
    while (*s && is_white(*s))
        s++;
    return const_cast<char *>(s);
}

char *find_char_or_comment(const char *s, char c)
{
    bool after_white = false;
    while (*s && *s != c && !(after_white && *s == ';')) {
        after_white = is_white(*s);
        s++;
    }
    return const_cast<char *>(s);
}

long long ini_number(const char *value, int base)
{
    return strtoll(value, nullptr, base);
}

int ini_parse_file(FILE *file, ini_handler handler, void *user)
{
    char line[INI_LINE_SIZE];
    char section[INI_SECTION_SIZE] = "";
    int lineno = 0;
    int error = 0;
    // A line longer than 199 characters arrives in pieces, each parsed and counted as a line of
    // its own.
    while (fgets(line, sizeof(line), file)) {
        lineno++;
        char *text = line;
        if (lineno == 1 && starts_with_bom(text))
            text += BOM_SIZE;
        int result = parse_line(text, section, handler, user);
        // Only the first bad line is remembered. Reading goes on after it, except that -1 from the
        // handler also ends the loop.
        if (result != 1 && !error)
            error = lineno;
        if (result == -1)
            break;
    }
    return error;
}

int ini_parse(const char *path, ini_handler handler, void *user)
{
    FILE *file = FS_OpenRegularFile(path);
    if (!file)
        return -1;
    int error = ini_parse_file(file, handler, user);
    fclose(file);
    return error;
}

int CONFIG_IniParse(const char *path, ini_handler handler, void *user)
{
    return ini_parse(path, handler, user);
}
