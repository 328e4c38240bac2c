// The one reader of the firmware's INI text files. It owns no data: each
// line is cut into section, key and value and handed to the caller's
// handler. Handlers return 1 to accept a line, -1 to stop reading and any
// other value to mark the line in error.
#pragma once
#include <cstdio>

typedef int (*ini_handler)(void *user, const char *section, const char *name, const char *value);

enum {
    INI_LINE_SIZE = 200,    // one read takes at most 199 characters
    INI_SECTION_SIZE = 50,  // section names are cut to 49 characters
};

// Reads `path` (relative to the file-system root). -1 when the file is
// missing or is no regular file of bounded size (said on standard error),
// else 0 when every line was accepted or the number of the
// first line in error.
int CONFIG_IniParse(const char *path, ini_handler handler, void *user);
int ini_parse(const char *path, ini_handler handler, void *user);
int ini_parse_file(FILE *file, ini_handler handler, void *user);

// In-place string helpers of the reader.
char *rstrip(char *s);
char *lskip(const char *s);
// First position holding c, or the end of s, or an inline comment (a ';'
// right after white space).
char *find_char_or_comment(const char *s, char c);

// The leading number of a value in base 10 or 16 (16 accepts "0x"), 0 when
// there is none. Overlong numbers saturate; callers cut to their field.
long long ini_number(const char *value, int base);
